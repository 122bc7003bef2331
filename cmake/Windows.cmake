# The Windows build, cross-compiled on Linux: every program lands in one
# folder beside Qt's DLLs, its plugins and the MinGW runtime, so that the
# tests run under Wine as an installed copy would.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
if(CMAKE_CROSSCOMPILING)
  # ctest starts each Windows test program through Wine, in a prefix of the build's own.
  set(ZUDEZAREVOD_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      sh ${PROJECT_SOURCE_DIR}/tests/windows/wine_run.sh ${ZUDEZAREVOD_WINEPREFIX})
endif()

# GCC 12 at -O3 warns that libstdc++'s own string concatenation may overlap
# (GCC bug 105329, a false alarm fixed in GCC 13); the Linux builds, at -O2,
# do not see it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zudezarevod_warnings INTERFACE -Wno-restrict)
endif()
