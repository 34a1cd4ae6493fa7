# Installation on a desktop: the programs, the read-only resources they look
# for, a menu entry with its icon and AppStream metadata. CPack makes a .deb
# of the same rules (scripts/package).
include(GNUInstallDirs)

set(HALVEX_APP_ID com.tessaro_halvex.Halvex)
# The programs look here, relative to their own folder (common/app_paths).
set(HALVEX_INSTALL_RESOURCE_DIR ${CMAKE_INSTALL_DATADIR}/halvex)
set(HALVEX_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)

install(TARGETS halvex halvex-cli halvex-raw-decoder RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# halvex-cli loads it from there (src/CMakeLists.txt).
install(TARGETS halvex_cli_commands LIBRARY DESTINATION ${HALVEX_CLI_MODULE_DIR})
install(DIRECTORY ${HALVEX_BIN_DIR}/Database DESTINATION ${HALVEX_INSTALL_RESOURCE_DIR}
        FILES_MATCHING PATTERN "*.db")
install(FILES ${CMAKE_SOURCE_DIR}/resources/legal.txt DESTINATION ${HALVEX_INSTALL_RESOURCE_DIR})

install(FILES ${HALVEX_DESKTOP_DIR}/${HALVEX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${HALVEX_DESKTOP_DIR}/halvex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${HALVEX_APP_ID}.svg)
configure_file(${HALVEX_DESKTOP_DIR}/${HALVEX_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/desktop/${HALVEX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${HALVEX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvex)
set(CPACK_PACKAGE_VENDOR Tessaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shooting data of film cameras, embedded into scanned images")
set(CPACK_PACKAGE_CONTACT "Tessaro Halvex support")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${HALVEX_WEBSITE_URL})
# Qt's SQLite driver is a plugin and exiv2 runs as a program, so neither
# would be found by reading the executables' links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6, libqt6network6, libqt6sql6, libqt6sql6-sqlite, libsqlite3-0, libqt6serialport6, libqt6concurrent6, libqt6svg6, qt6-image-formats-plugins, libexiv2-27, exiv2, libraw20, liblcms2-2, libtiff6")
# The build type keeps debug information; the package does not need it.
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)

if(HALVEX_BUILD_TESTS)
  # Installs into a temporary prefix and starts the installed programs there.
  add_test(NAME install_tree
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/install/check_install.sh ${CMAKE_BINARY_DIR} ${HALVEX_APP_ID}
                   ${CMAKE_SOURCE_DIR}/tests/cameras/data/f6/N0012.TXT)
  set_tests_properties(install_tree PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HALVEX_NONINTERACTIVE=1;HALVEX_UPDATE_URL=http://127.0.0.1:9/halvex_setup.txt")
endif()
