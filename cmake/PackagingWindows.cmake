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
# QtTest too.
set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(zudezarevod_test_dlls)
if(BUILD_TESTING)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  set(zudezarevod_test_dlls $<TARGET_FILE:Qt6::Test>)
endif()
add_custom_target(zudezarevod_windows_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/platforms ${bin}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${zudezarevod_qt_dlls} ${zudezarevod_test_dlls}
          ${zudezarevod_mingw_dlls} ${bin}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${zudezarevod_platform_plugin} ${bin}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${zudezarevod_style_plugin} ${bin}/styles
  VERBATIM)

install(TARGETS zudezarevod RUNTIME DESTINATION .)
install(FILES ${zudezarevod_qt_dlls} ${zudezarevod_mingw_dlls} DESTINATION .)
install(FILES ${zudezarevod_platform_plugin} DESTINATION platforms)
install(FILES ${zudezarevod_style_plugin} DESTINATION styles)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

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

# The installer: Program Files of a 64-bit Windows, a Start-menu shortcut, an
# entry with name, version and publisher in the list of installed programs,
# and an uninstaller; /S installs and uninstalls without a question.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit installer for a 64-bit program: it writes to the 64-bit registry
# and runs where 32-bit programs cannot (a Windows without WOW64, or Wine
# without its 32-bit half).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME "zudezarevod")
set(CPACK_NSIS_DISPLAY_NAME "zudezarevod")
set(CPACK_PACKAGE_EXECUTABLES "zudezarevod;zudezarevod")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_INSTALLED_ICON_NAME "zudezarevod.exe")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/zudezarevod.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/resources/zudezarevod.ico")
set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "zudezarevod@quillmarsh.example")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
include(CPack)
