# Usage: cmake -DTOOL=<program> -DPACKAGE=<debian package> -DARGS=<arg|arg|...>
#              [-DFAIL_PATTERN=<regex>] -P run_validator.cmake
# Runs a validator and fails when it is missing, exits non-zero, or prints a line
# matching FAIL_PATTERN (validators that only warn still exit 0).
foreach(_var TOOL PACKAGE ARGS)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "run_validator: -D${_var}=... is required")
    endif()
endforeach()

find_program(_program NAMES "${TOOL}" NO_CACHE)
if(NOT _program)
    message(FATAL_ERROR "${TOOL} not found: apt-get install ${PACKAGE}")
endif()

string(REPLACE "|" ";" _args "${ARGS}")
execute_process(COMMAND "${_program}" ${_args}
    RESULT_VARIABLE _status
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _out)
message("${TOOL} ${_args}\n${_out}")
if(NOT _status EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed (status ${_status})")
endif()
if(DEFINED FAIL_PATTERN AND _out MATCHES "${FAIL_PATTERN}")
    message(FATAL_ERROR "${TOOL} reported a problem: '${CMAKE_MATCH_0}'")
endif()
