# The Qt half of the platform: hand-offs through the event loop, the keyboard
# hook on real window-system key events, the shell's boxes, the 1251 text file.
if(NOT ECOBOARD_CORE_ONLY)
  add_executable(platform_qt_tests
    qt_test_main.cpp
    qt_dispatcher_test.cpp
    keyboard_hook_test.cpp
    shell_test.cpp
    text_file_test.cpp)
  target_link_libraries(platform_qt_tests PRIVATE platform_qt Qt6::Test GTest::gtest)
  # A hand-off or a box that is never served shows as a hang; the time-out ends it.
  gtest_discover_tests(platform_qt_tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)

  # Tests that destroy the application object: a binary of their own.
  add_executable(platform_qt_app_gone_tests qt_app_gone_test.cpp)
  target_link_libraries(platform_qt_app_gone_tests PRIVATE platform_qt GTest::gtest_main)
  gtest_discover_tests(platform_qt_app_gone_tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
endif()
