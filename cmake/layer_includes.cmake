# The layers' include rules, checked on the include lines of the sources. Included from the top
# CMakeLists, it checks at configure time and adds a build step that checks again whenever a
# checked source changes; run as a script: cmake -DSOURCE_DIR=<repository> -P layer_includes.cmake

# Folders that must build without Qt, and what they must not include.
set(qt_free_dirs platform/core engine journal event web stations season tests/platform/core tests/engine
  tests/journal tests/stations tests/stress tests/season)
set(qt_free_forbidden "platform/qt/|Q[A-Za-z]")
# The additions reach the board through its face (board/board_face.h), never its form; the
# registry that installs them (board/additions.cpp) may.
set(additions_dirs additions)
set(additions_forbidden "board/Unit1\\.h")
# The engine stands below every other room.
set(engine_dirs engine)
set(engine_forbidden "(journal|protocol|results|board|event|web|sound|stations)/")

function(layer_sources out source_dir)
  set(globs "")
  foreach(dir IN LISTS ARGN)
    list(APPEND globs "${source_dir}/${dir}/*.h" "${source_dir}/${dir}/*.cpp")
  endforeach()
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB_RECURSE sources ${globs})
  else()
    # A file added to a checked folder reconfigures, so it is checked too.
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Appends to the caller's `offences` every include of the folders' sources that matches forbidden.
function(check_layer source_dir forbidden)
  layer_sources(sources "${source_dir}" ${ARGN})
  set(found "")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" included "${line}")
      if(included MATCHES "^[<\"](${forbidden})")
        file(RELATIVE_PATH name "${source_dir}" "${source}")
        list(APPEND found "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(offences ${offences} ${found} PARENT_SCOPE)
endfunction()

# Appends every include of an addition's sources (additions/<name>/) of another addition.
function(check_additions source_dir)
  file(GLOB addition_dirs LIST_DIRECTORIES true "${source_dir}/additions/*")
  set(found "")
  foreach(dir IN LISTS addition_dirs)
    if(NOT IS_DIRECTORY "${dir}")
      continue()
    endif()
    get_filename_component(own "${dir}" NAME)
    layer_sources(sources "${source_dir}" "additions/${own}")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" included "${line}")
        if(included MATCHES "^[<\"]additions/([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL own)
          file(RELATIVE_PATH name "${source_dir}" "${source}")
          list(APPEND found "${name}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(offences ${offences} ${found} PARENT_SCOPE)
endfunction()

function(check_layer_includes source_dir)
  set(offences "")
  check_layer("${source_dir}" "${qt_free_forbidden}" ${qt_free_dirs})
  check_layer("${source_dir}" "${engine_forbidden}" ${engine_dirs})
  check_layer("${source_dir}" "${additions_forbidden}" ${additions_dirs})
  check_additions("${source_dir}")
  if(offences)
    list(JOIN offences "\n  " listed)
    message(FATAL_ERROR "Includes across the layers (the Qt-free core includes no Qt and nothing of "
                        "platform/qt/; the engine nothing of the rooms above it; an addition "
                        "nothing of another addition, nor the board's form):\n  ${listed}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  check_layer_includes("${SOURCE_DIR}")
else()
  check_layer_includes("${PROJECT_SOURCE_DIR}")
  layer_sources(checked_sources "${PROJECT_SOURCE_DIR}" ${qt_free_dirs} ${engine_dirs} additions)
  list(REMOVE_DUPLICATES checked_sources)
  set(stamp "${PROJECT_BINARY_DIR}/layer_includes.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" -P "${CMAKE_CURRENT_LIST_FILE}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${checked_sources} "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Checking the layers' includes"
    VERBATIM)
  add_custom_target(layer_includes ALL DEPENDS "${stamp}")
endif()
