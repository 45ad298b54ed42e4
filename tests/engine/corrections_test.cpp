/*
 * Checks corrections to lap records: removing a racer's last crossing, putting it back, or moving
 * it to another racer. The table cases work on two bare records, A and B: record_of builds them
 * from lists of crossing seconds, the steps run, and the results must equal records built from the
 * wanted lists. The later tests go through apply_correction and correction_options on a started
 * race. There a crossing is registered first and counted by a scan of the lap worker, and some
 * tests act between the two.
 */
#include "engine/corrections.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "crossings.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "engine/update_thread.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing::at;
using testing::Crossings;
using testing::describe;
using testing::InlineDispatcher;
using testing::RaceTest;
using testing::record_of;
using testing::start;
using testing::ten_oclock;

enum class Op { remove_a, restore_a, move_a_to_b, move_b_to_a };

// The expected return value of the step is changes; false also demands that neither record is
// altered. For restore_a, can_restore must give the same answer.
struct Step {
    Op op;
    bool changes;
};

// The steps run in order on the same two records. A whole record follows from a list: crossings at
// 10 and 25 mean laps of 10 s and 15 s, best lap 1, and 25 as the last crossing.
struct CorrectionCase {
    const char* name;
    Crossings a, b;
    std::vector<Step> steps;
    Crossings want_a, want_b;
};

// GoogleTest prints a failing parameter through this operator; without it the output would be the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const CorrectionCase& c) {
    return os << c.name;
}

// Crossings 7 s apart: many(3) gives 7, 14, 21. With 120 laps the last is at 840, so 3 comes
// before them all and 900 after them all.
std::vector<int32_t> many(int32_t count) {
    std::vector<int32_t> seconds;
    for (int32_t n = 1; n <= count; ++n) seconds.push_back(n * 7);
    return seconds;
}

