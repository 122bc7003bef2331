# The Windows build, cross-compiled on Linux: every program lands in one
# folder beside Qt's DLLs, its plugins and the MinGW runtime, so that the
# tests run under Wine as an installed copy would.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
if(CMAKE_CROSSCOMPILING)
  # A new build of Qt for Windows (tools/windows-qt.sh, another cache key)
  # lands in another folder; the Qt packages found in the old one stay cached
  # and would win, so they are forgotten when the folder changes.
  if(NOT "${CMAKE_PREFIX_PATH}" STREQUAL "${ZUDEZAREVOD_QT_FOUND_FOR}")
    get_cmake_property(zudezarevod_cached CACHE_VARIABLES)
    foreach(var IN LISTS zudezarevod_cached)
      if(var MATCHES "^Qt6.*_DIR$")
        unset(${var} CACHE)
      endif()
    endforeach()
    set(ZUDEZAREVOD_QT_FOUND_FOR "${CMAKE_PREFIX_PATH}" CACHE INTERNAL "")
  endif()
  # ctest starts each Windows test program through Wine, in a prefix of the build's own.
  set(ZUDEZAREVOD_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      sh ${PROJECT_SOURCE_DIR}/tests/wine/wine_run.sh ${ZUDEZAREVOD_WINEPREFIX})
endif()

# GCC 12 at -O3 warns that libstdc++'s own string concatenation may overlap
# (GCC bug 105329, a false alarm fixed in GCC 13); the Linux builds, at -O2,
# do not see it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zudezarevod_warnings INTERFACE -Wno-restrict)
endif()
