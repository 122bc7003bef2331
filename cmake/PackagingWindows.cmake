# What a Windows user installs: the program with Qt's DLLs, the platform and
# style plugins and the MinGW runtime, as a folder (cmake --install), a zip and
# an NSIS installer (cpack).
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(zudezarevod_qt_dlls
  $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
set(zudezarevod_platform_plugin $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
set(zudezarevod_style_plugin $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)

# The compiler's own runtime, which Qt's DLLs and ours link against.
set(zudezarevod_mingw_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  list(APPEND zudezarevod_mingw_dlls ${path})
endforeach()

# The same files beside the programs of the build, for the tests, which need
# QtTest too: copied stripped of their symbols and debug information (the
# runtime's libstdc++ alone carries 20 MB of it), so that the tests run what
# ships.
set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(zudezarevod_test_dlls)
if(BUILD_TESTING)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  set(zudezarevod_test_dlls $<TARGET_FILE:Qt6::Test>)
endif()
set(zudezarevod_copy ${CMAKE_COMMAND} -DSTRIP=${CMAKE_STRIP} -P
    ${PROJECT_SOURCE_DIR}/cmake/windows/copy_stripped.cmake)
add_custom_target(zudezarevod_windows_runtime ALL
  COMMAND ${zudezarevod_copy} ${bin} ${zudezarevod_qt_dlls} ${zudezarevod_test_dlls}
          ${zudezarevod_mingw_dlls}
  COMMAND ${zudezarevod_copy} ${bin}/platforms ${zudezarevod_platform_plugin}
  COMMAND ${zudezarevod_copy} ${bin}/styles ${zudezarevod_style_plugin}
  VERBATIM)

set(zudezarevod_installed_dlls)
foreach(dll IN LISTS zudezarevod_qt_dlls zudezarevod_mingw_dlls)
  if(dll MATCHES "^\\$<TARGET_FILE:(.*)>$")
    list(APPEND zudezarevod_installed_dlls ${bin}/$<TARGET_FILE_NAME:${CMAKE_MATCH_1}>)
  else()
    get_filename_component(name ${dll} NAME)
    list(APPEND zudezarevod_installed_dlls ${bin}/${name})
  endif()
endforeach()
install(TARGETS zudezarevod RUNTIME DESTINATION .)
install(FILES ${zudezarevod_installed_dlls} DESTINATION .)
install(FILES ${bin}/platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES ${bin}/styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The notices of what ships beside the program, with the versions of this
# build: Qt's and its source package's, the compiler's and our Qt patches.
execute_process(COMMAND dpkg-query -W [[-f=${source:Version}]] qt6-base-dev
  OUTPUT_VARIABLE ZUDEZAREVOD_QT_DEBIAN_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND dpkg-query -W [[-f=${Version}]] mingw-w64-x86-64-dev
  OUTPUT_VARIABLE ZUDEZAREVOD_MINGW_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ZUDEZAREVOD_VERSION ${PROJECT_VERSION})
set(ZUDEZAREVOD_QT_VERSION ${Qt6_VERSION})
execute_process(COMMAND dpkg-query -W [[-f=${Version}]] gcc-mingw-w64-x86-64-posix-runtime
  OUTPUT_VARIABLE ZUDEZAREVOD_GCC_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ZUDEZAREVOD_QT_PATCHES "")
file(STRINGS ${PROJECT_SOURCE_DIR}/tools/qt-patches/series zudezarevod_series REGEX "^[^#]")
foreach(patch IN LISTS zudezarevod_series)
  file(STRINGS ${PROJECT_SOURCE_DIR}/tools/qt-patches/${patch} description
    REGEX "^Description: " LIMIT_COUNT 1)
  string(REPLACE "Description: " "" description "${description}")
  string(APPEND ZUDEZAREVOD_QT_PATCHES "  ${patch}\n      ${description}\n")
endforeach()
set(zudezarevod_notices ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY-NOTICES.txt.in
  ${zudezarevod_notices} @ONLY NEWLINE_STYLE CRLF)
foreach(part qt-third-party.txt runtime-notices.txt)
  file(READ ${PROJECT_SOURCE_DIR}/resources/windows/${part} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(APPEND ${zudezarevod_notices} "${text}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/resources/windows/qt-third-party.txt
  ${PROJECT_SOURCE_DIR}/resources/windows/runtime-notices.txt
  ${PROJECT_SOURCE_DIR}/tools/qt-patches/series)
install(FILES ${zudezarevod_notices} DESTINATION .)
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION licenses RENAME LGPL-3.txt)
install(FILES /usr/share/common-licenses/GPL-3 DESTINATION licenses RENAME GPL-3.txt)

set(CPACK_PACKAGE_NAME "zudezarevod")
set(CPACK_PACKAGE_VENDOR "Quillmarsh Software")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Changes the letter case of a whole text")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quillmarsh.example")
set(CPACK_PACKAGE_FILE_NAME "zudezarevod-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "zudezarevod")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "zudezarevod")
set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_STRIP_FILES ON)

# The installer, from our own NSIS template (cmake/windows): the program's
# icon and pictures, its name and version as branding and on the welcome
# page, its licence and then the notices of what ships beside it, "Run
# zudezarevod" on the finish page, one Start-menu shortcut, an entry in the
# list of installed programs with its size, version, publisher and the
# maker's web address, and version records like the program's. An installed
# copy of the same or an older version is replaced in place. Administrators
# install for all users into Program Files, other users for themselves
# (NSIS's MultiUser); /S installs and uninstalls without a question.
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/windows)
set(CPACK_NSIS_DISPLAY_NAME "zudezarevod")
set(CPACK_NSIS_INSTALLED_ICON_NAME "zudezarevod.exe")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/zudezarevod.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/resources/zudezarevod.ico")
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP "${PROJECT_SOURCE_DIR}/resources/windows/installer-side.bmp")
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP "${PROJECT_SOURCE_DIR}/resources/windows/installer-side.bmp")
set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_NSIS_ZUDEZAREVOD_NOTICES "${zudezarevod_notices}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
include(CPack)
