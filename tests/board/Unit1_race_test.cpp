// Race control on the scoreboard: what the buttons read and allow in each
// situation, every transition, and the races that must come out exact.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>
#include <thread>

#include "engine/crossing_input.h"
#include "protocol/protocol_file.h"
#include "tests/board/scoreboard_fixture.h"
#include "tests/support/small_disk.h"

namespace scoreboard_test {
namespace {

using engine::Button2Action;
using engine::Button3Action;
using engine::RaceState;

// Drives the scoreboard through its race situations with button clicks, dialogs, key presses and a
// clock the tests set, then compares state, captions, enabled buttons, labels and the written
// protocol with what must come out. Rows in tables feed the parameterised tests: drive_to reaches
// the starting situation, a snapshot records the board, one event runs, and expect_situation or a
// second snapshot judges the result. Crossings are counted by a lap worker that hands its display
// work to the UI thread, so label texts are awaited with pump_until, while values set inside a
// click are checked at once. The clock has to be moved before a crossing is registered, because
// the crossing takes its time from it.
enum class FinishLabel { hidden, shown, as_before };

// One row of what the board must show in a situation. The enabled field is a set of digits, so
// "23" demands Button2 and Button3 live and Button4, Button6 and Button8 disabled. Only the armed
// row has no state and as_before for the finish label, because arming changes neither of them.
struct ExpectedButtons {
    Situation situation;
    std::optional<RaceState> state;  // none: the state it had before
    const char* button2;
    Button2Action button2_action;
    const char* button3;
    Button3Action button3_action;
    const char* button8;
    std::string enabled;  // of the buttons 2, 3, 4, 6, 8; Button7 always
    FinishLabel finish;
};

// clang-format off
const ExpectedButtons situation_rows[] = {
    {Situation::idle,      RaceState::race_aborted,            "Старт",       Button2Action::start_new_race,      "",         Button3Action::do_nothing,  "",       "234",  FinishLabel::hidden},
    {Situation::armed,     std::nullopt,                       "Старт",       Button2Action::start_new_race,      "",         Button3Action::do_nothing,  "СТАРТ!", "8",    FinishLabel::as_before},
    {Situation::running,   RaceState::race_started,            "СТОП",        Button2Action::stop_race,           "",         Button3Action::do_nothing,  "",       "23",   FinishLabel::hidden},
    {Situation::stopped,   RaceState::race_stopped,            "Рестарт",     Button2Action::restart_race,        "Отменить", Button3Action::cancel_race, "",       "23",   FinishLabel::hidden},
    {Situation::finished,  RaceState::race_finished,           "Подтвердить", Button2Action::confirm_race_finish, "",         Button3Action::do_nothing,  "",       "23",   FinishLabel::shown},
    {Situation::confirmed, RaceState::race_finished_confirmed, "Старт",       Button2Action::start_new_race,      "",         Button3Action::do_nothing,  "",       "2346", FinishLabel::shown},
    {Situation::cancelled, RaceState::preparation_aborted,     "Старт",       Button2Action::start_new_race,      "",         Button3Action::do_nothing,  "",       "234",  FinishLabel::hidden},
};
// clang-format on

const ExpectedButtons& expected(Situation situation) {
    // The rows have static storage, so the returned reference stays valid after the call. A
    // situation without a row throws, which fails the test instead of comparing with a wrong row.
    for (const ExpectedButtons& row : situation_rows) {
        if (row.situation == situation) return row;
    }
    throw std::logic_error("no such situation");
}

class SituationTest : public ScoreboardTest {
  protected:
    // Checks the whole board against one row. The two "before" arguments matter only for a row
    // that leaves the state or the finish label as it was; the other rows ignore them.
    void expect_situation(const ExpectedButtons& row, RaceState state_before,
                          bool finish_shown_before) {
        SCOPED_TRACE(situation_name(row.situation));
        // Arming after a confirmed race must therefore still read race_finished_confirmed, and
        // arming from idle still race_aborted, until Button8 starts the race.
        EXPECT_EQ(form->race.race_state.load(), row.state.value_or(state_before));
        EXPECT_EQ(form->Button2->text(), QString::fromUtf8(row.button2));
        EXPECT_EQ(form->race.button2_action.load(), row.button2_action);
        EXPECT_EQ(form->Button3->text(), QString::fromUtf8(row.button3));
        EXPECT_EQ(form->race.button3_action.load(), row.button3_action);
        EXPECT_EQ(form->Button8->text(), QString::fromUtf8(row.button8));
        const std::pair<char, QPushButton*> buttons[] = {{'2', form->Button2},
                                                         {'3', form->Button3},
                                                         {'4', form->Button4},
                                                         {'6', form->Button6},
                                                         {'8', form->Button8}};
        for (const auto& [number, b] : buttons) {
            // The digit is looked up in the row's set and the result must equal the button's state
            // in both directions: with "2346" the 8 is not found, so Button8 has to be disabled,
            // not merely unchecked.
            EXPECT_EQ(b->isEnabled(), row.enabled.find(number) != std::string::npos)
                << b->objectName().toStdString();
        }
        EXPECT_TRUE(form->Button7->isEnabled());
        EXPECT_EQ(form->Button4->text(), QStringLiteral("Выход"));
        EXPECT_EQ(form->Button6->text(), QStringLiteral("Протокол"));
        EXPECT_EQ(form->Button7->text(), QStringLiteral("?"));
        QLabel* finish = label("Label3");
        switch (row.finish) {
            case FinishLabel::hidden:
                // In a running race it goes at the first clock update.
                EXPECT_TRUE(pump_until([finish] { return finish->isHidden(); }));
                break;
            case FinishLabel::shown:
                EXPECT_FALSE(finish->isHidden());
                break;
            case FinishLabel::as_before:
                // The label may be shown or hidden here, depending on the race before: shown when
                // arming follows a confirmed race, hidden when it follows idle.
                EXPECT_EQ(!finish->isHidden(), finish_shown_before);
                break;
        }
    }
};

// Runs once for each situation, reached through drive_to and not through a particular transition.
class EverySituation : public SituationTest, public ::testing::WithParamInterface<Situation> {};

TEST_P(EverySituation, ButtonsMatchTheSituationAndCloseIsRefusedTwice) {
    drive_to(GetParam());
    // The last two arguments are what the board has before arming from idle; they are compared
    // only when the parameter is armed.
    expect_situation(expected(GetParam()), RaceState::race_aborted, false);

    // Updates still queued by the workers are served before the snapshot, so that a difference
    // found later can be blamed on the close attempts.
    pump_for(30);
    const BoardSnapshot before = snapshot();
    // The second attempt shows that the first refusal left nothing behind that would let the next
    // close through.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_FALSE(form->close()) << "attempt " << attempt;
        EXPECT_TRUE(form->isVisible()) << "attempt " << attempt;
    }
    pump_for(30);
    // A refused close must also have no side effect, such as stopping a running race or changing a
    // button.
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Situations, EverySituation,
                         ::testing::Values(Situation::idle, Situation::armed, Situation::running,
                                           Situation::stopped, Situation::finished,
                                           Situation::confirmed, Situation::cancelled),
                         [](const auto& info) { return situation_name(info.param); });

// What can happen to the board in a transition: two answers to the parameters dialog, three button
// clicks, and the race time running out, which comes from the clock and not from a control.
enum class Event { accept_dialog, cancel_dialog, click2, click3, click8, time_up };

// One edge of the race's state diagram. A row without a target demands that the complete snapshot
// stays equal, which is stricter than staying in the same situation.
struct TransitionRow {
    const char* name;
    Situation from;
    Event event;
    std::optional<Situation> to;  // none: nothing changes
    friend void PrintTo(const TransitionRow& row, std::ostream* out) { *out << row.name; }
};

// clang-format off
const TransitionRow transition_rows[] = {
    {"idle_arms",                 Situation::idle,      Event::accept_dialog, Situation::armed},
    {"cancelled_arms",            Situation::cancelled, Event::accept_dialog, Situation::armed},
    {"confirmed_arms",            Situation::confirmed, Event::accept_dialog, Situation::armed},
    {"idle_dialog_cancelled",     Situation::idle,      Event::cancel_dialog, std::nullopt},
    {"cancelled_dialog_cancelled", Situation::cancelled, Event::cancel_dialog, std::nullopt},
    {"confirmed_dialog_cancelled", Situation::confirmed, Event::cancel_dialog, std::nullopt},
    {"armed_starts",              Situation::armed,     Event::click8,        Situation::running},
    {"running_stops",             Situation::running,   Event::click2,        Situation::stopped},
    {"running_time_up",           Situation::running,   Event::time_up,       Situation::finished},
    {"stopped_restarts",          Situation::stopped,   Event::click2,        Situation::running},
    {"stopped_cancels",           Situation::stopped,   Event::click3,        Situation::cancelled},
    {"finished_confirms",         Situation::finished,  Event::click2,        Situation::confirmed},
    {"idle_blank_button3",        Situation::idle,      Event::click3,        std::nullopt},
    {"running_blank_button3",     Situation::running,   Event::click3,        std::nullopt},
    {"finished_blank_button3",    Situation::finished,  Event::click3,        std::nullopt},
    {"confirmed_blank_button3",   Situation::confirmed, Event::click3,        std::nullopt},
    {"cancelled_blank_button3",   Situation::cancelled, Event::click3,        std::nullopt},
    {"armed_button2_disabled",    Situation::armed,     Event::click2,        std::nullopt},
    {"armed_button3_disabled",    Situation::armed,     Event::click3,        std::nullopt},
    {"idle_button8_disabled",     Situation::idle,      Event::click8,        std::nullopt},
    {"stopped_not_finished_by_time", Situation::stopped, Event::time_up,      std::nullopt},
};
// clang-format on

class EveryTransition : public SituationTest, public ::testing::WithParamInterface<TransitionRow> {
  protected:
    // Performs one event through the same controls an operator uses, apart from time_up, which
    // moves the clock.
    void run(Event event) {
        switch (event) {
            case Event::accept_dialog:
                arm();
                break;
            case Event::cancel_dialog:
                arm_and_cancel_dialog();
                break;
            case Event::click2:
                // Qt's click() does nothing on a disabled button, so the rows for disabled buttons
                // go through the same call and must leave the board unchanged.
                form->Button2->click();
                break;
            case Event::click3:
                form->Button3->click();
                break;
            case Event::click8:
                form->Button8->click();
                break;
            case Event::time_up:
                // The clock lands exactly on the end of the race, start plus length, so the
                // running row also checks that boundary. For the stopped row the same moment
                // passes without finishing the race.
                clock.set(form->race.race_start_ms.load() + hydro_race_ms);
                break;
        }
    }
};

TEST_P(EveryTransition, LeadsToItsSituation) {
    const TransitionRow& row = GetParam();
    drive_to(row.from);
    // Lets the situation come to rest, so the snapshot holds no half-delivered display update.
    pump_for(30);
    const BoardSnapshot before = snapshot();
    // Read before the event, because the armed row compares the label with how it stood earlier.
    const bool finish_shown = !label("Label3")->isHidden();

    run(row.event);

    if (!row.to) {
        // The wait gives the workers time to make a wrong late change; comparing at once would
        // miss one that arrives through the event loop.
        pump_for(100);
        EXPECT_EQ(snapshot(), before);
        return;
    }
    // Running out of time is noticed in the background, so the state has to be awaited. The other
    // events have set the state by the time their call returns.
    if (row.event == Event::time_up) {
        ASSERT_TRUE(pump_until(
            [this] { return form->race.race_state.load() == RaceState::race_finished; }));
    }
    // For confirmed_arms this passes race_finished_confirmed and a shown finish label, for
    // idle_arms race_aborted and a hidden one; the same armed row then fits both.
    expect_situation(expected(*row.to), before.state, finish_shown);
}

INSTANTIATE_TEST_SUITE_P(Transitions, EveryTransition, ::testing::ValuesIn(transition_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreboardTest, DismissedDialogAfterAConfirmedRaceKeepsItsResults) {
    drive_to(Situation::running);
    clock.advance(4000);
    engine::register_pass(form->race, 2);
    // The lap has to be on the board before the clock jumps to the end, so the results to be kept
    // are known: one lap of 4000 ms, shown as "04,00".
    ASSERT_TRUE(pump_until([this] { return text("LCDLabel3") == QStringLiteral("001"); }));
    time_up();
    form->Button2->click();
    // The place is delivered after the click returns; without this wait the dialog could open over
    // results that are still changing.
    ASSERT_TRUE(pump_until([this] { return text("LCDLabel49") == QStringLiteral("01"); }));
    pump_for(50);

    arm_and_cancel_dialog();

    EXPECT_TRUE(form->Button6->isEnabled());
    EXPECT_EQ(text("LCDLabel3"), QStringLiteral("001"));
    EXPECT_EQ(text("Label41"), QStringLiteral("04,00"));
    // Three is the number of racers the confirmed race was run with.
    EXPECT_EQ(form->race.racer_count.load(), 3) << "a cancelled dialog keeps the settings";
}

// A dialog closed as accepted with a list that has no selection, past the
// dialog's own guard: the start command leaves everything as a cancel would,
// and nothing is thrown through the event loop.
TEST_F(ScoreboardTest, AcceptedSelectionWithoutARowArmsNothing) {
    drive_to(Situation::confirmed);
    // The workers show the confirmed results after the command has returned.
    ASSERT_TRUE(pump_until([this] { return text("LCDLabel48") == QStringLiteral("01"); }));
    pump_for(50);
    const BoardSnapshot before = snapshot();
    // The click on Button2 below blocks inside the dialog's own event loop, so the tampering is
    // queued first and runs once that loop starts.
    QTimer::singleShot(0, form6.get(), [this] {
        // Index -1 is Qt's "nothing selected". Setting the flag and calling accept() directly
        // skips the dialog's button and whatever that button would check.
        form6->ComboBox4->setCurrentIndex(-1);
        form6->params_accepted = true;
        form6->accept();
    });
    // An exception must be handled inside the command itself, because Qt does not support
    // exceptions passing through its event loop.
    EXPECT_NO_THROW(form->Button2->click());
    EXPECT_FALSE(form6->isVisible());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_finished_confirmed);
}

TEST_F(ScoreboardTest, ArmingClearsTheBoardAndTheFinishLabelStaysUntilTheNextClockUpdate) {
    drive_to(Situation::running);
    clock.advance(4000);
    engine::register_pass(form->race, 1);
    ASSERT_TRUE(pump_until([this] { return text("LCDLabel1") == QStringLiteral("001"); }));
    time_up();
    form->Button2->click();
    // The lower time turns to the closing time on confirmation. Nobody crossed after the time ran
    // out, so it goes back to zero, which shows the confirmed results have arrived.
    ASSERT_TRUE(pump_until([this] { return text("Label36") == QStringLiteral("00,00"); }));

    arm();
    // These texts are read without pumping, so the clearing has to happen within the arming itself
    // and not in a later worker update.
    EXPECT_EQ(text("LCDLabel1"), QStringLiteral("000"));
    EXPECT_EQ(text("Label35"), QStringLiteral("00,00"));
    EXPECT_EQ(text("LCDLabel48"), QStringLiteral("00"));
    EXPECT_EQ(text("LCDLabel2"), QStringLiteral("00"));
    EXPECT_EQ(text("LCDLabel31"), QStringLiteral("00"));
    EXPECT_EQ(text("LCDLabel32"), QStringLiteral("00"));
    // Without a running race no clock update should come, and the wait would reveal one by hiding
    // the finish label.
    pump_for(100);
    EXPECT_FALSE(label("Label3")->isHidden()) << "no clock update has come yet";
    EXPECT_FALSE(form->Button6->isEnabled());

    // Starting the race brings the first clock update, and that update hides the label.
    form->Button8->click();
    EXPECT_TRUE(pump_until([this] { return label("Label3")->isHidden(); }));
}

// The two ways out of a stopped race. Both wipe the results; they differ in the state reached and
// in whether the racers are open again.
struct ClearingRow {
    const char* name;
    bool restart;  // Button2 "Рестарт"; otherwise Button3 "Отменить"
    RaceState state;
    friend void PrintTo(const ClearingRow& row, std::ostream* out) { *out << row.name; }
};

class AfterAStop : public ScoreboardTest, public ::testing::WithParamInterface<ClearingRow> {};

TEST_P(AfterAStop, ClearsEverythingAndKeepsTheArmingDate) {
    const ClearingRow& row = GetParam();
    drive_to(Situation::running);
    // A copy, not a reference, so that it still holds the arming date if the command overwrites
    // the settings.
    const platform::LocalDateTime armed_at = form->race.settings.event_datetime;
    const int32_t first_start = form->race.race_start_ms.load();
    // Two racers cross at 3000 ms and the clock goes on to 5000 ms, which is why the seconds must
    // read "05" before the stop.
    clock.advance(3000);
    engine::register_pass(form->race, 1);
    engine::register_pass(form->race, 2);
    clock.advance(2000);
    // Waiting until laps, clock, place and fastest racer all show something proves there is
    // something to clear; otherwise the zeros checked later could be the initial ones.
    ASSERT_TRUE(pump_until([this] {
        return text("LCDLabel1") == QStringLiteral("001") &&
               text("LCDLabel3") == QStringLiteral("001") &&
               text("LCDLabel32") == QStringLiteral("05") &&
               text("LCDLabel48") == QStringLiteral("01") &&
               text("LCDLabel2") == QStringLiteral("01");
    }));
    form->Button2->click();  // stop
    // Seven seconds pass while the race is stopped. They make the moment of the restart differ
    // from the moment of the stop.
    clock.advance(7000);
    (row.restart ? form->Button2 : form->Button3)->click();

    EXPECT_EQ(form->race.race_state.load(), row.state);
    for (int k = 1; k <= 15; ++k) {
        const engine::TRacer r = racer(k);
        EXPECT_EQ(r.laps, 0) << k;
        EXPECT_EQ(r.best_lap_ms, 0) << k;
        EXPECT_EQ(r.pass_ms[1], 0) << k;
        // After a restart racers 1 to 3 are open and 4 to 15 closed; after a cancel all fifteen
        // are closed.
        EXPECT_EQ(r.closed, !row.restart || k > 3) << k;
    }
    for (const char* name : {"LCDLabel1", "LCDLabel3"}) EXPECT_EQ(text(name), "000");
    for (const char* name : {"Label35", "Label36", "Label41", "Label42"}) {
        EXPECT_EQ(text(name), "00,00");
    }
    for (const char* name : {"LCDLabel48", "LCDLabel49", "LCDLabel2", "LCDLabel31", "LCDLabel32"}) {
        EXPECT_EQ(text(name), "00");
    }
    const platform::LocalDateTime& now_armed = form->race.settings.event_datetime;
    // std::tie compares field by field from year to second, so a restarted race keeps the date
    // under which it was armed.
    EXPECT_EQ(std::tie(now_armed.year, now_armed.month, now_armed.day, now_armed.hour,
                       now_armed.minute, now_armed.second),
              std::tie(armed_at.year, armed_at.month, armed_at.day, armed_at.hour, armed_at.minute,
                       armed_at.second));
    // The remaining checks concern a new start, which a cancelled race does not have.
    if (!row.restart) return;

    // 3000 + 2000 before the stop and 7000 after it make 12000: the new start is the moment of the
    // restart click, with the stopped time not carried over.
    EXPECT_EQ(form->race.race_start_ms.load(), first_start + 12000);
    // The previous crossing must move to the new start too, not stay at the one made 3000 ms into
    // the stopped race.
    EXPECT_EQ(racer(1).prev_pass_ms, first_start + 12000);
    // One second after the restart the clock must read 00:01; counted from the first start it
    // would read 00:13.
    clock.advance(1000);
    EXPECT_TRUE(pump_until([this] {
        return text("LCDLabel31") == QStringLiteral("00") &&
               text("LCDLabel32") == QStringLiteral("01");
    })) << "the clock counts from the new start";
}

INSTANTIATE_TEST_SUITE_P(Commands, AfterAStop,
                         ::testing::Values(ClearingRow{"restart", true, RaceState::race_started},
                                           ClearingRow{"cancel", false,
                                                       RaceState::preparation_aborted}),
                         [](const auto& info) { return std::string(info.param.name); });

// A smaller race must not take in racers left over from a larger one, neither in their data nor on
// their panels.
TEST_F(ScoreboardTest, RaceOfFiveAfterARaceOfTwelve) {
    Parameters twelve;
    // The count list runs downwards from twelve: index 0 gives 12 racers, and index 7 below gives
    // 12 - 7 = 5.
    twelve.count_index = 0;
    drive_to(Situation::running, twelve);
    clock.advance(3000);
    // Racer 12 gets a lap in the first race, so panel 12 has a value that the second race has to
    // clear and keep clear.
    press_f_key(12);
    ASSERT_TRUE(pump_until([this] { return text("LCDLabel23") == QStringLiteral("001"); }));
    time_up();
    form->Button2->click();
    ASSERT_EQ(form->race.race_state.load(), RaceState::race_finished_confirmed);

    Parameters five;
    five.count_index = 7;
    arm(five);
    ASSERT_EQ(form->race.racer_count.load(), 5);
    form->Button8->click();
    clock.advance(3000);
    // Key 5 belongs to the last racer taking part; keys 6 to 12 belong to closed racers and must
    // register nothing.
    for (int k = 5; k <= 12; ++k) press_f_key(k);

    for (int k = 6; k <= 12; ++k) {
        const engine::TRacer r = racer(k);
        EXPECT_TRUE(r.closed) << k;
        EXPECT_EQ(r.last_pass_ms, 0) << k;
        // A pending crossing would be counted later by the lap worker, so a zero time alone would
        // not be enough.
        EXPECT_FALSE(r.pending) << k;
    }
    // Racer 5's lap proves that the keys and the worker are working, so the zeros on the other
    // panels mean the crossings were refused.
    ASSERT_TRUE(pump_until([this] { return text("LCDLabel9") == QStringLiteral("001"); }));
    pump_for(50);
    for (const char* name : {"LCDLabel11", "LCDLabel13", "LCDLabel15", "LCDLabel17", "LCDLabel19",
                             "LCDLabel21", "LCDLabel23"}) {
        EXPECT_EQ(text(name), QStringLiteral("000")) << name;
    }
}

TEST_F(ScoreboardTest, RaceOfSevenAfterARaceOfEightShowsNoPlaceOnPanelEight) {
    Parameters eight;
    // By the same descending list, index 4 is a race of eight and index 5 below a race of seven.
    eight.count_index = 4;
    drive_to(Situation::running, eight);
    clock.advance(3000);
    press_f_key(8);
    QLabel* place8 = form->panels[8].place;
    // Racer 8 must hold a real place first, so that a stale place would be visible in the smaller
    // race.
    ASSERT_TRUE(pump_until([place8] { return place8->text() == QStringLiteral("01"); }));
    time_up();
    form->Button2->click();
    ASSERT_EQ(form->race.race_state.load(), RaceState::race_finished_confirmed);
    ASSERT_EQ(place8->text(), QStringLiteral("01"));

    Parameters seven;
    seven.count_index = 5;
    arm(seven);
    ASSERT_EQ(form->race.racer_count.load(), 7);
    pump_for(50);  // the confirmed race's last places are its own
    std::vector<QString> shown8;
    std::vector<QString> shown2;
    // Records panels 8 and 2 at each places_shown event. Looking just at the end would miss a
    // place that appeared on panel 8 for a moment and was then overwritten.
    form->race_events.subscribe([&](const board::RaceEvent& event) {
        if (event.kind != board::RaceEventKind::places_shown) return;
        shown8.push_back(place8->text());
        shown2.push_back(form->panels[2].place->text());
    });
    form->Button8->click();
    clock.advance(3000);
    press_f_key(2);
    ASSERT_TRUE(
        pump_until([&] { return !shown2.empty() && shown2.back() == QStringLiteral("01"); }));
    // A second crossing makes the places be worked out again with racer 2 already leading, so more
    // than the first update is covered.
    clock.advance(3000);
    press_f_key(2);
    ASSERT_TRUE(pump_until([this] { return text("LCDLabel2") == QStringLiteral("02"); }));
    pump_for(50);
    // With no recorded event the loop below would pass without checking anything.
    ASSERT_FALSE(shown8.empty());
    for (const QString& place : shown8) EXPECT_EQ(place, QStringLiteral("00"));
    // Racers 1 and 7 have no lap and share the place after racer 2, so both read "02"; panel 7
    // also shows that the last racer taking part is still served.
    EXPECT_EQ(form->panels[1].place->text(), QStringLiteral("02"));
    EXPECT_EQ(form->panels[7].place->text(), QStringLiteral("02"));
}

TEST_F(ScoreboardTest, ConfirmationCountsACrossingTheLapWorkerHasNotReached) {
    drive_to(Situation::running);
    const int32_t start = form->race.race_start_ms.load();
    // Both racers complete a first lap before the time runs out, so the order at the end rests on
    // their closing crossings.
    clock.advance(10000);
    engine::register_pass(form->race, 1);
    engine::register_pass(form->race, 2);
    ASSERT_TRUE(pump_until([this] {
        return text("LCDLabel1") == QStringLiteral("001") &&
               text("LCDLabel3") == QStringLiteral("001");
    }));
    time_up();

    // Racer 1's closing crossing: the lap worker counts it and then waits for
    // the UI thread, which this test keeps busy, so racer 2's crossing stays
    // uncounted until the confirmation.
    clock.set(start + hydro_race_ms + 2000);
    engine::register_pass(form->race, 1);
    // The wait sleeps and does not pump events: serving the UI thread would release the worker,
    // which would go on to racer 2. The limit is 5000 steps of at least 1 ms.
    for (int i = 0; i < 5000 && racer(1).laps != 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(racer(1).laps, 2);
    clock.set(start + hydro_race_ms + 3500);
    engine::register_pass(form->race, 2);
    // Confirms that the crossing is still waiting; if the worker had already counted it, the click
    // below would prove nothing.
    ASSERT_EQ(racer(2).laps, 1) << "the lap worker ran ahead of the test";

    form->Button2->click();  // confirm

    // Checked straight after the click with no pumping, so the confirmation itself must have
    // counted the crossing.
    EXPECT_EQ(racer(2).laps, 2);
    // The finish time runs from the end of the race time: start + length + 3500 less start +
    // length is 3500 ms, printed as "03,50".
    EXPECT_EQ(racer(2).finish_ms, 3500);
    const std::vector<QString> lines = protocol_lines();
    ASSERT_GE(lines.size(), 19u);
    // Both racers have two laps, so the earlier closing crossing decides: 2000 ms puts racer 1
    // ahead of racer 2 with 3500 ms. Racer 3 follows with no lap.
    EXPECT_EQ(lines[11], QStringLiteral(" 01     01      2      02,00"));
    EXPECT_EQ(lines[13], QStringLiteral(" 02     02      2      03,50"));
    EXPECT_EQ(lines[15], QStringLiteral(" 03     03      0      00,00"));

    EXPECT_TRUE(pump_until([this] {
        return text("LCDLabel3") == QStringLiteral("002") &&
               text("Label42") == QStringLiteral("03,50") &&
               text("Label36") == QStringLiteral("02,00") &&
               text("LCDLabel48") == QStringLiteral("01") &&
               text("LCDLabel49") == QStringLiteral("02") &&
               text("LCDLabel50") == QStringLiteral("03");
    }));
    // The worker is released once events are served again. The pause lets it finish, and the
    // checks below show that it does not count a crossing twice: both counters stay at "002".
    pump_for(100);
    EXPECT_EQ(text("LCDLabel1"), QStringLiteral("002"));
    EXPECT_EQ(text("LCDLabel3"), QStringLiteral("002"));
    EXPECT_EQ(text("Label41"), QStringLiteral("10,00"));
    EXPECT_EQ(text("LCDLabel5"), QStringLiteral("000"));
    EXPECT_EQ(text("LCDLabel2"), QStringLiteral("01"));
    EXPECT_TRUE(form->Button6->isEnabled());
}

TEST_F(ScoreboardTest, FunctionKeysCountWhileTheParametersDialogIsOpen) {
    drive_to(Situation::running);
    clock.advance(3000);
    bool shown_while_open = false;
    // Queued before exec(), which blocks; the lambda then runs inside the dialog's event loop.
    QTimer::singleShot(0, form6.get(), [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), form6.get());
        // The key goes to the dialog and not to the board, as it would with the dialog holding the
        // focus.
        press_f_key(2, form6.get());
        shown_while_open =
            pump_until([this] { return text("LCDLabel3") == QStringLiteral("001"); });
        form6->Button2->click();
    });
    // The dialog is opened directly because during a race the board's Button2 stops the race.
    form6->exec();
    EXPECT_TRUE(shown_while_open) << "the lap worker's hand-off is served inside the dialog";
    EXPECT_EQ(racer(2).laps, 1);
}

