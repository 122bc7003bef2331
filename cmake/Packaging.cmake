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

# Debian wants the manual page and the changelog compressed at the highest
# level and without a time stamp, so that every build gives the same bytes.
find_program(ZUDEZAREVOD_GZIP gzip REQUIRED)
set(zudezarevod_gzipped)
foreach(source zudezarevod.1 debian/changelog)
  set(input ${PROJECT_SOURCE_DIR}/resources/${source})
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  execute_process(COMMAND ${ZUDEZAREVOD_GZIP} -9 -n -c ${input} OUTPUT_FILE ${output}
                  RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${input}")
  endif()
  list(APPEND zudezarevod_gzipped ${output})
endforeach()
list(GET zudezarevod_gzipped 0 zudezarevod_manual)
list(GET zudezarevod_gzipped 1 zudezarevod_changelog)
install(FILES ${zudezarevod_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The package is its own upstream (a native package), so its changelog is the
# plain changelog.gz.
install(FILES ${zudezarevod_changelog} ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME "zudezarevod")
set(CPACK_PACKAGE_VENDOR "Quillmarsh Software")
set(CPACK_PACKAGE_CONTACT "Quillmarsh Software <zudezarevod@quillmarsh.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Changes the letter case of a whole text")
# Lines of at most 80 characters, as Debian's tools want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Zude Zarevod is a small desktop tool that changes the letter case of a"
  "whole text at once. Paste a text into its window and press Wumble: every"
  "letter, and if chosen every digit, takes a new case, either at random with"
  "an adjustable bias and run limit, or alternating between upper and lower"
  "case. Unwumble takes the last change back, Reverse turns the text back to"
  "front and Copy puts it on the clipboard.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quillmarsh.example")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Lets the program run as a native Wayland client (GNOME and KDE sessions run
# on Wayland); without it Qt falls back to X11 through Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
