/*
 * Exercises the board's station desk, which merges a boat's function key with judges' reports into
 * crossings. Each test puts a scoreboard into a race on a hand-set clock, feeds it reports through
 * `tap` and keys through `key_at`, then reads the racer's laps and pass moments beside the desk's
 * own crossings. Race moments are given from the start of the race and added to `start()`, so the
 * race has to be running before either helper is used. Counting is handed over through the event
 * loop, which is why a check on laps comes after pumping it.
 */
#include "board/station_desk.h"

#include <gtest/gtest.h>

#include <QDir>

#include "board/race_journal.h"
#include "board/stations_face.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

using board::ReportVerdict;
using stations::keyboard_station;

constexpr int32_t s = 1'000;
constexpr int32_t judge1 = 1;
constexpr int32_t judge2 = 2;

// The scoreboard with judges beside the keyboard: a race of three boats.
class StationDeskTest : public ScoreboardTest {
  protected:
    // Judge 1 watches boats 1 and 2 and judge 2 just boat 2. That leaves boat 3 to the keyboard,
    // boat 1 with two stations and boat 2 with three, the keyboard included; the tests on the
    // merge rule depend on these numbers.
    void SetUp() override {
        ScoreboardTest::SetUp();
        judges({{judge1, QStringLiteral("судья 1"), {1, 2}},
                {judge2, QStringLiteral("судья 2"), {2}}});
    }
    void judges(std::vector<board::StationSetup> setups) {
        form->stations().set_stations(std::move(setups));
    }
    int32_t start() const { return form->race.race_start_ms.load(); }
    // Reports a crossing at `race_ms` after the start, whatever the clock reads, so a test can
    // deliver it late or ahead of time. Sequence numbers belong to a station: two judges may both
    // use 1.
    ReportVerdict tap(int32_t station, int32_t boat, int32_t race_ms, uint64_t sequence,
                      int32_t uncertainty_ms = 40) {
        return form->stations().report(
            {station, boat, start() + race_ms, uncertainty_ms, sequence});
    }
    // A key carries no moment of its own, so the clock is set to the wanted one first. This also
    // moves the clock back when a test had already set it later.
    void key_at(int k, int32_t race_ms) {
        clock.set(start() + race_ms);
        press_f_key(k);
        pump_until([&] { return !racer(k).pending; }, 500);
    }
    // The sequence number is read once, before waiting, so events added meanwhile don't extend the
    // wait. A failed ASSERT leaves this helper but not the test that called it.
    void journal_written() {
        const uint32_t end = form->race.event_seq.load();
        ASSERT_TRUE(pump_until([&] { return form->race_journal->writer().wait_handled(end, 0); }));
    }
    // The program ended without warning and started again in the same folder; the race taken
    // back from its journal.
    void crash_and_restore() {
        // The journal has to hold the last event before the workers stop, or the restore would
        // miss it. The dialogs go before the board, which was handed plain pointers to them.
        journal_written();
        form->shutdown_workers();
        form5.reset();
        form6.reset();
        form.reset();
        form = std::make_unique<TForm1>();
        form6 = std::make_unique<TForm6>();
        form5 = std::make_unique<TForm5>();
        form->set_dialogs(form6.get(), form5.get());
        form->show();
        overwrite_answer = true;  // "yes" to the restore question
        form->race_journal->offer_restore(*form);
        pump_for(100);
    }
};

