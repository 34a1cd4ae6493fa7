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
# The embedder starts it from there (images/scan_writer_client).
install(TARGETS halvex-scan-writer RUNTIME DESTINATION ${HALVEX_CLI_MODULE_DIR})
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

# What Debian's policy asks of every package: the copyright, the changelog
# and the programs' manual pages, compressed as dpkg tools expect (gzip -9n,
# no name or time inside, so the package is reproducible).
set(HALVEX_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/halvex)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright DESTINATION ${HALVEX_PACKAGE_DOC_DIR})
set(HALVEX_VERSION ${PROJECT_VERSION})
foreach(page halvex.1 halvex-cli.1 changelog)
  if(page STREQUAL "changelog")
    set(source ${CMAKE_SOURCE_DIR}/resources/debian/${page})
  else()
    set(source ${CMAKE_SOURCE_DIR}/resources/man/${page})
  endif()
  configure_file(${source} ${CMAKE_BINARY_DIR}/package/${page} @ONLY)
  execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/package/${page} RESULT_VARIABLE gzip_failed)
  if(gzip_failed)
    message(FATAL_ERROR "gzip failed on ${page}")
  endif()
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/package/halvex.1.gz ${CMAKE_BINARY_DIR}/package/halvex-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${HALVEX_PACKAGE_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvex)
set(CPACK_PACKAGE_VENDOR Tessaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shooting data of film cameras, embedded into scanned images")
# One text (set() would join separate texts with ";").
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Halvex keeps a library of films and their frames: shooting data read out of\n"
    "film cameras through a USB serial adapter (Nikon N90, N90s, F100, F5, F6,\n"
    "Canon EOS-1V), imported from camera and light-meter data files (Nikon F6,\n"
    "Minolta Maxxum 7 and 9, Lumu) and phone logbooks, or typed as a new roll.\n"
    "Scans are paired with their frames and receive the data as EXIF, IPTC and\n"
    "XMP tags (raw files an XMP sidecar); contact sheets and sleeve indexes are\n"
    "written as PDF. The package holds the program and its command-line tool,\n"
    "halvex-cli.")
set(CPACK_PACKAGE_CONTACT "Tessaro Halvex support <support@tessaro-halvex.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${HALVEX_WEBSITE_URL})
# The libraries the programs link are read from the binaries (dpkg-shlibdeps);
# plugins Qt loads at run time (the SQLite driver, image formats, the SVG
# icons) are named here, since no link shows them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6svg6, qt6-image-formats-plugins")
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
