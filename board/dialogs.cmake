target_sources(board PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialog_window.h ${CMAKE_CURRENT_LIST_DIR}/dialog_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit5.h ${CMAKE_CURRENT_LIST_DIR}/Unit5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit6.h ${CMAKE_CURRENT_LIST_DIR}/Unit6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scaling.h ${CMAKE_CURRENT_LIST_DIR}/scaling.cpp)
