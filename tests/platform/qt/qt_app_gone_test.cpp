#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/qt/keyboard_hook.h"
#include "platform/qt/qt_dispatcher.h"

// The end of the program: the application object goes before the workers and
// the objects that served it. Each test makes and destroys its own application.
namespace {

std::unique_ptr<QApplication> make_app() {
    static int argc = 1;
    static char name[] = "platform_qt_app_gone_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

intptr_t ignore_key(int32_t, uintptr_t, intptr_t) {
    return 0;
}

TEST(ApplicationGone, HandOffsReturnWithoutRunning) {
    auto app = make_app();
    platform::QtDispatcher dispatcher;
    app.reset();
    EXPECT_TRUE(dispatcher.closed());
    std::atomic<bool> ran{false};
    std::thread worker([&] { dispatcher.invoke_and_wait([&] { ran = true; }); });
    worker.join();
    EXPECT_FALSE(ran.load());
}

TEST(ApplicationGone, AHookOutlivedByItsHandleIsRemovedOnce) {
    auto app = make_app();
    platform::HookHandle handle = platform::install_keyboard_hook(&ignore_key);
    ASSERT_NE(handle, nullptr);
    app.reset();
    EXPECT_TRUE(platform::remove_keyboard_hook(handle));
    EXPECT_FALSE(platform::remove_keyboard_hook(handle));
}

TEST(ApplicationGone, NoHookWithoutAnApplication) {
    EXPECT_EQ(platform::install_keyboard_hook(&ignore_key), nullptr);
}

}  // namespace
