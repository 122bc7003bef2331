foreach(tool cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli)
  find_program(found_${tool} ${tool} NO_CACHE)
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} not found (packages cmake, dpkg-dev, desktop-file-utils, appstream)")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${found_cpack} --config ${CPACK_CONFIG} -G DEB -B ${WORK_DIR}/out
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB debs ${WORK_DIR}/out/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb, found: ${debs}")
endif()

# Dependencies must come from the binary: Qt's widgets library and the C library at least.
execute_process(COMMAND ${found_dpkg-deb} -f ${debs} Package Version Depends Recommends
  OUTPUT_VARIABLE fields RESULT_VARIABLE result)
message(STATUS "control fields:\n${fields}")
foreach(expected "Package: zudezarevod" "Version: 1.0.0.0" "libqt6widgets6" "libqt6gui6" "libc6"
                 "libstdc\\+\\+6" "Recommends: qt6-wayland")
  if(NOT fields MATCHES "${expected}")
    message(FATAL_ERROR "the package's control fields lack ${expected}")
  endif()
endforeach()

set(root ${WORK_DIR}/root)
execute_process(COMMAND ${found_dpkg-deb} -x ${debs} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT installed)
string(REPLACE ";" "\n  " listing "${installed}")
message(STATUS "installed files:\n  ${listing}")

set(share usr/share)
set(expected_files
  usr/bin/zudezarevod
  ${share}/applications/${APP_ID}.desktop
  ${share}/metainfo/${APP_ID}.metainfo.xml
  ${share}/icons/hicolor/32x32/apps/zudezarevod.png
  ${share}/icons/hicolor/scalable/apps/zudezarevod.svg
  ${share}/man/man1/zudezarevod.1.gz
  ${share}/doc/zudezarevod/copyright
  ${share}/doc/zudezarevod/changelog.gz)
foreach(file IN LISTS expected_files)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "the package does not install ${file}")
  endif()
endforeach()
execute_process(COMMAND test -x ${root}/usr/bin/zudezarevod RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "usr/bin/zudezarevod is not executable")
endif()

execute_process(COMMAND ${found_desktop-file-validate} ${root}/${share}/applications/${APP_ID}.desktop
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate on the installed entry:\n${out}")
endif()
execute_process(COMMAND ${found_appstreamcli} validate-tree --no-net ${root}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree on the installed tree:\n${out}")
endif()
