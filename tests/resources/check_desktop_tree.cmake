# Usage: cmake -DRESOURCES_DIR=<resources> -DAPP_ID=<id> -DWORK_DIR=<dir> -P check_desktop_tree.cmake
# Lays the desktop entry, the metainfo and the scalable icon out as an install puts
# them under share/, and lets appstreamcli check the files against each other: the
# metainfo's launchable must name an existing desktop entry, and that entry must
# suit a software centre. The icon the entry names must be one we ship.
foreach(_var RESOURCES_DIR APP_ID WORK_DIR)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "check_desktop_tree: -D${_var}=... is required")
    endif()
endforeach()
find_program(_appstreamcli NAMES appstreamcli NO_CACHE)
if(NOT _appstreamcli)
    message(FATAL_ERROR "appstreamcli not found: apt-get install appstream")
endif()

set(_desktop "${RESOURCES_DIR}/${APP_ID}.desktop")
set(_metainfo "${RESOURCES_DIR}/${APP_ID}.metainfo.xml")
foreach(_file IN ITEMS "${_desktop}" "${_metainfo}")
    if(NOT EXISTS "${_file}")
        message(FATAL_ERROR "${_file}: missing")
    endif()
endforeach()

file(STRINGS "${_desktop}" _icon_lines REGEX "^Icon=")
list(LENGTH _icon_lines _icon_count)
if(NOT _icon_count EQUAL 1)
    message(FATAL_ERROR "${_desktop}: expected one Icon= line, found ${_icon_count}")
endif()
string(REGEX REPLACE "^Icon=" "" _icon "${_icon_lines}")
set(_svg "${RESOURCES_DIR}/${_icon}.svg")
if(NOT EXISTS "${_svg}")
    message(FATAL_ERROR "${_desktop} names the icon '${_icon}', but ${_svg} does not exist")
endif()

set(_tree "${WORK_DIR}/desktop-tree")
file(REMOVE_RECURSE "${_tree}")
file(COPY "${_desktop}" DESTINATION "${_tree}/usr/share/applications")
file(COPY "${_metainfo}" DESTINATION "${_tree}/usr/share/metainfo")
file(COPY "${_svg}" DESTINATION "${_tree}/usr/share/icons/hicolor/scalable/apps")

execute_process(
    COMMAND "${_appstreamcli}" validate-tree --no-net --no-color "${_tree}"
    RESULT_VARIABLE _status
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _out)
message("${_out}")
if(NOT _status EQUAL 0 OR _out MATCHES "(^|\n) *[EW]: ")
    message(FATAL_ERROR "appstreamcli validate-tree found problems (status ${_status})")
endif()
