# The layers, bottom first: the one table of which code may use which. Each
# layer is a folder and one static library, zudezarevod::<name>, made by
# zudezarevod_add_layer in that folder; its link dependencies are exactly the
# layers and the Qt modules named here, and tests/layers checks every
# #include against the same table.
#
#   name        folder            uses                                Qt
set(ZUDEZAREVOD_LAYERS
  "unicode     unicode           -                                   -"
  "textmodel   textmodel         unicode                             -"
  "engine      engine            unicode                             -"
  "textedit    textview/edit     textmodel,unicode                   Core"
  "textlayout  textview/layout   textmodel,unicode                   Gui"
  "textview    textview/view     textedit,textlayout,textmodel,unicode  Widgets"
  "widgets     ui/widgets        -                                   Widgets"
  "ui          ui                engine,textview,widgets             Widgets")

# Where code includes our headers from: the top of the tree.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH zudezarevod_source_root)

# Reads the table into zudezarevod_layer_<name>_{folder,uses,qt}, and checks
# that a layer uses only layers above it in the table: no circle can form.
set(zudezarevod_layer_names "")
foreach(row IN LISTS ZUDEZAREVOD_LAYERS)
  string(REGEX REPLACE " +" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 folder)
  list(GET fields 2 uses)
  list(GET fields 3 qt)
  string(REPLACE "," ";" uses "${uses}")
  if(uses STREQUAL "-")
    set(uses "")
  endif()
  if(qt STREQUAL "-")
    set(qt "")
  endif()
  foreach(used IN LISTS uses)
    if(NOT used IN_LIST zudezarevod_layer_names)
      message(FATAL_ERROR "layer ${name} uses ${used}, which is not below it")
    endif()
  endforeach()
  list(APPEND zudezarevod_layer_names ${name})
  set(zudezarevod_layer_${name}_folder ${folder})
  set(zudezarevod_layer_${name}_uses ${uses})
  set(zudezarevod_layer_${name}_qt ${qt})
endforeach()

# The library of one layer, from the sources given. Code includes any header
# of ours by its path from the top of the tree: "textview/edit/Commands.h".
function(zudezarevod_add_layer name)
  if(NOT name IN_LIST zudezarevod_layer_names)
    message(FATAL_ERROR "${name} is not in the table of layers")
  endif()
  add_library(zudezarevod_${name} STATIC ${ARGN})
  add_library(zudezarevod::${name} ALIAS zudezarevod_${name})
  target_include_directories(zudezarevod_${name} PUBLIC ${zudezarevod_source_root})
  target_compile_features(zudezarevod_${name} PUBLIC cxx_std_20)
  foreach(used IN LISTS zudezarevod_layer_${name}_uses)
    target_link_libraries(zudezarevod_${name} PUBLIC zudezarevod::${used})
  endforeach()
  foreach(module IN LISTS zudezarevod_layer_${name}_qt)
    find_package(Qt6 REQUIRED COMPONENTS ${module})
    target_link_libraries(zudezarevod_${name} PUBLIC Qt6::${module})
  endforeach()
  if(zudezarevod_layer_${name}_qt)
    set_target_properties(zudezarevod_${name} PROPERTIES AUTOMOC ON)
  else()
    set_target_properties(zudezarevod_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_link_libraries(zudezarevod_${name} PRIVATE zudezarevod_warnings)
endfunction()
