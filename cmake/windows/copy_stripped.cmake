# Usage: cmake -DSTRIP=<strip> -P copy_stripped.cmake DESTINATION FILE...
# Copies each file into DESTINATION without its symbols and debug
# information, unless the stripped copy there is newer than the file (a stamp
# in DESTINATION/.stripped tells a stripped copy from one copied whole).
math(EXPR last "${CMAKE_ARGC} - 1")
set(destination "${CMAKE_ARGV4}")
file(MAKE_DIRECTORY "${destination}/.stripped")
foreach(i RANGE 5 ${last})
  set(file "${CMAKE_ARGV${i}}")
  get_filename_component(name "${file}" NAME)
  set(copy "${destination}/${name}")
  set(stamp "${destination}/.stripped/${name}")
  if(EXISTS "${copy}" AND EXISTS "${stamp}" AND NOT "${file}" IS_NEWER_THAN "${stamp}")
    continue()
  endif()
  execute_process(COMMAND "${STRIP}" --strip-unneeded -o "${copy}.partial" "${file}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${copy}.partial")
    message(FATAL_ERROR "${STRIP} could not strip ${file}")
  endif()
  file(RENAME "${copy}.partial" "${copy}")
  file(TOUCH "${stamp}")
endforeach()
