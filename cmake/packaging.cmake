# Install rules and the Debian package (CPack).
#
#   <prefix>/bin/kavun-music                     the program, with the UI bundle compiled in
#   <prefix>/bin/kavun-services                  the local community and music APIs that the
#                                                embedded UI addresses at 127.0.0.1:8787
#   <prefix>/share/systemd/user/kavun-services.service   starts it for a user, when enabled
#   <prefix>/share/applications/app.kavun.music.desktop  the menu entry
#   <prefix>/share/metainfo/app.kavun.music.metainfo.xml the software centres' description
#   <prefix>/share/icons/hicolor/{16x16..512x512,scalable}/apps/app.kavun.music.{png,svg}
#   <prefix>/share/doc/kavun-music/              copyright and changelog
#
# Everything is placed relative to the prefix, so the same rules serve `make install`
# (/usr/local), `make install-user` (~/.local) and the package (/usr).
include(GNUInstallDirs)

set(KAVUN_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)
set(KAVUN_PACKAGE_NAME kavun-music)

install(TARGETS kavun-music RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kavun-services)
  install(TARGETS kavun-services RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The unit names the program by its installed path, known only when installing (the prefix
  # may be given to `cmake --install --prefix`), so it is written then.
  install(CODE "
    set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/systemd/user/kavun-services.service\")
    set(KAVUN_SERVICES_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kavun-services\")
    configure_file(\"${KAVUN_DESKTOP_DIR}/kavun-services.service.in\" \"\${unit}\" @ONLY)
    message(STATUS \"Installing: \${unit}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")")
endif()

# The menu entry starts the program by its installed path: ~/.local/bin, say, is not on every
# session's search path.
install(CODE "
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/app.kavun.music.desktop\")
  file(READ \"${KAVUN_DESKTOP_DIR}/app.kavun.music.desktop\" text)
  string(REPLACE \"\nExec=kavun-music\n\" \"\nExec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kavun-music\n\" text \"\${text}\")
  file(WRITE \"\${entry}\" \"\${text}\")
  message(STATUS \"Installing: \${entry}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")")
install(FILES ${KAVUN_DESKTOP_DIR}/app.kavun.music.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KAVUN_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(TARGET kavun_icons)
  install(DIRECTORY ${KAVUN_ICON_THEME_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# Debian wants the changelog compressed with gzip -9n (no name, no time stamp).
set(KAVUN_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(
  OUTPUT ${KAVUN_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND sh -c "gzip -9n -c '${KAVUN_DESKTOP_DIR}/changelog' > '${KAVUN_CHANGELOG_GZ}'"
  DEPENDS ${KAVUN_DESKTOP_DIR}/changelog
  VERBATIM)
add_custom_target(kavun_changelog ALL DEPENDS ${KAVUN_CHANGELOG_GZ})
install(FILES ${KAVUN_DESKTOP_DIR}/copyright ${KAVUN_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KAVUN_PACKAGE_NAME})
# The updater reads dpkg's file lists to learn that dpkg installed it (see
# host/updates/install_origin.hpp); lintian is told that this is on purpose.
install(FILES ${KAVUN_DESKTOP_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${KAVUN_PACKAGE_NAME})

# The Debian package. Library dependencies come from dpkg-shlibdeps; the media plug-ins the
# web view plays audio and video through are named here, since no library links them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KAVUN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kavun Music")
set(CPACK_PACKAGE_CONTACT "Kavun Music <support@kavun.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "free desktop music player")
# The synopsis is the summary above; this is the text below it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Kavun Music plays an endless feed of music: built-in collections, channels of\n"
       "short music videos, community channels that people publish from their\n"
       "playlists, search results and the user's own files. Media keys and the\n"
       "desktop's sound menu control it.")
# The package installs under /usr through DESTDIR, so the install-time prefix is the real one
# (the service unit is written with it).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kavun.app/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
