/*
 * Sends key events to Qt windows and checks which installed hooks and widgets see them, in what
 * order and with what flags, then checks the mapping from Qt keys to virtual-key codes. Hooks and
 * widgets append to one shared journal, so comparing it with an expected list pins both content
 * and order. The fixture clears that journal and installs recording_hook before each test; tests
 * needing widgets then call show_window. Keys are sent to the QWindow rather than to a widget, so
 * they go through Qt's own dispatch to whatever has the focus.
 */
#include "platform/qt/keyboard_hook.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/shell.h"

// Declared here because QTest::keyPress and QTest::keyRelease take no auto-repeat flag, which the
// held-key tests have to set.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {

using platform::KF_RELEASE;
using platform::KF_REPEAT;

// One log for the hooks and the widgets, so the order of arrival shows.
std::vector<std::string> journal;
// Read by recording_hook on every call, so a test may switch it between two keys.
bool consume_f_keys = false;

// At least two upper-case hex digits: 0x70 gives "70", and 0 gives "00". A uint16_t needs four
// digits at most, so the buffer has room for the terminator.
std::string key_text(uint16_t vk) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", vk);
    return buf;
}

// Builds a journal line such as "hook press 72". Release is tested before repeat because a release
// carries KF_REPEAT too; the other order would log it as a repeat.
std::string describe(const char* who, uintptr_t key, intptr_t flags) {
    const auto vk = static_cast<uint16_t>(key & 0xFFFF);
    std::string kind = "press";
    if (flags & KF_RELEASE) {
        kind = "release";
    } else if (flags & KF_REPEAT) {
        kind = "repeat";
    }
    return std::string(who) + " " + kind + " " + key_text(vk);
}

// Writes its line before deciding, so a consumed key still appears in the journal. A return of 1
// consumes the key, 0 lets it go on.
intptr_t recording_hook(int32_t code, uintptr_t key, intptr_t flags) {
    // An unexpected code adds a line of its own, which makes the comparison with the expected
    // journal fail.
    if (code != platform::HC_ACTION) journal.push_back("hook: unexpected code");
    journal.push_back(describe("hook", key, flags));
    const auto vk = key & 0xFFFF;
    return consume_f_keys && vk >= platform::VK_F1 && vk <= platform::VK_F12 ? 1 : 0;
}

// Never consumes, so the hook installed before it is still asked.
intptr_t second_hook(int32_t, uintptr_t key, intptr_t flags) {
    journal.push_back(describe("second", key, flags));
    return 0;
}

// Records what reaches it; an ignoring one lets keys go on to its parent.
class KeyWidget : public QWidget {
  public:
    KeyWidget(std::string name, bool accept, QWidget* parent = nullptr)
        : QWidget(parent), name_(std::move(name)), accept_(accept) {
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void keyPressEvent(QKeyEvent* e) override { note(e, "press"); }
    void keyReleaseEvent(QKeyEvent* e) override { note(e, "release"); }

  private:
    // Logs the key under its virtual-key code, so widget lines can be compared with hook lines.
    // Only a repeated press is called "repeat"; an auto-repeat release stays "release".
    void note(QKeyEvent* e, const char* kind) {
        std::string what = e->isAutoRepeat() && e->type() == QEvent::KeyPress ? "repeat" : kind;
        journal.push_back(name_ + " " + what + " " +
                          key_text(platform::virtual_key_from_qt(e->key())));
        // Qt offers a key event left unaccepted to the parent widget next, which is how one key
        // can give both a child line and a parent line.
        e->setAccepted(accept_);
    }
    std::string name_;
    bool accept_;
};

// Holds one installed hook for the length of a test. A test that removes or replaces the hook must
// keep `handle` up to date, since TearDown removes whatever it still names.
class KeyboardHook : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both globals outlive a test, so lines or a consuming hook left by the previous one would
        // change this one's result.
        journal.clear();
        consume_f_keys = false;
        handle = platform::install_keyboard_hook(&recording_hook);
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        if (handle != nullptr) platform::remove_keyboard_hook(handle);
    }

    // A window with an accepting parent around a child that has the focus.
    void show_window(bool child_accepts) {
        // Only the parent is held by a smart pointer: adding the child to the layout makes it the
        // parent's, which deletes it.
        parent = std::make_unique<KeyWidget>("parent", true);
        auto* layout = new QVBoxLayout(parent.get());
        child = new KeyWidget("child", child_accepts);
        layout->addWidget(child);
        parent->show();
        child->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
        // The QWindow exists only once the widget has been given a native window, so it is fetched
        // after show().
        window = parent->windowHandle();
        ASSERT_NE(window, nullptr);
    }

    platform::HookHandle handle = nullptr;
    std::unique_ptr<KeyWidget> parent;
    KeyWidget* child = nullptr;
    QWindow* window = nullptr;
};

