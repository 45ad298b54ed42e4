add_executable(scoreboard_tests
  ${CMAKE_CURRENT_LIST_DIR}/scoreboard_fixture.h
  ${CMAKE_CURRENT_LIST_DIR}/scoreboard_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit1_layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit1_display_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit1_race_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_box_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_label_test.cpp)
target_link_libraries(scoreboard_tests PRIVATE board Qt6::Test GTest::gtest)
gtest_discover_tests(scoreboard_tests
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  DISCOVERY_TIMEOUT 60)
