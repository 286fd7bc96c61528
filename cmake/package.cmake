# The Debian package: `cpack -G DEB` in the native build folder (`make package`) makes
# orbelune_<version>_<arch>.deb. It holds what `cmake --install --prefix /usr --strip` installs,
# staged through DESTDIR so that the units name /usr/bin, plus what only a package may own:
# the settings and logrotate files in /etc (conffiles, which dpkg keeps across upgrades and an
# install from source would overwrite), and the copyright file and changelog that Debian wants.
set(ORBELUNE_PACKAGE_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)

# The changelog's newest entry is the package's version: a release that forgets one of the two
# stops here rather than producing a package whose changelog disagrees with it.
file(STRINGS ${ORBELUNE_PACKAGE_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^orbelune \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${changelog_head}\"; "
                      "its newest entry must be for version ${PROJECT_VERSION}")
endif()
set(ORBELUNE_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
# -n leaves the name and time out of the gzip header, so the same changelog packs the same.
add_custom_command(OUTPUT ${ORBELUNE_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n < ${ORBELUNE_PACKAGE_DIR}/changelog > ${ORBELUNE_CHANGELOG_GZ}
  DEPENDS ${ORBELUNE_PACKAGE_DIR}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${ORBELUNE_CHANGELOG_GZ})

# Only the package installs these; `cmake --install` leaves them out.
install(FILES packaging/systemd/orbelune.default DESTINATION /etc/default RENAME orbelune
        COMPONENT debian_package EXCLUDE_FROM_ALL)
install(FILES packaging/logrotate DESTINATION /etc/logrotate.d RENAME orbelune
        COMPONENT debian_package EXCLUDE_FROM_ALL)
install(FILES ${ORBELUNE_PACKAGE_DIR}/copyright ${ORBELUNE_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian_package EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbelune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orbelune")
set(CPACK_PACKAGE_CONTACT "Orbelune Developer <dev@orbelune.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal home page server in the style of the 1990s")
# Lines of at most 80 characters, as dpkg and apt show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Orbelune serves a personal home page in the style of the 1990s, rendered on\n"
       "the server and brought to life in the browser by a WebAssembly module, with\n"
       "an offline worker, a guestbook and a blog list.\n"
       "\n"
       "The package holds the site's server (orbelune) and its companion API\n"
       "(orbelune-api, which keeps the comments and posts in SQLite), their systemd\n"
       "units, their settings in /etc/default/orbelune, a logrotate file and an nginx\n"
       "recipe for serving the site over HTTPS. No service is enabled or started:\n"
       "set the site's host in /etc/default/orbelune first.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The logrotate file is read only where logrotate runs; nginx is the recipe's front.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS logrotate)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "nginx, libnginx-mod-http-brotli-static")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${ORBELUNE_PACKAGE_DIR}/conffiles ${ORBELUNE_PACKAGE_DIR}/postinst
    ${ORBELUNE_PACKAGE_DIR}/prerm ${ORBELUNE_PACKAGE_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Through DESTDIR, so that the install's own steps (the units' paths, the compressed forms)
# see the prefix the package installs into, never CPack's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# Everything `cmake --install` installs, then the package's own files.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};orbelune;ALL;/" "${CMAKE_BINARY_DIR};orbelune;debian_package;/")
include(CPack)