// {{10, 25}, false, {{37}}} reads as laps ending at 10 and 25, still open, with 37 held for a
// restore. {{40, 80, 103}, true} is a racer closed by its crossing at 103, which with the stop at
// 100 gives a finish of 3,000 ms. In {{103, true}} the flag says that the held crossing was the
// closing one, so a restore has to close the racer again.
const CorrectionCase correction_cases[] = {
    {"RemoveTakesTheLastLap",
     {{10, 25, 37}},
     {},
     {{Op::remove_a, true}},
     {{10, 25}, false, {{37}}},
     {}},
    {"RemoveTheOnlyLapLeavesTheStart", {{30}}, {}, {{Op::remove_a, true}}, {{}, false, {{30}}}, {}},
    {"RemoveWithoutLapsDoesNothing", {}, {}, {{Op::remove_a, false}}, {}, {}},
    {"SecondRemoveKeepsOnlyTheLaterRemoval",
     {{10, 25, 37}},
     {},
     {{Op::remove_a, true}, {Op::remove_a, true}},
     {{10}, false, {{25}}},
     {}},
    {"RestorePutsTheCrossingBack",
     {{10, 25, 37}},
     {},
     {{Op::remove_a, true}, {Op::restore_a, true}},
     {{10, 25, 37}},
     {}},
    {"RestoreTwiceRestoresOnce",
     {{10, 25, 37}},
     {},
     {{Op::remove_a, true}, {Op::restore_a, true}, {Op::restore_a, false}},
     {{10, 25, 37}},
     {}},
    {"RestoreWithNothingRemovedDoesNothing", {{10}}, {}, {{Op::restore_a, false}}, {{10}}, {}},
    {"RestoreRefusedOnceAReceivedCrossingIsLater",
     {{10, 25, 37}},
     {{12, 40}},
     {{Op::remove_a, true}, {Op::move_b_to_a, true}, {Op::restore_a, false}},
     {{10, 25, 40}},
     {{12}}},
    {"RestoreStillPossibleAfterAnEarlierCrossingIsReceived",
     {{10, 25, 37}},
     {{12, 30}},
     {{Op::remove_a, true}, {Op::move_b_to_a, true}, {Op::restore_a, true}},
     {{10, 25, 30, 37}},
     {{12}}},
    {"MoveToALaterRacerIsItsNewestLap",
     {{10, 25, 37}},
     {{12, 30}},
     {{Op::move_a_to_b, true}},
     {{10, 25}},
     {{12, 30, 37}}},
    {"MoveIntoTheMiddleSplitsTheLapThatHoldsIt",
     {{10, 25, 37}},
     {{12, 30, 40, 52}},
     {{Op::move_a_to_b, true}},
     {{10, 25}},
     {{12, 30, 37, 40, 52}}},
    {"MoveBeforeTheFirstCrossingSplitsTheFirstLap",
     {{5}},
     {{12, 30}},
     {{Op::move_a_to_b, true}},
     {},
     {{5, 12, 30}}},
    {"MoveToARacerWithoutLapsIsItsFirstLap",
     {{10, 25}},
     {},
     {{Op::move_a_to_b, true}},
     {{10}},
     {{25}}},
    {"MoveIsNotRestorable",
     {{10, 25}},
     {},
     {{Op::move_a_to_b, true}, {Op::restore_a, false}},
     {{10}},
     {{25}}},
    {"MoveAndBackIsTheSameRecord",
     {{10, 25, 37}},
     {{12, 30}},
     {{Op::move_a_to_b, true}, {Op::move_b_to_a, true}},
     {{10, 25, 37}},
     {{12, 30}}},
    {"MoveWithoutLapsDoesNothing", {}, {{12}}, {{Op::move_a_to_b, false}}, {}, {{12}}},
    {"RemovingTheClosingCrossingOpensTheRacer",
     {{40, 80, 103}, true},
     {},
     {{Op::remove_a, true}},
     {{40, 80}, false, {{103, true}}},
     {}},
    {"RestoringTheClosingCrossingClosesTheRacerAgain",
     {{40, 80, 103}, true},
     {},
     {{Op::remove_a, true}, {Op::restore_a, true}},
     {{40, 80, 103}, true},
     {}},
    {"ClosingCrossingMovedToAnOpenRacerClosesIt",
     {{40, 80, 103}, true},
     {{45, 90}},
     {{Op::move_a_to_b, true}},
     {{40, 80}},
     {{45, 90, 103}, true}},
    {"ClosedRacerTakesAnEarlierCrossingAndStaysClosed",
     {{20, 50}},
     {{45, 90, 104}, true},
     {{Op::move_a_to_b, true}},
     {{20}},
     {{45, 50, 90, 104}, true}},
    {"ClosedRacerRefusesACrossingAfterItsClose",
     {{40, 80, 110}, true},
     {{45, 90, 104}, true},
     {{Op::move_a_to_b, false}},
     {{40, 80, 110}, true},
     {{45, 90, 104}, true}},
    {"RacerWithAllLapsTakesNoCrossing",
     {{900}},
     {many(max_laps)},
     {{Op::move_a_to_b, false}},
     {{900}},
     {many(max_laps)}},
    {"RacerWithAllLapsAgainCannotRestore",
     {many(max_laps)},
     {{3}},
     {{Op::remove_a, true}, {Op::move_b_to_a, true}, {Op::restore_a, false}},
     {[] {
          // A loses 840, then takes 3 from B, which fills its 120 places again: 3, 7, 14 and on to
          // 833. The held 840 is still later than 833, so it is the full record, not the order,
          // that refuses the restore.
          std::vector<int32_t> s = many(max_laps - 1);
          s.insert(s.begin(), 3);
          return s;
      }(),
      false,
      {{max_laps * 7}}},
     {}},
    // Laps 10, 8, 8, 5: the best is the fourth; without it, the second lap,
    // the earlier of the two of 8 s.
    {"BestLapRecomputedIsTheEarlierOfEqualLaps",
     {{10, 18, 26, 31}},
     {},
     {{Op::remove_a, true}},
     {{10, 18, 26}, false, {{31}}},
     {}},
    // B's laps 10, 9: a crossing at 14 splits the second into 4, the new best, and 5.
    {"BestLapRecomputedAfterASplit",
     {{14}},
     {{10, 19}},
     {{Op::move_a_to_b, true}},
     {},
     {{10, 14, 19}}},
};

class CorrectionOfRecords : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(CorrectionOfRecords, MatchesTheCrossingLists) {
    const CorrectionCase& c = GetParam();
    TRacer a = record_of(c.a);
    TRacer b = record_of(c.b);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        bool changed = false;
        const TRacer a_before = a, b_before = b;
        switch (c.steps[i].op) {
            case Op::remove_a:
                changed = remove_last_crossing(a, start);
                break;
            case Op::restore_a:
                // Asked before the restore, because a successful one uses up the held crossing and
                // the answer would then be false.
                EXPECT_EQ(can_restore(a, start), c.steps[i].changes) << "step " << i;
                changed = restore_removed_crossing(a, start);
                break;
            case Op::move_a_to_b:
                changed = move_last_crossing(a, b, start);
                break;
            case Op::move_b_to_a:
                changed = move_last_crossing(b, a, start);
                break;
        }
        EXPECT_EQ(changed, c.steps[i].changes) << "step " << i;
        // Both records are compared, since a faulty refusal could take the crossing from one racer
        // without giving it to the other.
        if (!changed) {
            EXPECT_EQ(a, a_before) << "a refused step " << i << " changed racer A";
            EXPECT_EQ(b, b_before) << "a refused step " << i << " changed racer B";
        }
    }
    EXPECT_EQ(a, record_of(c.want_a))
        << "A is   " << describe(a) << "\nwanted " << describe(record_of(c.want_a));
    EXPECT_EQ(b, record_of(c.want_b))
        << "B is   " << describe(b) << "\nwanted " << describe(record_of(c.want_b));
}

