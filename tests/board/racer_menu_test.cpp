// The racer menu on the scoreboard: where it opens, its items and their
// states, and the board and protocol after each correction.
#include "board/racer_menu.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/race_events.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// The five labels of racer panels 1..4, in the order of the panel table.
const char* const panel_labels[][5] = {
    {},
    {"Label2", "LCDLabel1", "Label35", "Label36", "LCDLabel48"},
    {"Label4", "LCDLabel3", "Label41", "Label42", "LCDLabel49"},
    {"Label6", "LCDLabel5", "Label47", "Label48", "LCDLabel50"},
    {"Label8", "LCDLabel7", "Label53", "Label54", "LCDLabel51"},
};

// Works the menu on the real form: a test brings the race to a situation with drive_to, makes
// crossings by key, right-clicks a label and triggers the menu's actions. Records are read through
// racer(k), while the labels are filled by workers, so label texts are awaited with shows()
// instead of being compared at once.
class RacerMenuTest : public ScoreboardTest {
  protected:
    RacerMenu& menu() { return *form->racer_menu; }
    bool menu_open() { return menu().menu()->isVisible(); }
    // Triggering an action from code does not close a menu, so tests hide it themselves, and the
    // next menu_open() then speaks of the next click alone.
    void close_menu() {
        menu().menu()->hide();
        pump_for(10);
    }

    // A right-click through the board's window, as the window system delivers it.
    void right_click(const char* label_name) {
        QLabel* target = label(label_name);
        ASSERT_NE(target, nullptr);
        // The click goes to the window at the label's centre, not to the label itself, so Qt's own
        // search for the widget under the pointer is part of what is tested.
        const QPoint at = target->mapTo(form.get(), target->rect().center());
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, at);
        pump_for(10);
    }

    // A crossing of racer k at `ms` after the start, through its key, waited
    // for until the lap worker has counted it.
    void cross(int k, int32_t ms) {
        // The count is taken before the key press, and the clock is set before it too, so that the
        // crossing carries the wanted time. A press that is not counted as a lap fails here, so
        // this suits only crossings the race accepts. The fatal check leaves this helper, not the
        // calling test.
        const int laps = racer(k).laps;
        clock.set(form->race.race_start_ms.load() + ms);
        press_f_key(k);
        ASSERT_TRUE(pump_until([&] { return racer(k).laps == laps + 1 && !racer(k).pending; }))
            << "racer " << k << " at " << ms;
    }

    // Waits until the workers have shown the records; true once `done` holds.
    bool shows(const std::function<bool()>& done) {
        // Only racers 1 and 2 are checked for pending work; a test that looks at racer 3 needs a
        // wait of its own, as the function-key test has.
        return pump_until([&] { return done() && !racer(1).pending && !racer(2).pending; });
    }

    // Hidden actions are left out, so the result is what the operator sees, in menu order.
    std::vector<QString> item_texts(QMenu* m) {
        std::vector<QString> texts;
        for (QAction* a : m->actions()) {
            if (a->isVisible()) texts.push_back(a->text());
        }
        return texts;
    }
};

struct OpeningRow {
    Situation situation;
    bool opens;
};

// RacerMenuTest already brings the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring that base in a second time.
class MenuOpening : public RacerMenuTest, public ::testing::WithParamInterface<OpeningRow> {};

TEST_P(MenuOpening, OnlyWhileARaceRunsIsStoppedOrFinished) {
    drive_to(GetParam().situation);
    right_click("LCDLabel1");
    EXPECT_EQ(menu_open(), GetParam().opens);
    close_menu();
}

// Finished still allows corrections, confirmed no longer does: confirming the result is the step
// that ends them.
INSTANTIATE_TEST_SUITE_P(Situations, MenuOpening,
                         ::testing::Values(OpeningRow{Situation::idle, false},
                                           OpeningRow{Situation::armed, false},
                                           OpeningRow{Situation::running, true},
                                           OpeningRow{Situation::stopped, true},
                                           OpeningRow{Situation::finished, true},
                                           OpeningRow{Situation::confirmed, false},
                                           OpeningRow{Situation::cancelled, false}),
                         [](const ::testing::TestParamInfo<OpeningRow>& info) {
                             return std::string(situation_name(info.param.situation));
                         });