TEST_F(ScoreboardTest, FunctionKeysCountWhileAMessageBoxIsOpen) {
    drive_to(Situation::running);
    clock.advance(3000);
    // With the responder taken away a real message box opens, whose own event loop is what this
    // test is about.
    platform::set_message_responder(nullptr);
    bool shown_while_open = false;
    bool box_seen = false;
    // A std::function, so that the lambda can queue itself again by name while the box has not
    // appeared yet.
    std::function<void()> answer = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            QTimer::singleShot(0, answer);
            return;
        }
        box_seen = true;
        press_f_key(3, box);
        shown_while_open =
            pump_until([this] { return text("LCDLabel5") == QStringLiteral("001"); });
        // Closing the box lets show_message return; until then the test stays inside that call.
        if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->accept();
    };
    QTimer::singleShot(0, answer);
    platform::show_message(QStringLiteral("test"));
    // The responder is put back at once so that later messages are answered by the test and do not
    // block it.
    platform::set_message_responder(&responder);
    EXPECT_TRUE(box_seen);
    EXPECT_TRUE(shown_while_open);
    EXPECT_EQ(racer(3).laps, 1);
}

// Before a race has been armed the racers are closed to the keys: neither a crossing time nor a
// pending mark may remain, for the twelve keyed racers or the three others.
TEST_F(ScoreboardTest, FunctionKeysRegisterNothingBeforeTheFirstRace) {
    clock.advance(60000);
    for (int k = 1; k <= 12; ++k) press_f_key(k);
    for (int k = 1; k <= 15; ++k) {
        EXPECT_EQ(racer(k).last_pass_ms, 0) << k;
        EXPECT_FALSE(racer(k).pending) << k;
    }
}

