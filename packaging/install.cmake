# SPDX-License-Identifier: MIT
# What `cmake --install` lays out, and the Debian package CPack makes of it:
#   cmake --build --preset release && cpack --config build/release/CPackConfig.cmake -B build/release/package
include(GNUInstallDirs)
set(_id com.corvella.autodownload)
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_icons ${PROJECT_SOURCE_DIR}/icons)
set(_hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/corvella-autodownload)

install(TARGETS corvella-autodownload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The menu entry, with the translations of po/ beside its English texts.
set(_desktop_entry ${CMAKE_BINARY_DIR}/packaging/${_id}.desktop)
set(_po_files ${CORVELLA_LANGUAGES})
list(TRANSFORM _po_files PREPEND ${PROJECT_SOURCE_DIR}/po/)
list(TRANSFORM _po_files APPEND .po)
add_custom_command(
  OUTPUT ${_desktop_entry}
  COMMAND ${MSGFMT} --desktop --template=${_packaging}/${_id}.desktop -d ${PROJECT_SOURCE_DIR}/po
          --output-file=${_desktop_entry}
  DEPENDS ${_packaging}/${_id}.desktop ${_po_files} ${PROJECT_SOURCE_DIR}/po/LINGUAS
  VERBATIM)
add_custom_target(packaging_desktop_entry ALL DEPENDS ${_desktop_entry})
install(FILES ${_desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The software centre's description, translated the same way.
configure_file(${_packaging}/${_id}.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/${_id}.metainfo.xml.in @ONLY)
set(_metainfo ${CMAKE_BINARY_DIR}/packaging/${_id}.metainfo.xml)
add_custom_command(
  OUTPUT ${_metainfo}
  COMMAND ${MSGFMT} --xml --template=${CMAKE_BINARY_DIR}/packaging/${_id}.metainfo.xml.in -d ${PROJECT_SOURCE_DIR}/po
          --output-file=${_metainfo}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/${_id}.metainfo.xml.in ${_po_files} ${PROJECT_SOURCE_DIR}/po/LINGUAS
  VERBATIM)
add_custom_target(packaging_metainfo ALL DEPENDS ${_metainfo})
install(FILES ${_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${_icons}/hicolor/${size}x${size}/${_id}.png DESTINATION ${_hicolor}/${size}x${size}/apps)
endforeach()
install(FILES ${_icons}/src/app-icon.svg DESTINATION ${_hicolor}/scalable/apps RENAME ${_id}.svg)
# The tray's glyphs by state; panels recolour symbolic icons to suit their own colours.
install(DIRECTORY ${_icons}/symbolic/ DESTINATION ${_hicolor}/symbolic/apps FILES_MATCHING PATTERN "*.svg")

# The core's texts (cmake/Translations.cmake).
foreach(language IN LISTS CORVELLA_LANGUAGES)
  install(FILES ${CORVELLA_BUILD_CATALOGUES}/${language}/LC_MESSAGES/${CORVELLA_TEXT_DOMAIN}.mo
          DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()

# Debian wants the licence and a compressed changelog beside every package's files.
configure_file(${_packaging}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(packaging_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${_packaging}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${_doc})

# The manual page, written from --help; man reads it gzipped as Debian installs every page.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/corvella-autodownload.1.gz
  COMMAND gzip -9nc ${_packaging}/corvella-autodownload.1 > ${CMAKE_BINARY_DIR}/packaging/corvella-autodownload.1.gz
  DEPENDS ${_packaging}/corvella-autodownload.1
  VERBATIM)
add_custom_target(packaging_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/corvella-autodownload.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/corvella-autodownload.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvella-autodownload)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Corvella)
set(CPACK_PACKAGE_CONTACT "Corvella <support@corvella.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "downloads new files of a Corvella cloud folder")
set(CPACK_PACKAGE_DESCRIPTION "A desktop companion of the Corvella file-sharing service: it watches a folder
of your cloud storage and downloads every new file into a local folder, tells
you with a sound and a notification, and keeps watching from the tray.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://${CORVELLA_WEB_SITE_HOST}/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The event sound needs a sound theme, which a desktop without sound support lacks. libcanberra's
# PulseAudio output is only suggested: a desktop with a sound server brings it, and recommending
# it pulls a sound server and codecs onto one without. The session is kept in the Secret Service
# that a keyring daemon provides.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop, gnome-keyring | keepassxc")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libcanberra-pulse")
set(CPACK_PACKAGE_FILE_NAME "corvella-autodownload")
include(CPack)
