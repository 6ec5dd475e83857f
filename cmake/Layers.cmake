# SPDX-License-Identifier: MIT
# Each layer of the core reaches only the headers of its own library and of the libraries it links:
# the source tree is never an include directory. A layer's headers are published through a folder of
# its own in the build tree holding links into core/, so "net/url.h" is found only by targets that
# link corvella_net, and an include of a layer above fails to compile.

# corvella_publish_headers(<target> <path>...): makes each <path> under core/ (a folder such as
# "net" or a single header such as "platform/platform.h") reachable under that same name from
# <target> and from every target that links it.
function(corvella_publish_headers target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  # Links left from an earlier configure would publish a path the layer no longer owns. The links
  # are removed, never followed.
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/core/${path})
      message(FATAL_ERROR "${target} publishes core/${path}, which does not exist")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/core/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
