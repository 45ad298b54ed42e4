// The additions' shelf with real modules (the probes built beside this test): stand-ins that look
// like the module's items and load nothing, loading on first choice, in place, once; a module
// switched on from another's install; and a module that cannot be loaded.
#include "board/addition_shelf.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include "board/Unit1.h"
#include "board/board_menu.h"
#include "tests/board/scoreboard_fixture.h"

namespace {

using scoreboard_test::pump_until;
using scoreboard_test::ScoreboardTest;

// The counts are dynamic properties on the application object, which this test and the loaded
// modules both can reach. A property that was never set reads as 0, so a module that was not
// loaded counts as zero installs.
int installs(const char* name) {
    return qApp->property((QByteArray("installs_") + name).constData()).toInt();
}
int opened(const char* name) {
    return qApp->property((QByteArray("opened_") + name).constData()).toInt();
}

// Builds a launch whose name doubles as its title, so the section for "probe" is headed "probe".
// Its first item is a tick item without keys, the second a plain item that carries the keys. The
// start-up answer is fixed by the argument and ignores the options it is given.
board::AdditionLaunch launch(const QString& name, const QString& keys, bool on_at_start = false) {
    board::AdditionLaunch launch;
    launch.name = name;
    launch.title = name;
    launch.items = {{name + QStringLiteral(" вкл"), {}, true},
                    {name + QStringLiteral(" окно…"), QKeySequence(keys), false}};
    launch.on_at_start = [on_at_start](const board::AppOptions&) { return on_at_start; };
    return launch;
}

// The menu as the operator reads it: each item's text, a section's with "§", a separator "—",
// a disabled item with "(нет)".
QStringList menu_texts(QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            texts << (action->text().isEmpty() ? QStringLiteral("—") : "§" + action->text());
        } else {
            texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (нет)"));
        }
    }
    return texts;
}

QAction* item_named(QMenu* menu, const QString& object_name) {
    for (QAction* action : menu->actions()) {
        if (action->objectName() == object_name) return action;
    }
    return nullptr;
}

