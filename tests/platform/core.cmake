# The Qt-free half of the platform: clock, signal, queue hand-off, worker thread.
add_executable(platform_core_tests
  clock_test.cpp
  signal_test.cpp
  dispatch_test.cpp
  thread_test.cpp)
target_link_libraries(platform_core_tests PRIVATE platform_core GTest::gtest_main)
set_target_properties(platform_core_tests PROPERTIES AUTOMOC OFF)
gtest_discover_tests(platform_core_tests)
