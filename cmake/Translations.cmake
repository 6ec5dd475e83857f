# SPDX-License-Identifier: MIT
# The core's texts in other languages: po/<language>.po, written by hand from the template that
# scripts/translations.sh extracts from the sources. Each is checked and compiled where the program
# built in <build>/core looks for it, as an installed one looks in /usr/share/locale.
find_program(MSGFMT msgfmt REQUIRED)
file(STRINGS ${PROJECT_SOURCE_DIR}/po/LINGUAS CORVELLA_LANGUAGES REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/LINGUAS)
get_filename_component(CORVELLA_BUILD_CATALOGUES ${CMAKE_BINARY_DIR}/core/${CORVELLA_CATALOGUES_FROM_PROGRAM} ABSOLUTE)

set(_catalogues "")
foreach(language IN LISTS CORVELLA_LANGUAGES)
  set(_po ${PROJECT_SOURCE_DIR}/po/${language}.po)
  set(_mo ${CORVELLA_BUILD_CATALOGUES}/${language}/LC_MESSAGES/${CORVELLA_TEXT_DOMAIN}.mo)
  add_custom_command(
    OUTPUT ${_mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVELLA_BUILD_CATALOGUES}/${language}/LC_MESSAGES
    COMMAND ${MSGFMT} --check --check-accelerators=_ --output-file=${_mo} ${_po}
    DEPENDS ${_po}
    COMMENT "Compiling the ${language} catalogue"
    VERBATIM)
  list(APPEND _catalogues ${_mo})
endforeach()
add_custom_target(translations ALL DEPENDS ${_catalogues})
set(CORVELLA_CATALOGUE_FILES ${_catalogues})
