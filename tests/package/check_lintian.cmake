# Builds the .deb from this build tree and runs Debian's own package checker
# on it: any error or warning fails. Its informational notes are shown only.
foreach(tool cpack lintian dpkg-deb dpkg-parsechangelog)
  find_program(found_${tool} ${tool} NO_CACHE)
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} not found (packages cmake, lintian, dpkg-dev)")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${found_cpack} --config ${CPACK_CONFIG} -G DEB -B ${WORK_DIR}/out
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB deb ${WORK_DIR}/out/*.deb)

# lintian says on its error output that it runs as root; that is no finding.
execute_process(COMMAND ${found_lintian} --display-info --fail-on error,warning ${deb}
  RESULT_VARIABLE result OUTPUT_VARIABLE findings ERROR_VARIABLE complaints)
message(STATUS "lintian ${deb}:\n${findings}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" faults "${findings}")
if(NOT result EQUAL 0 OR faults)
  message(FATAL_ERROR "lintian found errors or warnings (exit status ${result}):\n${findings}${complaints}")
endif()

# lintian reads the changelog but does not hold its version against the
# package's: a release whose changelog was not brought along would pass.
execute_process(COMMAND ${found_dpkg-deb} -f ${deb} Version OUTPUT_VARIABLE version
  OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${found_dpkg-deb} -x ${deb} ${WORK_DIR}/root)
file(GLOB changelog ${WORK_DIR}/root/usr/share/doc/*/changelog*.gz)
execute_process(COMMAND gzip -dc ${changelog} OUTPUT_FILE ${WORK_DIR}/changelog)
execute_process(COMMAND ${found_dpkg-parsechangelog} -l ${WORK_DIR}/changelog -S Version
  OUTPUT_VARIABLE logged OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT logged STREQUAL version)
  message(FATAL_ERROR "the changelog's latest entry is ${logged}, the package is ${version}")
endif()
message(STATUS "no lintian error or warning; the changelog's latest entry is the package's ${version}")
