# An addition's module: a Qt plugin the board loads the first time the addition is switched on,
# built into the folder of the program's libraries ("ecoboard-NAME.so") and installed there.
#   ecoboard_addition_module(NAME SOURCES file... LINK target...)
function(ecoboard_addition_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
  set(target ${name}_module)
  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LINK})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ecoboard-${name})
  install(TARGETS ${target} LIBRARY DESTINATION ${ECOBOARD_LIBRARY_DIR})
  set_property(GLOBAL APPEND PROPERTY ECOBOARD_ADDITION_MODULES ${target})
endfunction()
