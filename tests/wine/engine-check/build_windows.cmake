# Runs at test time: a missing cross compiler fails the test, naming the package.
find_program(CROSS_CXX x86_64-w64-mingw32-g++-posix)
if(NOT CROSS_CXX)
  message(FATAL_ERROR "x86_64-w64-mingw32-g++-posix not found: apt-get install g++-mingw-w64-x86-64-posix")
endif()
find_program(OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja
          -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the Windows build failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the Windows build failed:\n${out}")
endif()

execute_process(COMMAND ${OBJDUMP} -f -h ${BINARY}/engine_check.exe
  RESULT_VARIABLE result OUTPUT_VARIABLE headers ERROR_VARIABLE headers)
if(NOT result EQUAL 0 OR NOT headers MATCHES "pei-x86-64" OR NOT headers MATCHES "\\.rsrc")
  message(FATAL_ERROR "engine_check.exe is not a 64-bit Windows program with resources:\n${headers}")
endif()
message(STATUS "engine_check.exe: 64-bit Windows program with a resource section")