TEST_F(KeyboardHook, EachMessageReachesTheHookOnceBeforeTheFocusedWidget) {
    show_window(true);
    QTest::keyPress(window, Qt::Key_F3);
    QTest::keyRelease(window, Qt::Key_F3);
    const std::vector<std::string> expected{"hook press 72", "child press 72", "hook release 72",
                                            "child release 72"};
    EXPECT_EQ(journal, expected);
}

// The ignored key is delivered twice, to the child and to the parent, yet the hook must count it
// as one message.
TEST_F(KeyboardHook, AnIgnoredKeyGoesOnToTheParentButReachesTheHookOnce) {
    show_window(false);
    QTest::keyPress(window, Qt::Key_A);
    QTest::keyRelease(window, Qt::Key_A);
    const std::vector<std::string> expected{"hook press 41",    "child press 41",
                                            "parent press 41",  "hook release 41",
                                            "child release 41", "parent release 41"};
    EXPECT_EQ(journal, expected);
}

// Holding a key is played as pairs of auto-repeat release and press. Three pairs between the first
// press and the last release must give the hook five lines: the releases inside the pairs are left
// out.
TEST_F(KeyboardHook, AHeldKeyGivesAPressItsRepeatsAndOneRelease) {
    show_window(true);
    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier, {}, false, 1);
    for (int i = 0; i < 3; ++i) {
        qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_F7, Qt::NoModifier, {}, true, 1);
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier, {}, true, 1);
    }
    qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_F7, Qt::NoModifier, {}, false, 1);

    // The child writes to the same journal, so its lines are filtered out before comparing.
    std::vector<std::string> hook_saw;
    for (const auto& line : journal) {
        if (line.rfind("hook", 0) == 0) hook_saw.push_back(line);
    }
    const std::vector<std::string> expected{"hook press 76", "hook repeat 76", "hook repeat 76",
                                            "hook repeat 76", "hook release 76"};
    EXPECT_EQ(hook_saw, expected);
}

// Plays one key held and let go, message by message. The count in the flags is 1 throughout;
// KF_REPEAT marks a key that was already down, so the final release has it as well as KF_RELEASE.
TEST_F(KeyboardHook, FlagsCarryTheRepeatCountAndTheKeyState) {
    struct Case {
        const char* name;
        QEvent::Type type;
        bool autorep;
        std::vector<intptr_t> flags;  // empty: the message is not passed on
    };
    // Static, so the lambda below can use it without a capture and still convert to a plain
    // function pointer.
    static std::vector<intptr_t> seen;
    const Case cases[] = {
        {"first press", QEvent::KeyPress, false, {1}},
        {"repeated press", QEvent::KeyPress, true, {1 | KF_REPEAT}},
        {"auto-repeat release", QEvent::KeyRelease, true, {}},
        {"release", QEvent::KeyRelease, false, {1 | KF_REPEAT | KF_RELEASE}},
    };
    // The new hook takes the old one's place in `handle`, so TearDown removes it.
    platform::remove_keyboard_hook(handle);
    handle = platform::install_keyboard_hook([](int32_t, uintptr_t, intptr_t flags) -> intptr_t {
        seen.push_back(flags);
        return 0;
    });
    show_window(true);
    for (const Case& c : cases) {
        seen.clear();
        qt_handleKeyEvent(window, c.type, Qt::Key_F1, Qt::NoModifier, {}, c.autorep, 1);
        EXPECT_EQ(seen, c.flags) << c.name;
    }
}

// F5 (74) leaves only hook lines, while B (42) is outside the F1 to F12 range and reaches the
// child as well.
TEST_F(KeyboardHook, AConsumedKeyDoesNotReachTheWidget) {
    consume_f_keys = true;
    show_window(true);
    QTest::keyClick(window, Qt::Key_F5);
    QTest::keyClick(window, Qt::Key_B);
    const std::vector<std::string> expected{"hook press 74",   "hook release 74",
                                            "hook press 42",   "child press 42",
                                            "hook release 42", "child release 42"};
    EXPECT_EQ(journal, expected);
}

TEST_F(KeyboardHook, RemovalStopsNotifications) {
    show_window(true);
    EXPECT_TRUE(platform::remove_keyboard_hook(handle));
    EXPECT_FALSE(platform::remove_keyboard_hook(handle));
    // The hook is already gone; null keeps TearDown from removing it once more.
    handle = nullptr;
    QTest::keyClick(window, Qt::Key_F2);
    const std::vector<std::string> expected{"child press 71", "child release 71"};
    EXPECT_EQ(journal, expected);
}