// The refusals come in one run with the same sequence number, and the report finally taken uses it
// again: a refused report doesn't use its number up.
TEST_F(StationDeskTest, AReportCountsOnlyWhereTheRaceAndTheStationTakeIt) {
    arm();
    EXPECT_EQ(form->stations().report({judge1, 1, clock.now(), 0, 1}), ReportVerdict::not_running)
        << "armed, not started";
    drive_to(Situation::running);
    clock.set(start() + 30 * s);
    EXPECT_EQ(tap(7, 1, 10 * s, 1), ReportVerdict::unknown_station);
    // Boat 4 is neither among the three racers nor on judge 1's list; the verdict shows that the
    // race is asked before the station's boats.
    EXPECT_EQ(tap(judge1, 4, 10 * s, 1), ReportVerdict::not_in_race);
    EXPECT_EQ(tap(judge2, 1, 10 * s, 1), ReportVerdict::not_watched);
    EXPECT_EQ(tap(judge1, 1, -1, 1), ReportVerdict::before_start);
    // Ahead of the clock beyond its uncertainty (40 ms) and the clocks' grain.
    EXPECT_EQ(tap(judge1, 1, 30 * s + 44, 1), ReportVerdict::in_future);
    EXPECT_EQ(racer(1).laps, 0) << "nothing refused counted";
    // The clock stands at 30,000 ms, so 30,044 is refused and 30,043 is the last moment taken: 40
    // ms of uncertainty and 3 ms of grain.
    EXPECT_EQ(tap(judge1, 1, 30 * s + 43, 1), ReportVerdict::taken) << "within its uncertainty";
    ASSERT_TRUE(pump_until([&] { return !racer(1).pending; }));
    EXPECT_EQ(racer(1).laps, 1);
    // Counted at the clock's now, and the merge names the crossing by that moment too, so a
    // second judge's earlier report of it moves it rather than adding one beside it.
    EXPECT_EQ(racer(1).pass_ms[1], start() + 30 * s);
    // Replacing the stations in mid-race keeps the crossings already merged. Judge 2 may now
    // report boat 1, and its 29,900 pulls the pass back by 100 ms with the lap count unchanged.
    judges(
        {{judge1, QStringLiteral("судья 1"), {1, 2}}, {judge2, QStringLiteral("судья 2"), {1, 2}}});
    EXPECT_EQ(tap(judge2, 1, 29'900, 1), ReportVerdict::taken);
    ASSERT_TRUE(pump_until([&] { return racer(1).pass_ms[1] == start() + 29'900; }));
    EXPECT_EQ(racer(1).laps, 1);
}

// The key counts the lap at 20,000 ms at once; the report arrives when the clock shows 20,300 but
// names 19,850, so the lap shown is corrected to 19,85 and no second one is added.
TEST_F(StationDeskTest, AKeyAndALaterJudgesReportAreOneCrossingAtTheEarlierMoment) {
    drive_to(Situation::running);
    key_at(1, 20 * s);
    EXPECT_EQ(racer(1).pass_ms[1], start() + 20 * s);
    clock.set(start() + 20'300);
    ASSERT_EQ(tap(judge1, 1, 19'850, 1), ReportVerdict::taken);
    ASSERT_TRUE(pump_until([&] { return form->panels[1].lower_time->text() == "19,85"; }))
        << form->panels[1].lower_time->text().toStdString();
    EXPECT_EQ(racer(1).laps, 1);
    EXPECT_EQ(form->panels[1].lap_counter->text(), "001");
    // A boat no judge watches is counted by its key, as it always was.
    key_at(3, 25 * s);
    EXPECT_EQ(racer(3).laps, 1);
    // With no judge on boat 3 its key goes round the merge, so the lap exists without a crossing
    // at the desk.
    EXPECT_TRUE(form->stations().crossings(3).empty());
    const auto crossings = form->stations().crossings(1);
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_EQ(crossings[0].moment_ms, start() + 19'850);
    EXPECT_EQ(crossings[0].seen_by, (std::vector<int32_t>{keyboard_station, judge1}));
}

TEST_F(StationDeskTest, AKeyOfABoatTheKeyboardIsTakenOffCountsNowhere) {
    // Indexed by boat number, so `keys[2]` is boat 2.
    std::array<bool, 13> keys{};
    keys.fill(true);
    keys[2] = false;
    form->stations().set_keyboard_boats(keys);
    drive_to(Situation::running);
    key_at(2, 20 * s);
    EXPECT_EQ(racer(2).laps, 0);
    clock.set(start() + 31 * s);
    // No merge rule is set in this test, and one report out of the two judges watching boat 2 is
    // enough.
    EXPECT_EQ(tap(judge2, 2, 30 * s, 1), ReportVerdict::taken);
    ASSERT_TRUE(pump_until([&] { return racer(2).laps == 1; }));
    EXPECT_EQ(form->stations().boat_stations(2), (std::vector<int32_t>{judge1, judge2}));
}

// Boat 2 has three stations, so two must agree. The key at 20,400 completes the pair, but the lap
// takes the earlier moment of the pair, 20,000.
TEST_F(StationDeskTest, UnderMajorityALoneReportWaitsForASecond) {
    form->stations().set_rule(stations::MergeRule::majority);
    drive_to(Situation::running);
    clock.set(start() + 21 * s);
    ASSERT_EQ(tap(judge2, 2, 20 * s, 1), ReportVerdict::taken);
    // Gives a wrongly counted lap time to show itself; without the pause the check for zero could
    // pass too early.
    pump_for(50);
    EXPECT_EQ(racer(2).laps, 0) << "one of three stations";
    key_at(2, 20'400);
    EXPECT_EQ(racer(2).laps, 1);
    EXPECT_EQ(racer(2).pass_ms[1], start() + 20 * s);
}

// The first two laps are counted by key alone, before any judge watches boat 3. When judge 1
// joins, the majority of two stations is both of them, yet the earlier laps stay; the third needs
// the report at 30,000 and the key at 30,200.
TEST_F(StationDeskTest, ABoatAJudgeTakesOnMidRaceKeepsWhatItsKeyCounted) {
    judges({});
    drive_to(Situation::running);
    key_at(3, 10 * s);
    key_at(3, 20 * s);
    judges({{judge1, QStringLiteral("судья 1"), {3}}});
    form->stations().set_rule(stations::MergeRule::majority);
    EXPECT_EQ(racer(3).laps, 2);
    clock.set(start() + 31 * s);
    tap(judge1, 3, 30 * s, 1);
    key_at(3, 30'200);
    EXPECT_EQ(racer(3).laps, 3);
    EXPECT_EQ(racer(3).pass_ms[3], start() + 30 * s);
}

// By the time the callback runs, the journal must already have handled the latest event, hence the
// final check asks with a wait of 0 and no pumping.
TEST_F(StationDeskTest, TheStationHearsOfItsReportOnlyOnceTheJournalHasIt) {
    drive_to(Situation::running);
    clock.set(start() + 11 * s);
    ASSERT_EQ(tap(judge1, 1, 10 * s, 1), ReportVerdict::taken);
    bool told = false;
    form->stations().after_journal([&] { told = true; });
    ASSERT_TRUE(pump_until([&] { return told; }));
    EXPECT_TRUE(form->race_journal->writer().wait_handled(form->race.event_seq.load(), 0));
}

// Covers both kinds of merge: boat 1 by key and judge, boat 2 by two judges 100 ms apart.
TEST_F(StationDeskTest, ARestoredRaceRebuildsTheSameMerge) {
    drive_to(Situation::running);
    key_at(1, 20 * s);
    clock.set(start() + 20'500);
    ASSERT_EQ(tap(judge1, 1, 19'900, 1), ReportVerdict::taken);
    clock.set(start() + 26 * s);
    ASSERT_EQ(tap(judge1, 2, 25 * s, 2), ReportVerdict::taken);
    tap(judge2, 2, 25'100, 1);
    ASSERT_TRUE(pump_until([&] { return racer(2).laps == 1 && !racer(1).pending; }));
    const auto before1 = form->stations().crossings(1);
    const auto before2 = form->stations().crossings(2);
    const int32_t old_start = start();

    crash_and_restore();
    // Stops here if the race didn't come back, since a failed assertion inside the helper
    // wouldn't.
    ASSERT_EQ(form->race.race_state.load(), engine::RaceState::race_started);
    judges({{judge1, QStringLiteral("судья 1"), {1, 2}}, {judge2, QStringLiteral("судья 2"), {2}}});
    // The restored race may have another start on the clock, so moments are compared after moving
    // them by the difference; offsets such as 19,900 ms stay the same.
    const int32_t shift = start() - old_start;
    const auto after1 = form->stations().crossings(1);
    ASSERT_EQ(after1.size(), before1.size());
    EXPECT_EQ(after1[0].moment_ms, before1[0].moment_ms + shift);
    EXPECT_EQ(after1[0].seen_by, before1[0].seen_by);
    EXPECT_EQ(form->stations().crossings(2).size(), before2.size());
    EXPECT_EQ(racer(1).laps, 1);
    EXPECT_EQ(racer(1).pass_ms[1], start() + 19'900);
    // The judge's page sends its last tap again after the restore: taken once.
    clock.set(start() + 40 * s);
    // Same station, sequence and race moment as before the crash, so the rebuilt merge has to
    // recognise it.
    tap(judge2, 2, 25'100, 1);
    pump_for(50);
    EXPECT_EQ(racer(2).laps, 1);
}

}  // namespace
}  // namespace scoreboard_test