TEST_F(RacerMenuTest, EveryLabelOfAPanelOpensItsRacersMenu) {
    drive_to(Situation::running);  // three racers
    for (int k = 1; k <= 3; ++k) {
        for (const char* name : panel_labels[k]) {
            right_click(name);
            EXPECT_TRUE(menu_open()) << name;
            // An open menu alone would not show whose it is; racer() must match the panel that was
            // clicked.
            EXPECT_EQ(menu().racer(), k) << name;
            close_menu();
        }
    }
}

TEST_F(RacerMenuTest, PanelAboveTheRacerCountOpensNothing) {
    drive_to(Situation::running);  // three racers
    for (const char* name : panel_labels[4]) {
        right_click(name);
        EXPECT_FALSE(menu_open()) << name;
    }
    // Nor does the board between the panels.
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, QPoint(150, 220));
    pump_for(10);
    EXPECT_FALSE(menu_open());
}

TEST_F(RacerMenuTest, ItemsInTheirOrderAndTheOtherRacersInTheSubmenu) {
    drive_to(Situation::running);
    right_click("LCDLabel3");  // racer 2 of 3
    EXPECT_EQ(item_texts(menu().menu()),
              (std::vector<QString>{QStringLiteral("Удалить последний круг"),
                                    QStringLiteral("Вернуть удалённый круг"),
                                    QStringLiteral("Передать последний круг гонщику")}));
    // The third item is the submenu's own entry, so the move is reached through it and not through
    // an action of its own.
    EXPECT_EQ(menu().menu()->actions()[2]->menu(), menu().move_menu);
    // The racer whose menu it is does not appear among the targets, nor does a racer 4, as three
    // take part.
    EXPECT_EQ(item_texts(menu().move_menu),
              (std::vector<QString>{QStringLiteral("Гонщик 1"), QStringLiteral("Гонщик 3")}));
    close_menu();
}