// Three presses give 3 + 2 + 1 lines: the first passes both hooks and reaches the child, the
// second is consumed by the older hook, and the third finds only that hook left.
TEST_F(KeyboardHook, SeveralHooksAreAskedLastInstalledFirst) {
    show_window(true);
    platform::HookHandle second = platform::install_keyboard_hook(&second_hook);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, handle);
    QTest::keyPress(window, Qt::Key_F9);
    consume_f_keys = true;
    QTest::keyPress(window, Qt::Key_F9);
    EXPECT_TRUE(platform::remove_keyboard_hook(second));
    QTest::keyPress(window, Qt::Key_F9);
    // The first hook consumes the key only once asked after the second one.
    const std::vector<std::string> expected{"second press 78", "hook press 78", "child press 78",
                                            "second press 78", "hook press 78", "hook press 78"};
    EXPECT_EQ(journal, expected);
}

TEST_F(KeyboardHook, KeysInAModalDialogReachTheHookFirst) {
    show_window(true);
    QDialog dialog(parent.get());
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new KeyWidget("dialog", true);
    layout->addWidget(field);
    // exec() blocks, so the keys are sent from a timer that fires inside the dialog's own loop,
    // when its window exists. accept() then ends that loop; without it exec() would not return.
    QTimer::singleShot(0, &dialog, [&] {
        field->setFocus();
        QTest::keyClick(dialog.windowHandle(), Qt::Key_F2);
        dialog.accept();
    });
    dialog.exec();
    const std::vector<std::string> expected{"hook press 71", "dialog press 71", "hook release 71",
                                            "dialog release 71"};
    EXPECT_EQ(journal, expected);
}

TEST_F(KeyboardHook, KeysInAMessageBoxReachTheHook) {
    // Compared with null only, never dereferenced after the box has closed.
    QWidget* box_seen = nullptr;
    QTimer::singleShot(0, qApp, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        box_seen = box;
        if (box == nullptr) return;
        QTest::keyClick(box->windowHandle(), Qt::Key_F6);
        box->button(QMessageBox::Ok)->click();
    });
    platform::show_message(QStringLiteral("Проверка"));
    ASSERT_NE(box_seen, nullptr);
    // The box writes nothing to the journal, so the hook's two lines are all there is.
    const std::vector<std::string> expected{"hook press 75", "hook release 75"};
    EXPECT_EQ(journal, expected);
}

struct KeyCase {
    const char* name;
    int qt_key;
    uint16_t vk;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in KeyCase's namespace.
// Failures then print the case name instead of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class VirtualKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VirtualKey, MapsQtKeysToTheirCodes) {
    EXPECT_EQ(platform::virtual_key_from_qt(GetParam().qt_key), GetParam().vk);
}

// Digits and letters map to their ASCII codes, Return and keypad Enter share 0x0D, and keys
// without a code give 0: the exclamation mark, a Cyrillic letter, the unknown key. The names
// become test name suffixes, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKey,
    ::testing::Values(KeyCase{"F1", Qt::Key_F1, 0x70}, KeyCase{"F2", Qt::Key_F2, 0x71},
                      KeyCase{"F12", Qt::Key_F12, 0x7B}, KeyCase{"F13", Qt::Key_F13, 0x7C},
                      KeyCase{"Digit0", Qt::Key_0, 0x30}, KeyCase{"Digit1", Qt::Key_1, 0x31},
                      KeyCase{"Digit9", Qt::Key_9, 0x39}, KeyCase{"LetterA", Qt::Key_A, 0x41},
                      KeyCase{"LetterZ", Qt::Key_Z, 0x5A}, KeyCase{"Escape", Qt::Key_Escape, 0x1B},
                      KeyCase{"Return", Qt::Key_Return, 0x0D},
                      KeyCase{"KeypadEnter", Qt::Key_Enter, 0x0D},
                      KeyCase{"Space", Qt::Key_Space, 0x20},
                      KeyCase{"PageDown", Qt::Key_PageDown, 0x22},
                      KeyCase{"Left", Qt::Key_Left, 0x25}, KeyCase{"Down", Qt::Key_Down, 0x28},
                      KeyCase{"Delete", Qt::Key_Delete, 0x2E}, KeyCase{"Exclam", Qt::Key_Exclam, 0},
                      KeyCase{"Cyrillic", 0x0410, 0}, KeyCase{"Unknown", Qt::Key_unknown, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
