# Usage: cmake -DEXE=<zudezarevod.exe> -DWORK_DIR=<dir> -P check_exe_manifest.cmake
# Takes the manifest Windows reads at process start out of the built program
# (peres, from Debian's pev) and checks it setting by setting.
foreach(_var EXE WORK_DIR)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "check_exe_manifest: -D${_var}=... is required")
    endif()
endforeach()
find_program(_peres NAMES peres NO_CACHE)
if(NOT _peres)
    message(FATAL_ERROR "peres not found: apt-get install pev")
endif()
set(_dir "${WORK_DIR}/exe-resources")
file(REMOVE_RECURSE "${_dir}")
file(MAKE_DIRECTORY "${_dir}")
execute_process(COMMAND "${_peres}" --extract "${EXE}" WORKING_DIRECTORY "${_dir}"
    RESULT_VARIABLE _status OUTPUT_QUIET ERROR_QUIET)
file(GLOB _manifests "${_dir}/resources/manifests/*")
list(LENGTH _manifests _count)
if(NOT _status EQUAL 0 OR NOT _count EQUAL 1)
    message(FATAL_ERROR "${EXE} holds ${_count} manifests, not one (peres status ${_status})")
endif()
set(MANIFEST "${_manifests}")
include("${CMAKE_CURRENT_LIST_DIR}/../resources/check_manifest.cmake")