INSTANTIATE_TEST_SUITE_P(Cases, CorrectionOfRecords, ::testing::ValuesIn(correction_cases),
                         [](const ::testing::TestParamInfo<CorrectionCase>& info) {
                             return std::string(info.param.name);
                         });

// Times of day wrap at midnight: A's last crossing, 00:00:10, is the number 10,000, far below the
// start at 23:59:40. Order has to be judged by the time since the start, 30 s for this crossing
// and 25 s for B's.
TEST(CorrectionOfRecords, AcrossMidnightKeepsTheOrderOfTheRace) {
    const int32_t late = platform::ms_per_day - 20'000;  // 23:59:40
    TRacer a, b;
    a.closed = b.closed = false;
    a.prev_pass_ms = b.prev_pass_ms = late;
    // A crossed at 23:59:55 and 00:00:10, B at 00:00:05.
    using Crossing = std::pair<TRacer*, int32_t>;
    for (auto [r, pass] :
         {Crossing{&a, late + 15'000}, Crossing{&b, 5'000}, Crossing{&a, 10'000}}) {
        // These are the marks an accepted key leaves on a record, set by hand so that count_lap
        // has a crossing to count. No worker runs here, so pending is cleared by hand too.
        r->last_pass_ms = pass;
        r->pending = r->uncounted = true;
        count_lap(*r);
        r->pending = false;
    }
    ASSERT_TRUE(move_last_crossing(a, b, late));
    EXPECT_EQ(b.laps, 2);
    EXPECT_EQ(b.pass_ms[1], 5'000);
    EXPECT_EQ(b.pass_ms[2], 10'000);
    // 20 s up to midnight and 5 s after it; plainly subtracting the start from the crossing would
    // give a negative lap.
    EXPECT_EQ(b.lap_ms[1], 25'000);
    EXPECT_EQ(b.lap_ms[2], 5'000);
    EXPECT_EQ(b.prev_pass_ms, 10'000);
}

// The entry point on a real race record table, with the lap worker.
class CorrectionInARace : public RaceTest {
  protected:
    // Members are destroyed in reverse order, so ui and shown stay above worker, which uses both.
    // The tests read shown straight after a scan and so rely on the panel calls having run by
    // then.
    InlineDispatcher ui;
    std::vector<std::string> shown;  // "k laps best last"
    TUpdate_Thread worker{
        race, ui,
        [this](int32_t k, const std::string& laps, const std::string& best,
               const std::string& last) {
            shown.push_back(std::to_string(k) + " " + laps + " " + best + " " + last);
        }};

    void SetUp() override {
        arm(4, 1'000);
        start_at(start);
    }
    // A crossing of racer k at `seconds` after the start; counted unless told not to.
    void cross(int32_t k, int32_t seconds, bool count = true) {
        clock.set(at(seconds));
        register_pass(race, k);
        if (count) worker.scan();
    }
    // seen_last_pass_ms keeps its default, with which the corrections below go through whatever
    // the last crossing is. The test of a stale view fills in its own Correction.
    bool correct(CorrectionKind kind, int32_t k, int32_t to = 0) {
        Correction c;
        c.kind = kind;
        c.racer = k;
        c.to_racer = to;
        return apply_correction(race, c);
    }
};

TEST_F(CorrectionInARace, PanelShowsTheNewLastLapAndThePlacesAreWoken) {
    cross(1, 10);
    cross(1, 22);
    // A wait that succeeds uses up the signal. These two clear what the crossings raised, so a
    // signal found later comes from the correction or the scan after it.
    race.places_event.wait(0);
    race.lap_event.wait(0);
    shown.clear();
    ASSERT_TRUE(correct(CorrectionKind::remove_last, 1));
    EXPECT_TRUE(race.lap_event.wait(0)) << "the lap worker must be woken";
    worker.scan();
    EXPECT_TRUE(race.places_event.wait(0)) << "the standings worker must follow";
    EXPECT_EQ(shown, std::vector<std::string>{"1 001 10,00 10,00"});
    // The minimum lap measures from the crossing before the removed one again.
    EXPECT_EQ(record(1).prev_pass_ms, at(10));
}

// Racer 2 keeps its lap of 10 s. Racer 3 had one lap ending at 12, and the crossing at 13 adds one
// of 1 s, both its best and its last.
TEST_F(CorrectionInARace, MoveShowsBothRacersInOrder) {
    cross(2, 10);
    cross(3, 12);
    cross(2, 13);  // meant for racer 3
    shown.clear();
    ASSERT_TRUE(correct(CorrectionKind::move_last, 2, 3));
    worker.scan();
    EXPECT_EQ(shown, (std::vector<std::string>{"2 001 10,00 10,00", "3 002 01,00 01,00"}));
}

// The correction meets a crossing at 20 that is registered but not yet among the laps. It has to
// count it before removing, or the lap at 10 would be taken instead.
TEST_F(CorrectionInARace, CrossingStillWaitingIsCountedFirst) {
    cross(1, 10);
    cross(1, 20, false);  // the lap worker has not come to it
    ASSERT_TRUE(correct(CorrectionKind::remove_last, 1));
    TRacer r = record(1);
    EXPECT_EQ(r.laps, 1);
    EXPECT_EQ(r.pass_ms[1], at(10));
    EXPECT_EQ(r.removed.pass_ms, at(20));
    // The crossing has been counted, so uncounted is cleared, while pending stays set and leaves
    // the racer for the next scan to handle.
    EXPECT_FALSE(r.uncounted);
    EXPECT_TRUE(r.pending);
    worker.scan();
    r = record(1);
    EXPECT_EQ(r.laps, 1) << "the worker must not count the crossing a second time";
    EXPECT_FALSE(r.pending);
}

// Once the crossing at 30 is counted, 20 would no longer be the last one, so it can't be put back.
// The racer ends with 10 and 30.
TEST_F(CorrectionInARace, CrossingAfterARemovalForgetsIt) {
    cross(1, 10);
    cross(1, 20);
    ASSERT_TRUE(correct(CorrectionKind::remove_last, 1));
    EXPECT_TRUE(correction_options(race, 1).can_restore);
    cross(1, 30);
    EXPECT_FALSE(record(1).removed.held);
    EXPECT_FALSE(correction_options(race, 1).can_restore);
    EXPECT_FALSE(correct(CorrectionKind::restore_removed, 1));
    EXPECT_EQ(record(1).laps, 2);
}

TEST_F(CorrectionInARace, SeenLastCrossingGuardsAgainstACrossingMeanwhile) {
    cross(1, 10);
    const CorrectionOptions seen = correction_options(race, 1);
    cross(1, 20, false);  // came while the menu was open
    Correction c{CorrectionKind::remove_last, 1, 0, seen.last_pass_ms};
    EXPECT_FALSE(apply_correction(race, c));
    // No scan has run, so the refused call itself counted the waiting crossing. A refusal here
    // means that nothing was corrected, not that the record is untouched.
    EXPECT_EQ(record(1).laps, 2);
    c.seen_last_pass_ms = correction_options(race, 1).last_pass_ms;
    EXPECT_TRUE(apply_correction(race, c));
    EXPECT_EQ(record(1).laps, 1);
}

TEST_F(CorrectionInARace, RefusedOutsideTheRaceAndItsRacers) {
    cross(1, 10);
    cross(2, 11);
    EXPECT_FALSE(correct(CorrectionKind::remove_last, 5)) << "racer 5 is not in a race of 4";
    EXPECT_FALSE(correct(CorrectionKind::move_last, 1, 5));
    EXPECT_FALSE(correct(CorrectionKind::move_last, 1, 1));
    EXPECT_FALSE(correction_options(race, 5).open);
    clock.set(at(600));
    confirm_race_data(race);
    EXPECT_FALSE(correction_options(race, 1).open);
    EXPECT_FALSE(correct(CorrectionKind::remove_last, 1));
    EXPECT_EQ(record(1).laps, 1);
}

TEST_F(CorrectionInARace, OptionsFollowTheRecords) {
    cross(1, 10);
    cross(2, 20);
    // The clock still stands at 20 s, so that is the stop moment. Racer 1 stays open, and racer
    // 2's crossing at 30 comes after the stop.
    stop_race_data(race);
    cross(2, 30);  // closes racer 2
    CorrectionOptions o = correction_options(race, 1);
    EXPECT_TRUE(o.open);
    EXPECT_TRUE(o.can_remove);
    EXPECT_FALSE(o.can_restore);
    EXPECT_EQ(o.last_pass_ms, at(10));
    EXPECT_FALSE(o.can_move_to[1]) << "never to itself";
    EXPECT_TRUE(o.can_move_to[2]) << "closed at 30, it can take a crossing at 10";
    EXPECT_TRUE(o.can_move_to[3]);
    EXPECT_TRUE(o.can_move_to[4]);
    o = correction_options(race, 2);
    EXPECT_TRUE(o.can_move_to[1]) << "racer 1 is open";
    // Racer 3 has no crossing: corrections are open to it, but with nothing to move, even the open
    // racers are no target.
    o = correction_options(race, 3);
    EXPECT_TRUE(o.open);
    EXPECT_FALSE(o.can_remove);
    EXPECT_EQ(o.can_move_to, (std::array<bool, racer_slots + 1>{}));
}

// The stop at 50 and the crossing at 52 give a finish of 2,000 ms. Removing that crossing opens
// the racer and resets the finish to 0, so the crossing at 55 can close it, now 5,000 ms after the
// stop.
TEST_F(CorrectionInARace, RemovedClosingCrossingLetsTheNextCrossingCloseAgain) {
    cross(1, 10);
    clock.set(at(50));
    stop_race_data(race);
    cross(1, 52);
    ASSERT_TRUE(record(1).closed);
    ASSERT_TRUE(correct(CorrectionKind::remove_last, 1));
    EXPECT_FALSE(record(1).closed);
    EXPECT_EQ(record(1).finish_ms, 0);
    cross(1, 55);
    const TRacer r = record(1);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.finish_ms, 5'000);
    EXPECT_EQ(r.laps, 2);
    EXPECT_FALSE(r.removed.held);
}

// A boat with 120 laps closed after the stop: its closing crossing had no room. Once a false
// lap is removed, that crossing is its 120th lap and still closes it, as a jury counts the
// boat's crossings; putting the removed lap back gives the record as it was.
TEST_F(CorrectionInARace, RemovingLap120LetsTheClosingCrossingBeyondTakeItsPlace) {
    // Gives racer 2 a crossing to move; without one each can_move_to entry would be false, and the
    // checks on racer 1 would prove nothing.
    cross(2, 1);
    for (int32_t n = 1; n <= max_laps; ++n) cross(1, 2 * n);
    clock.set(at(300));
    stop_race_data(race);
    cross(1, 301);  // closes racer 1, with no room left to store it
    ASSERT_EQ(record(1).laps, max_laps);
    ASSERT_TRUE(record(1).closed);
    EXPECT_FALSE(correction_options(race, 2).can_move_to[1]) << "120 laps take no crossing";
    EXPECT_TRUE(correction_options(race, 2).can_move_to[3]);
    TRacer before = record(1);
    // pending is set aside in both copies: it marks work for the lap worker, and a correction may
    // leave it set until a scan.
    before.pending = false;

    ASSERT_TRUE(correct(CorrectionKind::remove_last, 1));
    const TRacer r = record(1);
    EXPECT_EQ(r.laps, max_laps);
    EXPECT_EQ(r.pass_ms[max_laps], at(301)) << "the closing crossing is the last lap";
    // The new last lap runs from the end of lap 119, at 238, to 301: 63 s.
    EXPECT_EQ(r.lap_ms[max_laps], at(301) - at(2 * (max_laps - 1)));
    EXPECT_EQ(r.prev_pass_ms, at(301));
    EXPECT_EQ(r.last_pass_ms, at(301));
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.finish_ms, 1'000);
    EXPECT_EQ(r.removed.pass_ms, at(2 * max_laps));
    // The held crossing is the ordinary lap at 240. The crossing that closed the racer is now
    // among its laps, so the racer stays closed with its finish of 1,000 ms.
    EXPECT_FALSE(r.removed.closing);
    EXPECT_FALSE(correction_options(race, 2).can_move_to[1]) << "still 120 laps";

    // Taken back: lap 120 returns and the closing crossing is beyond the arrays once more.
    EXPECT_TRUE(correction_options(race, 1).can_restore);
    ASSERT_TRUE(correct(CorrectionKind::restore_removed, 1));
    TRacer after = record(1);
    after.pending = false;
    EXPECT_EQ(after, before);

    // Removed again, then a crossing of no one else: the removal holds.
    ASSERT_TRUE(correct(CorrectionKind::remove_last, 1));
    cross(1, 320);  // a closed racer takes no crossing
    EXPECT_EQ(record(1).laps, max_laps);
    EXPECT_EQ(record(1).pass_ms[max_laps], at(301));
}

}  // namespace
}  // namespace engine