// Removing and moving need a lap to act on, restoring needs a removed one. The menu is opened anew
// before each group of checks, so the states are those found at opening.
TEST_F(RacerMenuTest, EnabledStatesFollowTheRecords) {
    drive_to(Situation::running);
    right_click("LCDLabel1");
    EXPECT_FALSE(menu().remove_action->isEnabled()) << "no lap yet";
    EXPECT_FALSE(menu().restore_action->isEnabled());
    EXPECT_FALSE(menu().move_menu->menuAction()->isEnabled());
    close_menu();

    cross(1, 10'000);
    right_click("LCDLabel1");
    EXPECT_TRUE(menu().remove_action->isEnabled());
    EXPECT_FALSE(menu().restore_action->isEnabled()) << "nothing removed yet";
    EXPECT_TRUE(menu().move_menu->menuAction()->isEnabled());
    // move_actions is indexed by the target's racer number, not by position in the submenu.
    EXPECT_TRUE(menu().move_actions[2]->isEnabled());
    EXPECT_TRUE(menu().move_actions[3]->isEnabled());
    menu().remove_action->trigger();
    close_menu();

    right_click("LCDLabel1");
    EXPECT_FALSE(menu().remove_action->isEnabled());
    EXPECT_TRUE(menu().restore_action->isEnabled());
    close_menu();

    // A crossing later than the removed one: nothing to put back any more.
    cross(1, 12'000);
    right_click("LCDLabel1");
    EXPECT_FALSE(menu().restore_action->isEnabled());
    close_menu();
}

// After the stop, the next crossing of a racer closes it. Racer 2 is closed at 20 s and so cannot
// take racer 1's crossing at 22 s, while racer 3 is still open and can.
TEST_F(RacerMenuTest, ClosedRacerIsNoTargetForALaterCrossing) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(2, 11'000);
    form->Button2->click();  // stop
    cross(2, 20'000);        // closes racer 2
    cross(1, 22'000);        // closes racer 1, later
    right_click("LCDLabel1");
    EXPECT_FALSE(menu().move_actions[2]->isEnabled()) << "racer 2 closed before 22 s";
    EXPECT_TRUE(menu().move_actions[3]->isEnabled());
    close_menu();
}

TEST_F(RacerMenuTest, BoardFollowsEachCorrection) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(2, 12'000);
    cross(1, 15'000);  // meant for racer 2
    // Racer 1's laps are now 10 s and 15 - 10 = 5 s, which makes it the fastest. Waiting for this
    // first makes sure that the later checks see changes caused by the corrections.
    ASSERT_TRUE(shows([this] { return text("LCDLabel2") == QStringLiteral("01"); }));

    right_click("LCDLabel1");
    menu().remove_action->trigger();
    close_menu();
    // With the crossing at 15 s gone, only the lap of 10 s is left, so both time labels fall back
    // to 10,00.
    EXPECT_TRUE(shows([this] {
        return text("LCDLabel1") == QStringLiteral("001") &&
               text("Label35") == QStringLiteral("10,00") &&
               text("Label36") == QStringLiteral("10,00");
    })) << "racer 1: "
        << text("LCDLabel1").toStdString() << " " << text("Label36").toStdString();

    right_click("LCDLabel1");
    menu().restore_action->trigger();
    close_menu();
    // The lap comes back with its old crossing time, 15 s, and so is again 5 s long; the time of
    // the restoring plays no part.
    EXPECT_TRUE(shows([this] {
        return text("LCDLabel1") == QStringLiteral("002") &&
               text("Label35") == QStringLiteral("05,00") &&
               text("Label36") == QStringLiteral("05,00") &&
               text("LCDLabel2") == QStringLiteral("01");
    }));

    right_click("LCDLabel1");
    menu().move_actions[2]->trigger();
    close_menu();
    // The crossing keeps its time but is measured against its new owner's last one: 15 - 12 = 3 s
    // for racer 2, where it was 5 s for racer 1. Racer 2 now has two laps to one, which gives it
    // first place as well as the fastest lap.
    EXPECT_TRUE(shows([this] {
        return text("LCDLabel1") == QStringLiteral("001") &&
               text("Label36") == QStringLiteral("10,00") &&
               text("LCDLabel3") == QStringLiteral("002") &&
               text("Label41") == QStringLiteral("03,00") &&
               text("Label42") == QStringLiteral("03,00") &&
               text("LCDLabel48") == QStringLiteral("02") &&  // places
               text("LCDLabel49") == QStringLiteral("01") &&
               text("LCDLabel2") == QStringLiteral("02");  // fastest racer
    }));
}

TEST_F(RacerMenuTest, RemovedClosingCrossingReopensTheRacerAfterTheFinish) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(2, 12'000);
    time_up();
    cross(1, hydro_race_ms + 2'000);  // its closing crossing, meant for racer 2
    ASSERT_TRUE(racer(1).closed);

    right_click("LCDLabel1");
    menu().move_actions[2]->trigger();
    close_menu();
    // Losing the closing crossing undoes the closing: the racer is open again and its finish time
    // goes back to 0, so it can still finish properly.
    EXPECT_FALSE(racer(1).closed);
    EXPECT_EQ(racer(1).finish_ms, 0);
    EXPECT_TRUE(racer(2).closed) << "the closing crossing closes the racer it is given to";
    // The finish time counts from the end of the race time, so a crossing 2 s past it gives 2'000
    // for whichever racer holds it.
    EXPECT_EQ(racer(2).finish_ms, 2'000);
    EXPECT_TRUE(shows([this] {
        return text("LCDLabel1") == QStringLiteral("001") &&
               text("Label36") == QStringLiteral("10,00") &&
               text("LCDLabel3") == QStringLiteral("002");
    }));

    cross(1, hydro_race_ms + 5'000);  // racer 1's own closing crossing
    EXPECT_TRUE(racer(1).closed);
    EXPECT_EQ(racer(1).finish_ms, 5'000);
    form->Button2->click();  // confirm
    const std::vector<QString> lines = protocol_lines();
    // Guards the fixed line numbers read below; a shorter protocol stops the test here instead of
    // being read past its end.
    ASSERT_GE(lines.size(), 16u);
    // The columns are racer, place, laps and finish time. Both racers have two laps, so the
    // earlier finish decides: 2 s puts racer 2 ahead of racer 1 with 5 s.
    EXPECT_EQ(lines[11], QStringLiteral(" 01     02      2      05,00"));
    EXPECT_EQ(lines[13], QStringLiteral(" 02     01      2      02,00"));
}

TEST_F(RacerMenuTest, DrivenByKeysWhileFunctionKeysGoOnCounting) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 13'000);
    right_click("LCDLabel1");
    ASSERT_TRUE(menu_open());
    // The keys are sent to the popup's own window, not the board's, as it is the open menu that
    // receives them. The window handle exists only once the menu has been shown.
    QWindow* popup = menu().menu()->windowHandle();
    ASSERT_NE(popup, nullptr);

    clock.set(form->race.race_start_ms.load() + 14'000);
    QTest::keyClick(popup, Qt::Key_F3);
    // The press reaches the popup and still counts a lap for racer 3, so timing goes on while the
    // operator is choosing.
    EXPECT_TRUE(pump_until([this] { return racer(3).laps == 1; })) << "F3 while the menu is open";
    EXPECT_TRUE(menu_open()) << "an F-key does not close the menu";

    // Nothing is highlighted when the menu opens; Down goes to the first item and Return carries
    // it out, which also closes the menu.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    pump_for(10);
    EXPECT_FALSE(menu_open());
    EXPECT_EQ(racer(1).laps, 1) << "the first item removes the last lap";
    // The removed crossing is kept as a clock time, not as time after the start, so the start has
    // to be added to the 13 s.
    EXPECT_EQ(racer(1).removed.pass_ms, form->race.race_start_ms.load() + 13'000);
}

// The correction belongs to the lap that was last when the menu opened. A crossing at 13 s arrives
// before the choice, so the removal is refused with a message instead of taking off the newer lap,
// and both laps stay.
TEST_F(RacerMenuTest, CrossingWhileTheMenuIsOpenIsNotTheOneRemoved) {
    drive_to(Situation::running);
    cross(1, 10'000);
    right_click("LCDLabel1");
    cross(1, 13'000);
    menu().remove_action->trigger();
    close_menu();
    EXPECT_EQ(racer(1).laps, 2) << "the menu was opened for the lap at 10 s";
    ASSERT_EQ(messages.size(), 1u) << "the operator is told nothing was done";
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Исправление не выполнено")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("гонщик 1 пересёк линию")))
        << messages[0].toStdString();
}

// A refusal for another reason than a crossing of the racer itself says that reason, not that
// the racer crossed.
TEST_F(RacerMenuTest, MoveToARacerWhoReachedItsLastLapMeanwhileSaysSo) {
    drive_to(Situation::running);  // shortest lap 2 s
    // Laps of exactly 2 s are just long enough to count, so racer 2 has 119 laps at 238 s, one
    // below the limit of 120.
    for (int lap = 1; lap <= 119; ++lap) cross(2, lap * 2'000);
    cross(1, 239'000);
    right_click("LCDLabel1");
    ASSERT_TRUE(menu().move_actions[2]->isEnabled()) << "racer 2 has 119 laps";
    cross(2, 240'000);  // its 120th
    // The item was enabled at opening and stays so; the limit is checked again when the action
    // runs, and by then racer 2 has reached it.
    menu().move_actions[2]->trigger();
    close_menu();
    EXPECT_EQ(racer(1).laps, 1);
    EXPECT_EQ(racer(2).laps, 120);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              QStringLiteral("Исправление гонщика 1 не выполнено: у гонщика 2 уже 120 кругов."));
}

// The menu's corrections go the board's one way: the question before a lap
// shorter than the race's shortest, and the followers told of both racers.
TEST_F(RacerMenuTest, MoveThatMakesAShortLapAsksFirstAndTellsTheFollowers) {
    std::vector<board::RaceEvent> told;
    form->race_events.subscribe([&told](const board::RaceEvent& e) {
        // Only corrections are kept, so other kinds of event cannot upset the counts below.
        if (e.kind == board::RaceEventKind::corrected) told.push_back(e);
    });
    drive_to(Situation::running);  // shortest lap 2 s
    cross(2, 12'000);
    cross(1, 13'000);  // meant for racer 2: a lap of 1 s there

    // This is the answer the fixture gives to the next question: no here, yes in the second half.
    overwrite_answer = false;
    right_click("LCDLabel1");
    menu().move_actions[2]->trigger();
    close_menu();
    ASSERT_EQ(questions.size(), 1u) << "asked before the move";
    EXPECT_EQ(
        questions[0],
        QStringLiteral("Круг 2 гонщика 2 станет 1 с — короче минимального (2 с). Выполнить?"));
    EXPECT_EQ(racer(1).laps, 1) << "answered no: nothing moved";
    EXPECT_EQ(racer(2).laps, 1);
    // A refusal by the operator is not an error: no event goes out and no message is shown.
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(messages.empty());

    overwrite_answer = true;
    right_click("LCDLabel1");
    menu().move_actions[2]->trigger();
    close_menu();
    // The earlier no is not remembered; the same move asks again, making two questions in all.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(racer(1).laps, 0);
    EXPECT_EQ(racer(2).laps, 2);
    // A move sends two events, first for the racer who loses the lap, then for the one who gains
    // it.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].racer, 1);
    EXPECT_EQ(told[1].racer, 2);
    EXPECT_TRUE(shows([this] { return text("LCDLabel3") == QStringLiteral("002"); }));
}

TEST_F(RacerMenuTest, RemoveAndRestoreAskNothingAndTellTheirRacer) {
    std::vector<int32_t> told;
    form->race_events.subscribe([&told](const board::RaceEvent& e) {
        if (e.kind == board::RaceEventKind::corrected) told.push_back(e.racer);
    });
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(1, 13'000);
    right_click("LCDLabel1");
    menu().remove_action->trigger();
    close_menu();
    right_click("LCDLabel1");
    menu().restore_action->trigger();
    close_menu();
    // One event for the removal and one for the restoring, both for racer 1, since no other
    // racer's laps change.
    EXPECT_EQ(told, (std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(racer(1).laps, 2);
}

TEST_F(RacerMenuTest, ProtocolHoldsTheCorrectedLaps) {
    drive_to(Situation::running);
    cross(1, 10'000);
    cross(2, 12'000);
    cross(1, 15'000);  // meant for racer 2
    cross(1, 20'000);  // a double press
    right_click("LCDLabel1");
    menu().remove_action->trigger();
    close_menu();
    // The menu has to be opened again: after the removal of the crossing at 20 s the last lap is
    // the one at 15 s, and a correction applies to the lap the menu was opened for.
    right_click("LCDLabel1");
    menu().move_actions[2]->trigger();
    close_menu();
    time_up();
    form->Button2->click();  // confirm

    const std::vector<QString> lines = protocol_lines();
    ASSERT_GE(lines.size(), 16u);
    // Neither racer crossed after the time ran out, so both finish times stay 00,00 and racer 2
    // leads by two laps to one.
    EXPECT_EQ(lines[11], QStringLiteral(" 01     02      1      00,00"));
    EXPECT_EQ(lines[13], QStringLiteral(" 02     01      2      00,00"));
    // Each racer's first grid row, the rest of it blank.
    std::vector<QString> grid_rows;
    // Each row is cut at its first pair of blank cells' borders, so "|12,00|03,00|     |" leaves
    // "|12,00|03,00". Racer 3 has no laps, its row begins with a blank cell, and nothing is left
    // of it: that is the empty third entry.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('|')))
            grid_rows.push_back(line.section(QStringLiteral("|     |"), 0, 0));
    }
    EXPECT_EQ(grid_rows, (std::vector<QString>{QStringLiteral("|10,00"),
                                               QStringLiteral("|12,00|03,00"), QString()}));
}

}  // namespace
}  // namespace scoreboard_test