// A key typed with the focus on a given widget, and whether it must count as a crossing of racer
// 1.
struct TypedKeyRow {
    const char* name;
    const char* focus;  // a button's name, or empty for the board itself
    char key;
    bool counts;
    friend void PrintTo(const TypedKeyRow& row, std::ostream* out) { *out << row.name; }
};

class TypedKey : public ScoreboardTest, public ::testing::WithParamInterface<TypedKeyRow> {};

TEST_P(TypedKey, OneCountsOnlyWhenTheBoardItselfHasTheFocus) {
    const TypedKeyRow& row = GetParam();
    drive_to(Situation::running);
    clock.advance(3000);
    form->activateWindow();
    // Qt gives the focus to a widget only in an active window, so the focus check below depends on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Tests the first character: an empty name means the board itself, otherwise the named button.
    QWidget* target = *row.focus ? static_cast<QWidget*>(button(row.focus)) : form.get();
    target->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), target);

    // Sent to the window and not to a widget, so Qt routes it to the focus widget as it does for a
    // real key press.
    QTest::keyClick(form->windowHandle(), row.key);

    EXPECT_EQ(racer(1).last_pass_ms, row.counts ? clock.now() : 0);
    // The lap worker runs alongside, so a registered crossing may be still pending or already
    // counted as a lap; either one is proof.
    EXPECT_EQ(racer(1).pending || racer(1).laps == 1, row.counts);
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedKey,
                         ::testing::Values(TypedKeyRow{"one_on_board", "", '1', true},
                                           TypedKeyRow{"two_on_board", "", '2', false},
                                           TypedKeyRow{"one_on_stop_button", "Button2", '1', false},
                                           TypedKeyRow{"one_on_about_button", "Button7", '1',
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

// How writing the protocol can go at confirmation: at once, beside an earlier file, failing at
// creation, failing at the close, or succeeding on a second try.
enum class ProtocolOutcome { written, kept_earlier, create_failed, close_failed, retried };

struct ProtocolRow {
    const char* name;
    ProtocolOutcome outcome;
    bool protocol_button_enabled;
    friend void PrintTo(const ProtocolRow& row, std::ostream* out) { *out << row.name; }
};

class ConfirmWritesTheProtocol : public ScoreboardTest,
                                 public ::testing::WithParamInterface<ProtocolRow> {};

TEST_P(ConfirmWritesTheProtocol, ProtocolButtonFollowsTheOutcome) {
    const ProtocolRow& row = GetParam();
    drive_to(Situation::finished);
    const QString path = protocol::protocol_file_name(form->race);
    // Worked out before the confirmation; afterwards the name would be taken and the next free one
    // would be another.
    const QString beside = protocol::next_free_name(path);
    std::unique_ptr<test_support::SmallDisk> disk;
    switch (row.outcome) {
        case ProtocolOutcome::written:
            break;
        case ProtocolOutcome::kept_earlier: {
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
            earlier.close();
            // The operator refuses to overwrite, which sends the protocol to the free name beside
            // the earlier file.
            overwrite_answer = false;
            break;
        }
        case ProtocolOutcome::create_failed:
        case ProtocolOutcome::retried:
            // A file cannot be opened for writing where a folder of that name stands, so the first
            // attempt fails at creation.
            ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should go
            break;
        case ProtocolOutcome::close_failed: {
            // A full disk: the short protocol stays in the buffer until the close.
            const QString small = folder.filePath(QStringLiteral("small"));
            disk = std::make_unique<test_support::SmallDisk>(small.toStdString(), 64);
            if (!disk->mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk->why();
            // The disk is filled before the folder is switched to it, so no space is left when the
            // protocol is written.
            ASSERT_TRUE(disk->fill());
            protocol::set_protocol_folder_for_tests(small);
            break;
        }
    }
    if (row.outcome == ProtocolOutcome::retried) {
        retry_answer = true;
        // Replaces the usual question handler, so it has to record the question itself for the
        // count checked below. Removing the folder before answering yes lets the second attempt
        // succeed.
        responder.on_question = [this, path](const QString& text) {
            questions.push_back(text);
            QDir(path).removeRecursively();  // the operator clears the way
            return retry_answer;
        };
    }

    form->Button2->click();

    // The race counts as confirmed in all five outcomes: a protocol that could not be written does
    // not hold the race back.
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_finished_confirmed);
    EXPECT_TRUE(form->Button4->isEnabled());
    EXPECT_EQ(form->Button6->isEnabled(), row.protocol_button_enabled);
    switch (row.outcome) {
        case ProtocolOutcome::written:
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(protocol_lines().at(1), QString(61, u'='));
            EXPECT_EQ(form->protocol_outcome.path, path);
            break;
        case ProtocolOutcome::kept_earlier: {
            // Just one question, whether to overwrite; the earlier file's content must then be
            // untouched.
            ASSERT_EQ(questions.size(), 1u);
            QFile earlier(path);
            ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
            EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
            EXPECT_EQ(form->protocol_outcome.path, beside);
            EXPECT_TRUE(QFileInfo(beside).isFile());
            ASSERT_EQ(messages.size(), 1u) << "the operator is told where the protocol went";
            EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(beside)));
            break;
        }
        case ProtocolOutcome::create_failed:
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].contains(path));
            ASSERT_EQ(questions.size(), 1u) << "the retry question";
            break;
        case ProtocolOutcome::close_failed:
            ASSERT_EQ(messages.size(), 1u) << "the close error is shown once";
            EXPECT_FALSE(messages[0].isEmpty());
            ASSERT_EQ(questions.size(), 1u) << "the retry question";
            break;
        case ProtocolOutcome::retried:
            // One message and one question belong to the failed first attempt; the second attempt
            // adds neither.
            EXPECT_EQ(messages.size(), 1u);
            EXPECT_EQ(questions.size(), 1u);
            EXPECT_EQ(protocol_lines().at(1), QString(61, u'='));
            EXPECT_TRUE(form->protocol_outcome.written());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConfirmWritesTheProtocol,
    ::testing::Values(ProtocolRow{"written", ProtocolOutcome::written, true},
                      ProtocolRow{"kept_earlier", ProtocolOutcome::kept_earlier, true},
                      ProtocolRow{"create_failed", ProtocolOutcome::create_failed, true},
                      ProtocolRow{"close_failed", ProtocolOutcome::close_failed, false},
                      ProtocolRow{"retried", ProtocolOutcome::retried, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreboardTest, ProtocolButtonOpensTheFileTheConfirmationWrote) {
    drive_to(Situation::finished);
    const QString path = protocol::protocol_file_name(form->race);
    {
        // The inner block closes the empty file before the free name is looked up. Its existence
        // is enough to raise the overwrite question.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    }
    const QString beside = protocol::next_free_name(path);
    overwrite_answer = false;
    form->Button2->click();
    std::vector<QString> opened;
    responder.on_open = [&opened](const QString& file) { opened.push_back(file); };
    form->Button6->click();
    // The button must open the path the confirmation actually used, not the usual name, which here
    // belongs to the earlier file.
    EXPECT_EQ(opened, std::vector<QString>{beside});
}

TEST_F(ScoreboardTest, ExitEndsTheMessageLoopThoughEveryCloseIsRefused) {
    // Queued because exec() blocks; the click is made once the message loop is running.
    QTimer::singleShot(0, form->Button4, &QPushButton::click);
    QTimer guard;  // ends a loop that Exit failed to end
    guard.setSingleShot(true);
    // Exit code 1 separates the guard from the Exit button, whose code must be 0, so a loop ended
    // by the guard fails the test after five seconds.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(form->isVisible()) << "the windows go only when the program destroys them";
}

TEST_F(ScoreboardTest, AboutButtonShowsTheAboutDialogWithoutBlocking) {
    ASSERT_TRUE(form5->isHidden());
    form->Button7->click();
    EXPECT_TRUE(form5->isVisible());
    // No active modal widget means the board stays usable while the dialog is open, which the next
    // test relies on.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ScoreboardTest, RaceGoesOnBehindTheOpenAboutDialog) {
    drive_to(Situation::running);
    form->Button7->click();
    ASSERT_TRUE(form5->isVisible());
    // 65,000 ms is one minute and five seconds, so both clock fields have to change, to "01" and
    // "05".
    clock.advance(65'000);
    // Sent to the about dialog, to show that function keys count while another window of the
    // program receives them.
    press_f_key(3, form5.get());
    EXPECT_TRUE(pump_until([this] {
        return text("LCDLabel5") == QStringLiteral("001") &&
               text("LCDLabel31") == QStringLiteral("01") &&
               text("LCDLabel32") == QStringLiteral("05");
    })) << "lap "
        << text("LCDLabel5").toStdString() << ", clock " << text("LCDLabel31").toStdString() << ":"
        << text("LCDLabel32").toStdString();
    form->Button2->click();  // "СТОП" stays usable beside the open dialog
    EXPECT_EQ(form->race.race_state.load(), engine::RaceState::race_stopped);
    EXPECT_TRUE(form5->isVisible());
}

TEST_F(ScoreboardTest, ShutdownDoesNotWaitForAWorkerInsideAHandOff) {
    drive_to(Situation::running);
    clock.advance(3000);
    engine::register_pass(form->race, 1);
    // Sleeps without serving events: the lap is counted before the worker asks the UI thread to
    // show it, so a count of 1 means it is at or close to that hand-off.
    for (int i = 0; i < 5000 && racer(1).laps != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(racer(1).laps, 1);
    // The lap worker now waits for the UI thread, which is not serving it.
    form->shutdown_workers();
    // The lap was counted but its display update was dropped, so the counter still shows its
    // initial text.
    EXPECT_EQ(text("LCDLabel1"), QStringLiteral("000")) << "a closed hand-off runs nothing";
}

}  // namespace
}  // namespace scoreboard_test
