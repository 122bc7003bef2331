# Installs the program the way a Linux desktop finds it, and packages it as a
# .deb whose dependencies dpkg-shlibdeps reads off the installed binary.
include(GNUInstallDirs)

set(ZUDEZAREVOD_APP_ID "example.quillmarsh.zudezarevod")

install(TARGETS zudezarevod RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/${ZUDEZAREVOD_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/${ZUDEZAREVOD_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon-32.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME zudezarevod.png)
install(FILES ${PROJECT_SOURCE_DIR}/resources/zudezarevod.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME "zudezarevod")
set(CPACK_PACKAGE_VENDOR "Quillmarsh Software")
set(CPACK_PACKAGE_CONTACT "Quillmarsh Software <zudezarevod@quillmarsh.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Changes the letter case of a whole text")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop tool that changes the letter case of a whole text at once, at random or alternating.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quillmarsh.example")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
