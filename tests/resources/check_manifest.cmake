# Usage: cmake -DMANIFEST=<zudezarevod.manifest> -P check_manifest.cmake
# Windows refuses to start a program whose embedded manifest is not well-formed XML,
# and silently ignores a setting whose element sits in the wrong namespace. So the
# manifest is parsed and each setting is looked up by element and namespace.
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "check_manifest: -DMANIFEST=<existing file> is required (got '${MANIFEST}')")
endif()
find_program(_xmllint NAMES xmllint NO_CACHE)
if(NOT _xmllint)
    message(FATAL_ERROR "xmllint not found: apt-get install libxml2-utils")
endif()

execute_process(COMMAND "${_xmllint}" --noout "${MANIFEST}"
    RESULT_VARIABLE _status ERROR_VARIABLE _err)
if(NOT _status EQUAL 0)
    message(FATAL_ERROR "${MANIFEST} is not well-formed XML:\n${_err}")
endif()

set(_asm1 "urn:schemas-microsoft-com:asm.v1")
set(_asm3 "urn:schemas-microsoft-com:asm.v3")
set(_compat "urn:schemas-microsoft-com:compatibility.v1")
set(_ws2005 "http://schemas.microsoft.com/SMI/2005/WindowsSettings")
set(_ws2016 "http://schemas.microsoft.com/SMI/2016/WindowsSettings")
function(_element OUT NAME NAMESPACE)
    set(${OUT} "*[local-name()='${NAME}' and namespace-uri()='${NAMESPACE}']" PARENT_SCOPE)
endfunction()
_element(_assembly assembly "${_asm1}")
_element(_dependency dependency "${_asm1}")
_element(_dependent dependentAssembly "${_asm1}")
_element(_identity assemblyIdentity "${_asm1}")
_element(_trust trustInfo "${_asm3}")
_element(_level requestedExecutionLevel "${_asm3}")
_element(_compatibility compatibility "${_compat}")
_element(_compat_application application "${_compat}")
_element(_os supportedOS "${_compat}")
_element(_application application "${_asm3}")
_element(_settings windowsSettings "${_asm3}")
_element(_dpi_aware dpiAware "${_ws2005}")
_element(_dpi_awareness dpiAwareness "${_ws2016}")
set(_controls "/${_assembly}/${_dependency}/${_dependent}/${_identity}")
set(_os_list "/${_assembly}/${_compatibility}/${_compat_application}/${_os}")

# what | XPath expression | expected value
set(_checks
    "one assembly root|count(/${_assembly})|1"
    "common controls name|string(${_controls}/@name)|Microsoft.Windows.Common-Controls"
    "common controls version|string(${_controls}/@version)|6.0.0.0"
    "common controls type|string(${_controls}/@type)|win32"
    "common controls architecture|string(${_controls}/@processorArchitecture)|*"
    "common controls key|string(${_controls}/@publicKeyToken)|6595b64144ccf1df"
    "common controls language|string(${_controls}/@language)|*"
    "one execution level|count(/${_assembly}/${_trust}//${_level})|1"
    "execution level|string(/${_assembly}/${_trust}//${_level}/@level)|asInvoker"
    "UI access|string(/${_assembly}/${_trust}//${_level}/@uiAccess)|false"
    "dpiAware|string(/${_assembly}/${_application}/${_settings}/${_dpi_aware})|True/PM"
    "dpiAwareness|string(/${_assembly}/${_application}/${_settings}/${_dpi_awareness})|PerMonitorV2, PerMonitor"
    "supported systems|count(${_os_list})|5"
    "Windows Vista|count(${_os_list}[@Id='{e2011457-1546-43c5-a5fe-008deee3d3f0}'])|1"
    "Windows 7|count(${_os_list}[@Id='{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'])|1"
    "Windows 8|count(${_os_list}[@Id='{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}'])|1"
    "Windows 8.1|count(${_os_list}[@Id='{1f676c76-80e1-4239-95bb-83d0f6d0da78}'])|1"
    "Windows 10|count(${_os_list}[@Id='{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'])|1")

set(_faults "")
foreach(_row IN LISTS _checks)
    string(FIND "${_row}" "|" _first)
    string(FIND "${_row}" "|" _last REVERSE)
    string(SUBSTRING "${_row}" 0 ${_first} _what)
    math(EXPR _from "${_first} + 1")
    math(EXPR _length "${_last} - ${_from}")
    string(SUBSTRING "${_row}" ${_from} ${_length} _xpath)
    math(EXPR _from "${_last} + 1")
    string(SUBSTRING "${_row}" ${_from} -1 _want)
    execute_process(COMMAND "${_xmllint}" --xpath "${_xpath}" "${MANIFEST}"
        RESULT_VARIABLE _status OUTPUT_VARIABLE _got ERROR_VARIABLE _err)
    string(STRIP "${_got}" _got)
    string(STRIP "${_err}" _err)
    if(NOT _status EQUAL 0 OR NOT _got STREQUAL _want)
        list(APPEND _faults "${_what}: found '${_got}' ${_err}, expected '${_want}'")
    endif()
endforeach()
if(_faults)
    list(JOIN _faults "\n  " _text)
    message(FATAL_ERROR "${MANIFEST}:\n  ${_text}")
endif()
message(STATUS "${MANIFEST}: well-formed, every setting in its place")
