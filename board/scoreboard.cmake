target_sources(board PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp)
