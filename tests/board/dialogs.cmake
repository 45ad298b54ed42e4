# dialog and scaling tests
add_executable(dialogs_test
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit5_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unit6_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scaling_test.cpp)
target_link_libraries(dialogs_test PRIVATE board Qt6::Test GTest::gtest)
gtest_discover_tests(dialogs_test
  DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
