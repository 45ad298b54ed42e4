target_sources(board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Unit1.h ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scoreboard_layout.h ${CMAKE_CURRENT_LIST_DIR}/scoreboard_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/situations.h ${CMAKE_CURRENT_LIST_DIR}/situations.cpp)
