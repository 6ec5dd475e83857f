# SPDX-License-Identifier: MIT
# Builds each probe of the layer rule and fails unless the planted includes fail to compile for want
# of the header, and the allowed ones compile. Also refuses includes that climb out of a folder with
# "../", which would reach any layer through the including file's own directory.
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<core/> -DPROBES=<target=refused|allowed=header;...> -P check_layers.cmake

set(failures "")
foreach(probe IN LISTS PROBES)
  string(REPLACE "=" ";" fields "${probe}")
  list(GET fields 0 name)
  list(GET fields 1 expect)
  list(GET fields 2 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target layer_probe_${name}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect STREQUAL "allowed")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: \"${header}\" is allowed but did not compile:\n${output}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${name}: \"${header}\" compiled, but its layer is out of reach")
  else()
    string(FIND "${output}" "${header}" named)
    if(named EQUAL -1 OR NOT output MATCHES "No such file or directory|file not found")
      list(APPEND failures "${name}: failed, but not for want of \"${header}\":\n${output}")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source IN LISTS sources)
  file(STRINGS ${source} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
  if(climbing)
    list(APPEND failures "${source}: ${climbing}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${report}")
endif()
list(LENGTH PROBES count)
message(STATUS "Layer rule holds: ${count} probes")
