# Install rules and the Debian package (CPack).
#
#   <prefix>/bin/kavun-music                     the program, with the UI bundle compiled in
#   <prefix>/bin/kavun-services                  the local community and music APIs that the
#                                                embedded UI addresses at 127.0.0.1:8787
#   <prefix>/share/systemd/user/kavun-services.service   runs it for a user, started by
#   <prefix>/share/systemd/user/kavun-services.socket    its address (127.0.0.1:8787), held by
#                                                the user's service manager, enabled for
#                                                every user by the link in
#   <prefix>/share/systemd/user/sockets.target.wants/
#   <prefix>/share/applications/app.kavun.music.desktop  the menu entry
#   <prefix>/share/metainfo/app.kavun.music.metainfo.xml the software centres' description
#   <prefix>/share/icons/hicolor/{16x16..512x512,scalable}/apps/app.kavun.music.{png,svg}
#   <prefix>/share/doc/kavun-music/              copyright and changelog
#   <prefix>/share/kavun-music/media/            the demo media of the built-in collections,
#                                                read-only; the service unit copies it into
#                                                the user's media folder
#
# Everything is placed relative to the prefix, so the same rules serve `make install`
# (/usr/local), `make install-user` (~/.local) and the package (/usr).
include(GNUInstallDirs)

set(KAVUN_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)
set(KAVUN_PACKAGE_NAME kavun-music)

install(TARGETS kavun-music RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kavun-services)
  install(TARGETS kavun-services RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The demo media of the built-in collections (covers, audio, clips; about 23 MB) that the
  # services serve under /media, rendered by the catalogue generator (node, sox, ImageMagick,
  # ffmpeg: build tools only) and staged for installing by desktop/stage-catalogue-media.sh.
  # Not part of `all`, since the first rendering takes minutes: `make install` and
  # `make package` build this target before installing.
  set(KAVUN_CATALOGUE_MEDIA_BUILD ${CMAKE_BINARY_DIR}/catalogue-media)
  set(KAVUN_CATALOGUE_MEDIA_DESTINATION ${CMAKE_INSTALL_DATADIR}/kavun-music/media)
  find_program(KAVUN_NODE node)
  add_custom_target(kavun_catalogue_media
    COMMAND ${KAVUN_NODE} ${CMAKE_SOURCE_DIR}/scripts/catalogue/generate.mjs media
            --dir ${KAVUN_CATALOGUE_MEDIA_BUILD}/generated
    COMMAND bash ${KAVUN_DESKTOP_DIR}/stage-catalogue-media.sh
            ${KAVUN_CATALOGUE_MEDIA_BUILD}/generated ${KAVUN_CATALOGUE_MEDIA_BUILD}/staged
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    USES_TERMINAL VERBATIM)
  install(CODE "
    if(NOT EXISTS \"${KAVUN_CATALOGUE_MEDIA_BUILD}/staged.stamp\")
      message(FATAL_ERROR \"the catalogue media is not built: cmake --build ${CMAKE_BINARY_DIR} --target kavun_catalogue_media\")
    endif()")
  # Links are kept as links: they are relative and stay inside the folder.
  install(DIRECTORY ${KAVUN_CATALOGUE_MEDIA_BUILD}/staged/
          DESTINATION ${KAVUN_CATALOGUE_MEDIA_DESTINATION})
  # The unit names the program and the media by their installed paths, known only when
  # installing (the prefix may be given to `cmake --install --prefix`), so it is written then.
  install(CODE "
    set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/systemd/user/kavun-services.service\")
    set(KAVUN_SERVICES_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kavun-services\")
    set(KAVUN_CATALOGUE_MEDIA \"\${CMAKE_INSTALL_PREFIX}/${KAVUN_CATALOGUE_MEDIA_DESTINATION}\")
    set(KAVUN_SERVICES_IDENTIFIER \"${KAVUN_SERVICES_IDENTIFIER}\")
    configure_file(\"${KAVUN_DESKTOP_DIR}/kavun-services.service.in\" \"\${unit}\" @ONLY)
    message(STATUS \"Installing: \${unit}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")")
  # The services start on the first request to their address (socket activation), for every
  # user of the machine: the package ships the socket unit enabled, as a link in
  # sockets.target.wants of the user units' folder. Where no service manager runs, the
  # program starts the services itself (host/platform/local_services.hpp).
  set(KAVUN_USER_UNIT_DIR ${CMAKE_INSTALL_DATADIR}/systemd/user)
  install(FILES ${KAVUN_DESKTOP_DIR}/kavun-services.socket DESTINATION ${KAVUN_USER_UNIT_DIR})
  install(CODE "
    set(wants \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KAVUN_USER_UNIT_DIR}/sockets.target.wants\")
    file(MAKE_DIRECTORY \"\${wants}\")
    file(CREATE_LINK ../kavun-services.socket \"\${wants}/kavun-services.socket\" SYMBOLIC)
    message(STATUS \"Installing: \${wants}/kavun-services.socket\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${wants}/kavun-services.socket\")")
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
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# CPack counts the media's links at the size they point to; the package's Installed-Size is
# counted again once it is built (before CPack copies it out and writes its checksum).
set(KAVUN_INSTALLED_SIZE_SCRIPT ${CMAKE_BINARY_DIR}/package/installed-size.cmake)
file(CONFIGURE OUTPUT ${KAVUN_INSTALLED_SIZE_SCRIPT} @ONLY CONTENT [[
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND bash "@KAVUN_DESKTOP_DIR@/deb-installed-size.sh" "${deb}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not count the Installed-Size of ${deb}")
  endif()
endforeach()
]])
set(CPACK_POST_BUILD_SCRIPTS ${KAVUN_INSTALLED_SIZE_SCRIPT})
include(CPack)
