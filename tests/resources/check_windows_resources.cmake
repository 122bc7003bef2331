# Usage: cmake -DRC_FILE=<zudezarevod.rc> -DWORK_DIR=<dir> -P check_windows_resources.cmake
#    or: cmake -DEXE=<zudezarevod.exe> -P check_windows_resources.cmake
# Compiles the resource script the way a MinGW build does and reads the object
# back, or reads back the resources of a built program, and checks what
# Windows will see: the version record, the icon group and the manifest.
if(DEFINED EXE)
    if(NOT EXISTS "${EXE}")
        message(FATAL_ERROR "check_windows_resources: no program at ${EXE}")
    endif()
else()
    foreach(_var RC_FILE WORK_DIR)
        if(NOT DEFINED ${_var})
            message(FATAL_ERROR "check_windows_resources: -D${_var}=... or -DEXE=... is required")
        endif()
    endforeach()
endif()

find_program(_windres NAMES x86_64-w64-mingw32-windres NO_CACHE)
if(NOT _windres)
    message(FATAL_ERROR
        "x86_64-w64-mingw32-windres not found: apt-get install binutils-mingw-w64-x86-64")
endif()
if(DEFINED EXE)
    set(_object "${EXE}")
else()
    # windres preprocesses with the MinGW gcc by default, which a host without the cross
    # compiler lacks. The script includes no headers, so the host's preprocessor serves;
    # -undef keeps its Linux macros (linux, unix) out of the resource text.
    find_program(_cpp NAMES cpp NO_CACHE)
    if(NOT _cpp)
        message(FATAL_ERROR "cpp not found: apt-get install cpp")
    endif()

    set(_object "${WORK_DIR}/zudezarevod-resources.o")
    file(REMOVE "${_object}")
    execute_process(
        COMMAND "${_windres}" "--preprocessor=${_cpp}" --preprocessor-arg=-undef -DRC_INVOKED
            --input "${RC_FILE}" --output "${_object}" --output-format coff
        RESULT_VARIABLE _status
        OUTPUT_VARIABLE _out
        ERROR_VARIABLE _out)
    if(NOT _status EQUAL 0 OR NOT EXISTS "${_object}")
        message(FATAL_ERROR "windres could not compile ${RC_FILE} (status ${_status}):\n${_out}")
    endif()
endif()

execute_process(
    COMMAND "${_windres}" --input "${_object}" --input-format coff --output-format rc
    RESULT_VARIABLE _status
    OUTPUT_VARIABLE _decompiled
    ERROR_VARIABLE _err)
if(NOT _status EQUAL 0)
    message(FATAL_ERROR "windres could not read back ${_object}:\n${_err}")
endif()

# What the compiled object must hold, as windres writes it back out.
set(_expected
    [[LANGUAGE 9, 1]]
    [[FILEVERSION 1, 0, 0, 0]]
    [[PRODUCTVERSION 1, 0, 0, 0]]
    [[BLOCK "040904E4"]]
    [[VALUE "ProductName", "zudezarevod"]]
    [[VALUE "FileDescription", "zudezarevod"]]
    [[VALUE "FileVersion", "1.0.0.0"]]
    [[VALUE "ProductVersion", "1.0.0.0"]]
    [[VALUE "Translation", 0x409, 1252]]
    # the manifest as resource 1 of type RT_MANIFEST, the one Windows reads at process start
    [[1 24 /* RT_MANIFEST */]]
    # one icon group with one entry: 32 x 32, 16 colours, 1 plane, 4 bits
    [[14 /* RT_GROUP_ICON */]]
    [[/* Has 1 elements.  */]]
    [["\040\040\020\000", 1, 4,]])
set(_missing "")
foreach(_text IN LISTS _expected)
    string(FIND "${_decompiled}" "${_text}" _at)
    if(_at EQUAL -1)
        list(APPEND _missing "${_text}")
    endif()
endforeach()
if(_missing)
    list(JOIN _missing "\n  " _list)
    message(FATAL_ERROR "the compiled resources lack:\n  ${_list}\nwindres read back:\n${_decompiled}")
endif()

# The manifest must reach the object whole: compare its bytes with the file's.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../../resources/zudezarevod.manifest" _manifest HEX)
file(READ "${_object}" _object_hex HEX)
string(FIND "${_object_hex}" "${_manifest}" _at)
if(_at EQUAL -1)
    message(FATAL_ERROR "the compiled resources do not hold zudezarevod.manifest byte for byte")
endif()
message(STATUS "${_object}: version record, icon group and manifest in place")
