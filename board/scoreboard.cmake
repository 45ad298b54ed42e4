target_sources(board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Unit1.h ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scoreboard_layout.h ${CMAKE_CURRENT_LIST_DIR}/scoreboard_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/situations.h ${CMAKE_CURRENT_LIST_DIR}/situations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_label.h ${CMAKE_CURRENT_LIST_DIR}/board_label.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_box.h ${CMAKE_CURRENT_LIST_DIR}/line_box.cpp)