class AdditionShelfTest : public ScoreboardTest {
  protected:
    // The counts sit on the application object, not in the fixture, so they go back to zero before
    // each test; otherwise loads from an earlier test would be counted here.
    void SetUp() override {
        ScoreboardTest::SetUp();
        qApp->setProperty("installs_probe", 0);
        qApp->setProperty("installs_outer", 0);
        qApp->setProperty("opened_probe", 0);
        qApp->setProperty("opened_outer", 0);
    }
    QMenu* menu() { return form->board_menu->menu(); }
    board::AdditionShelf* make_shelf(const QString& folder = QStringLiteral(PROBE_FOLDER)) {
        return new board::AdditionShelf(*form, board::AppOptions{}, folder);
    }
    // Another section after the probe's, as the lap sheets' would be.
    void add_other_section() {
        // With a section below the probe's, an item merely appended to the end of the menu would
        // land after this one and change the order that menu_texts reports.
        form->board_menu->begin_section(QStringLiteral("Другое"));
        menu()->addAction(QStringLiteral("Другое…"));
    }
    void settle() {
        // Work done in one round may queue more events, hence several rounds instead of one.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

TEST_F(AdditionShelfTest, StandInsLookLikeTheModulesItemsAndChoosingOneLoadsItOnceInPlace) {
    board::AdditionShelf* shelf = make_shelf();
    shelf->add(launch(QStringLiteral("probe"), QStringLiteral("Ctrl+Shift+P")));
    add_other_section();
    const QStringList before = menu_texts(menu());
    // Positions matter below: 0 is the heading, 1 the tick item, 2 the window item, 3 the plain
    // separator, 4 the next heading.
    EXPECT_EQ(before,
              (QStringList{"§probe", "probe вкл", "probe окно…", "—", "§Другое", "Другое…"}));
    // Adding a launch builds the menu section but loads nothing.
    EXPECT_EQ(installs("probe"), 0);
    EXPECT_FALSE(shelf->is_on(QStringLiteral("probe")));

    // The operator ticks the stand-in: the module comes, and its own item is ticked.
    QAction* stand_in = menu()->actions().at(1);
    stand_in->trigger();
    settle();
    EXPECT_EQ(installs("probe"), 1);
    EXPECT_TRUE(shelf->is_on(QStringLiteral("probe")));
    EXPECT_EQ(menu_texts(menu()), before);
    QAction* toggle = item_named(menu(), QStringLiteral("probe-toggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(menu()->actions().at(1), toggle);

    // Once on, it is never installed again.
    EXPECT_TRUE(shelf->switch_on(QStringLiteral("probe")));
    // This trigger reaches the module's own item, so it only takes the tick off, and the install
    // count stays at 1.
    toggle->trigger();
    settle();
    EXPECT_EQ(installs("probe"), 1);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(messages.empty());
}

TEST_F(AdditionShelfTest, AStandInsKeysLoadTheModuleWhoseOwnShortcutThenAloneHasThem) {
    board::AdditionShelf* shelf = make_shelf();
    shelf->add(launch(QStringLiteral("probe"), QStringLiteral("Ctrl+Shift+P")));
    const auto with_keys = [this] {
        int count = 0;
        for (const QShortcut* s : form->findChildren<QShortcut*>()) {
            if (s->key() == QKeySequence(QStringLiteral("Ctrl+Shift+P"))) ++count;
        }
        return count;
    };
    // Exactly one match here also guarantees that the loop below finds a shortcut to emit from.
    ASSERT_EQ(with_keys(), 1);
    QShortcut* stand_in_keys = nullptr;
    for (QShortcut* s : form->findChildren<QShortcut*>()) {
        if (s->key() == QKeySequence(QStringLiteral("Ctrl+Shift+P"))) stand_in_keys = s;
    }
    // Emitting the signal directly spares the test from needing a focused window to deliver the
    // key press.
    emit stand_in_keys->activated();
    settle();
    EXPECT_EQ(installs("probe"), 1);
    EXPECT_EQ(opened("probe"), 1);  // the module's item of the same text was chosen
    EXPECT_TRUE(shelf->is_on(QStringLiteral("probe")));
    // The keys are the module's now: one shortcut, not two that Qt would call ambiguous.
    EXPECT_EQ(with_keys(), 1);
    EXPECT_NE(form->findChild<QShortcut*>(QStringLiteral("probe-shortcut")), nullptr);
}

TEST_F(AdditionShelfTest, OnAtStartLoadsAtStartAndOffStaysUnloaded) {
    board::AdditionShelf* shelf = make_shelf();
    shelf->add(launch(QStringLiteral("probe"), QStringLiteral("Ctrl+Shift+P"), true));
    shelf->add(launch(QStringLiteral("outer"), QStringLiteral("Ctrl+Shift+O"), false));
    // Both launches are added before start, which asks each one's on_at_start. The counts are read
    // straight afterwards without settling, so the load must be complete when start returns.
    shelf->start();
    EXPECT_EQ(installs("probe"), 1);
    EXPECT_EQ(installs("outer"), 0);
    EXPECT_TRUE(shelf->is_on(QStringLiteral("probe")));
    EXPECT_FALSE(shelf->is_on(QStringLiteral("outer")));
}

TEST_F(AdditionShelfTest, AModuleSwitchingAnotherOnLeavesEachInItsOwnPlace) {
    board::AdditionShelf* shelf = make_shelf();
    shelf->add(launch(QStringLiteral("probe"), QStringLiteral("Ctrl+Shift+P")));
    shelf->add(launch(QStringLiteral("outer"), QStringLiteral("Ctrl+Shift+O")));
    add_other_section();
    const QStringList before = menu_texts(menu());
    // Only "outer" is asked for, yet the probe's count reaches 1 too: it is switched on while
    // outer is being installed, so one load runs inside another.
    ASSERT_TRUE(shelf->switch_on(QStringLiteral("outer")));
    EXPECT_EQ(installs("outer"), 1);
    EXPECT_EQ(installs("probe"), 1);
    EXPECT_TRUE(shelf->is_on(QStringLiteral("probe")));
    EXPECT_EQ(menu_texts(menu()), before);
    EXPECT_EQ(menu()->actions().at(1), item_named(menu(), QStringLiteral("probe-toggle")));
    // Each section takes a heading and two items with a separator between sections, so outer's
    // heading is at 4 and its tick item at 5.
    EXPECT_EQ(menu()->actions().at(5), item_named(menu(), QStringLiteral("outer-toggle")));
}

// One way for a module to fail to load, with the piece of the notice that tells it from the
// others.
struct Unloadable {
    const char* name;
    QByteArray file_bytes;  // written as the module's file; none when empty
    const char* said;       // a piece of the notice
};

class AdditionShelfFailures : public AdditionShelfTest,
                              public ::testing::WithParamInterface<Unloadable> {};

TEST_P(AdditionShelfFailures, AreSaidOnceAndTheRestGoesOn) {
    const Unloadable& c = GetParam();
    QTemporaryDir modules;
    ASSERT_TRUE(modules.isValid());
    if (!c.file_bytes.isEmpty()) {
        QFile file(QDir(modules.path()).filePath(QStringLiteral("ecoboard-probe.so")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed, and its bytes flushed, when this block ends, which is before the
        // shelf tries to load it.
        file.write(c.file_bytes);
    }
    board::AdditionShelf* shelf = make_shelf(modules.path());
    shelf->add(launch(QStringLiteral("probe"), QStringLiteral("Ctrl+Shift+P")));
    menu()->actions().at(1)->trigger();
    settle();
    EXPECT_FALSE(shelf->is_on(QStringLiteral("probe")));
    // A second attempt, this time through switch_on, fails as well but must add no second notice:
    // the message count below is still 1.
    EXPECT_FALSE(shelf->switch_on(QStringLiteral("probe")));
    settle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Дополнение «probe» не включено: ")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.said))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("Гонка идёт без него.")));
    // The failed module's items stay in the menu, disabled, so they can't be chosen again.
    EXPECT_EQ(menu_texts(menu()), (QStringList{"§probe", "probe вкл (нет)", "probe окно… (нет)"}));
    // The race goes on: a key still counts.
    drive_to(scoreboard_test::Situation::running);
    clock.advance(3000);
    press_f_key(1);
    EXPECT_TRUE(pump_until([this] { return racer(1).laps == 1; }));
}

// The case name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores. The empty braces of the first case leave the folder without a module file.
INSTANTIATE_TEST_SUITE_P(Modules, AdditionShelfFailures,
                         ::testing::Values(Unloadable{"missing", {}, "нет файла его модуля"},
                                           Unloadable{"not_a_library", "not a shared library",
                                                      "не загружается"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
