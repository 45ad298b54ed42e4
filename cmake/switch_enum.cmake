# Switches over the enums that grow (race events, journal records, decoder messages, answers)
# list every value and have no default, so that a new value does not build until each switch
# says what it does with it. GCC and Clang (MinGW's too) know the warning.
function(ecoboard_switch_enum_errors)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -Werror=switch-enum)
  endforeach()
endfunction()
