#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "crossings.h"
#include "engine/corrections.h"
#include "engine/crossing_input.h"
#include "engine/update_thread.h"
#include "engine_fixture.h"

namespace engine {
namespace {

using testing::at;
using testing::Crossings;
using testing::describe;
using testing::record_of;
using testing::start;
using testing::stop_at_s;
using R = CorrectionResult;

// What the official does, on racers A (1), B (2) and C (3) of a three-racer race.
enum class Do {
    remove_last,
    restore,
    move_last,
    remove_at,          // crossing n, at the moment the record holds
    remove_seen_wrong,  // crossing n, at a moment it does not hold
    add_at,             // at a second of the race
    move_at,
    undo,
    redo,
    key,  // the racer's key at a second: a crossing the lap worker counts
};

struct Act {
    Do what;
    int32_t racer = 0;
    int32_t arg = 0;  // crossing number, or second
    int32_t to = 0;
    R want = R::applied;
    int32_t other = 0;  // the racer a refusal names
};

struct LapCase {
    const char* name;
    Crossings a, b;
    bool stopped;  // at stop_at_s
    std::vector<Act> acts;
    Crossings want_a, want_b;
};

std::ostream& operator<<(std::ostream& os, const LapCase& c) {
    return os << c.name;
}

constexpr int32_t now_s = 200;

std::vector<int32_t> many(int32_t count) {
    std::vector<int32_t> seconds;
    for (int32_t n = 1; n <= count; ++n) seconds.push_back(n * 7);
    return seconds;
}

Act remove_at(int32_t k, int32_t n, R want = R::applied) {
    return {Do::remove_at, k, n, 0, want};
}
Act add_at(int32_t k, int32_t second, R want = R::applied, int32_t other = 0) {
    return {Do::add_at, k, second, 0, want, other};
}
Act move_at(int32_t k, int32_t n, int32_t to, R want = R::applied, int32_t other = 0) {
    return {Do::move_at, k, n, to, want, other};
}
Act undo(R want = R::applied, int32_t other = 0) {
    return {Do::undo, 0, 0, 0, want, other};
}
Act redo(R want = R::applied) {
    return {Do::redo, 0, 0, 0, want};
}

const LapCase lap_cases[] = {
    {"RemoveMiddleMeasuresTheNextFromTheOneBefore",
     {{10, 25, 37}},
     {},
     false,
     {remove_at(1, 2)},
     {{10, 37}},
     {}},
    {"RemoveFirstMeasuresFromTheStart",
     {{10, 25, 37}},
     {},
     false,
     {remove_at(1, 1)},
     {{25, 37}},
     {}},
    {"RemoveLastByNumberKeepsNothingToPutBack",
     {{10, 25}},
     {},
     false,
     {remove_at(1, 2), {Do::restore, 1, 0, 0, R::no_crossing}},
     {{10}},
     {}},
    {"RemoveOfACrossingNotSeenRefused",
     {{10, 25, 37}},
     {},
     false,
     {{Do::remove_seen_wrong, 1, 2, 0, R::no_crossing}, remove_at(1, 4, R::no_crossing)},
     {{10, 25, 37}},
     {}},
    {"AddSplitsTheLapItFallsIn",
     {{10, 25, 37}},
     {},
     false,
     {add_at(1, 18)},
     {{10, 18, 25, 37}},
     {}},
    {"AddLaterIsTheNewestLap", {{10}}, {}, false, {add_at(1, 50)}, {{10, 50}}, {}},
    {"AddAtTheStartRefused", {{10}}, {}, false, {add_at(1, 0, R::before_start)}, {{10}}, {}},
    {"AddAfterTheClockRefused",
     {{10}},
     {},
     false,
     {add_at(1, now_s + 1, R::after_now), add_at(1, now_s)},
     {{10, now_s}},
     {}},
    {"AddAfterTheCloseRefusedBeforeItTaken",
     {{40, 80, 103}, true},
     {},
     true,
     {add_at(1, 110, R::after_closing), add_at(1, 90)},
     {{40, 80, 90, 103}, true},
     {}},
    {"AddAtItsOwnCrossingRefused",
     {{10, 25}},
     {},
     false,
     {add_at(1, 25, R::same_moment, 1)},
     {{10, 25}},
     {}},
    {"AddAtAnotherRacersCrossingRefused",
     {{10}},
     {{12}},
     false,
     {add_at(1, 12, R::same_moment, 2)},
     {{10}},
     {{12}}},
    {"AddOf121stLapRefused",
     {many(max_laps)},
     {},
     false,
     {add_at(1, 3, R::too_many_laps)},
     {many(max_laps)},
     {}},
    {"AddAfterTheStopClosesAnOpenRacer",
     {{40, 80}},
     {},
     true,
     {add_at(1, 105)},
     {{40, 80, 105}, true},
     {}},
    {"AddBeforeTheStopLeavesItOpen", {{40, 80}}, {}, true, {add_at(1, 90)}, {{40, 80, 90}}, {}},
    {"MoveOfAMiddleCrossingSplitsTheOthersLap",
     {{10, 25, 37}},
     {{12, 30}},
     false,
     {move_at(1, 2, 2)},
     {{10, 37}},
     {{12, 25, 30}}},
    {"MoveRefusedAfterTheReceiversClose",
     {{40, 80, 110}, true},
     {{45, 90, 104}, true},
     true,
     {move_at(1, 3, 2, R::after_closing, 2), move_at(1, 2, 2)},
     {{40, 110}, true},
     {{45, 80, 90, 104}, true}},
    {"UndoOfARemovalPutsItBack",
     {{10, 25, 37}},
     {},
     false,
     {remove_at(1, 2), undo()},
     {{10, 25, 37}},
     {}},
    {"UndoOfTheMenuRemovalForgetsWhatItKept",
     {{10, 25, 37}},
     {},
     false,
     {{Do::remove_last, 1}, undo(), {Do::restore, 1, 0, 0, R::no_crossing}},
     {{10, 25, 37}},
     {}},
    {"UndoOfAPutBackKeepsItForTheMenuAgain",
     {{10, 25, 37}},
     {},
     false,
     {{Do::remove_last, 1}, {Do::restore, 1}, undo()},
     {{10, 25}, false, {{37}}},
     {}},
    {"UndoOfAnAddTakesItAway", {{10, 25}}, {}, false, {add_at(1, 18), undo()}, {{10, 25}}, {}},
    {"UndoOfAMoveGivesItBack",
     {{10, 25, 37}},
     {{12, 30}},
     false,
     {{Do::move_last, 1, 0, 2}, undo()},
     {{10, 25, 37}},
     {{12, 30}}},
    {"UndoOfAClosingMoveClosesTheGiverAgain",
     {{40, 80, 103}, true},
     {{45, 90}},
     true,
     {{Do::move_last, 1, 0, 2}, undo()},
     {{40, 80, 103}, true},
     {{45, 90}}},
    {"UndoNewestFirstAcrossRacers",
     {{10, 25, 37}},
     {{12, 30}},
     false,
     {remove_at(1, 1), move_at(2, 2, 1), add_at(2, 50), undo(), undo(), undo(),
      undo(R::nothing_to_undo)},
     {{10, 25, 37}},
     {{12, 30}}},
    {"UndoKeepsCrossingsThatCameSince",
     {{10, 25}},
     {},
     false,
     {remove_at(1, 1), {Do::key, 1, 40}, undo()},
     {{10, 25, 40}},
     {}},
    {"UndoRefusedWhenTheRacerHasNoRoomAgain",
     {many(max_laps)},
     {},
     false,
     {remove_at(1, 1), {Do::key, 1, 850}, undo(R::records_refuse, 1)},
     {[] {
         std::vector<int32_t> s = many(max_laps);
         s.erase(s.begin());
         s.push_back(850);
         return s;
     }()},
     {}},
    {"RedoMakesItAgain",
     {{10, 25, 37}},
     {{12}},
     false,
     {move_at(1, 2, 2), undo(), redo(), redo(R::nothing_to_redo)},
     {{10, 37}},
     {{12, 25}}},
    {"RedoOfTheMenuRemovalKeepsItToPutBack",
     {{10, 25, 37}},
     {},
     false,
     {{Do::remove_last, 1}, undo(), redo()},
     {{10, 25}, false, {{37}}},
     {}},
    {"NewCorrectionEndsTheRedo",
     {{10, 25, 37}},
     {},
     false,
     {remove_at(1, 2), undo(), add_at(1, 50), redo(R::nothing_to_redo), undo(),
      undo(R::nothing_to_undo)},
     {{10, 25, 37}},
     {}},
};

class LapCorrection : public ::testing::TestWithParam<LapCase> {};

TEST_P(LapCorrection, MatchesTheCrossingLists) {
    const LapCase& c = GetParam();
    RacerRecords racers{};
    racers[1] = record_of(c.a);
    racers[2] = record_of(c.b);
    racers[3] = record_of(Crossings{});
    CorrectionHistory history;
    CorrectionFrame frame;
    frame.racer_count = 3;
    frame.race_start_ms = start;
    frame.stopped = c.stopped;
    frame.stop_ms = at(stop_at_s);
    frame.now_ms = at(now_s);
    for (std::size_t i = 0; i < c.acts.size(); ++i) {
        const Act& act = c.acts[i];
        if (act.what == Do::key) {
            TRacer& r = racers[act.racer];
            r.last_pass_ms = at(act.arg);
            if (c.stopped) {
                r.closed = true;
                r.finish_ms = (act.arg - stop_at_s) * 1000;
            }
            r.uncounted = true;
            count_lap(r);
            continue;
        }
        Correction k;
        k.racer = act.racer;
        k.to_racer = act.to;
        k.lap = act.arg;
        const int32_t n = std::clamp(act.arg, 0, max_laps);
        k.moment_ms = racers[act.racer].pass_ms[n];
        switch (act.what) {
            case Do::remove_last:
                k.kind = CorrectionKind::remove_last;
                break;
            case Do::restore:
                k.kind = CorrectionKind::restore_removed;
                break;
            case Do::move_last:
                k.kind = CorrectionKind::move_last;
                break;
            case Do::remove_at:
                k.kind = CorrectionKind::remove_at;
                break;
            case Do::remove_seen_wrong:
                k.kind = CorrectionKind::remove_at;
                k.moment_ms += 10;
                break;
            case Do::add_at:
                k.kind = CorrectionKind::add_at;
                k.moment_ms = at(act.arg);
                break;
            case Do::move_at:
                k.kind = CorrectionKind::move_at;
                break;
            case Do::undo:
                k.kind = CorrectionKind::undo;
                break;
            case Do::redo:
                k.kind = CorrectionKind::redo;
                break;
            case Do::key:
                break;
        }
        const RacerRecords before = racers;
        const CorrectionHistory history_before = history;
        const CorrectionReport report = correct_records(racers, history, k, frame);
        EXPECT_EQ(report.result, act.want) << "act " << i;
        if (act.want != R::applied) {
            EXPECT_EQ(report.other_racer, act.other) << "act " << i << " names the wrong racer";
            EXPECT_EQ(racers, before) << "refused act " << i << " changed a record";
            EXPECT_EQ(history, history_before) << "refused act " << i << " changed the history";
        }
    }
    EXPECT_EQ(racers[1], record_of(c.want_a))
        << "A is   " << describe(racers[1]) << "\nwanted " << describe(record_of(c.want_a));
    EXPECT_EQ(racers[2], record_of(c.want_b))
        << "B is   " << describe(racers[2]) << "\nwanted " << describe(record_of(c.want_b));
}

INSTANTIATE_TEST_SUITE_P(Cases, LapCorrection, ::testing::ValuesIn(lap_cases),
                         [](const ::testing::TestParamInfo<LapCase>& info) {
                             return std::string(info.param.name);
                         });

// The entry point: the race's state, its clock and the keys of the racers.
class LapCorrectionInARace : public testing::RaceTest {
  protected:
    testing::InlineDispatcher ui;
    TUpdate_Thread worker{race, ui, nullptr};

    void SetUp() override {
        arm(4, 1'000);
        start_at(start);
    }
    void cross(int32_t k, int32_t seconds, bool count = true) {
        clock.set(at(seconds));
        register_pass(race, k);
        if (count) worker.scan();
    }
};

TEST_F(LapCorrectionInARace, CrossingMeanwhileRefusesASheetCorrection) {
    cross(1, 10);
    cross(1, 20);
    const CorrectionOptions seen = correction_options(race, 1);
    cross(1, 30, false);  // the boat crossed while the sheet was looked at
    Correction c;
    c.kind = CorrectionKind::remove_at;
    c.racer = 1;
    c.lap = 2;
    c.moment_ms = at(20);
    c.seen_last_pass_ms = seen.last_pass_ms;
    EXPECT_EQ(try_correction(race, c).result, R::crossed_meanwhile);
    EXPECT_EQ(record(1).laps, 3) << "the waiting crossing is counted, nothing removed";
    c.seen_last_pass_ms = correction_options(race, 1).last_pass_ms;
    EXPECT_TRUE(apply_correction(race, c));
    EXPECT_EQ(record(1).lap_ms[2], 20'000);
}

TEST_F(LapCorrectionInARace, AddIsJudgedByTheRaceClockNow) {
    cross(1, 10);
    clock.set(at(30));
    Correction c;
    c.kind = CorrectionKind::add_at;
    c.racer = 1;
    c.moment_ms = at(31);
    EXPECT_EQ(try_correction(race, c).result, R::after_now);
    c.moment_ms = at(25);
    EXPECT_TRUE(apply_correction(race, c));
    EXPECT_TRUE(record(1).pending) << "the panel follows";
    EXPECT_EQ(record(1).prev_pass_ms, at(25)) << "the minimum lap counts from it";
}

TEST_F(LapCorrectionInARace, AddWithinTheHundredthOfACrossingRefused) {
    cross(1, 10);
    clock.set(at(12) + 5);
    register_pass(race, 2);  // waiting for the lap worker
    clock.set(at(20));
    Correction c;
    c.kind = CorrectionKind::add_at;
    c.racer = 3;
    for (const int32_t moment : {at(10) + 9, at(12), at(12) + 9}) {
        c.moment_ms = moment;
        const CorrectionReport report = try_correction(race, c);
        EXPECT_EQ(report.result, R::same_moment) << moment - start;
        EXPECT_EQ(report.other_racer, moment < at(12) ? 1 : 2) << moment - start;
    }
    c.moment_ms = at(12) + 10;
    EXPECT_TRUE(apply_correction(race, c)) << "the next hundredth is another moment";
}

TEST_F(LapCorrectionInARace, UndoAndRedoFollowOptionsAndEndWithTheConfirmation) {
    cross(1, 10);
    cross(2, 11);
    EXPECT_FALSE(correction_options(race, 1).can_undo);
    Correction move{CorrectionKind::move_last, 1, 2, std::nullopt};
    ASSERT_TRUE(apply_correction(race, move));
    EXPECT_TRUE(correction_options(race, 3).can_undo) << "the race's, not the racer's";
    Correction undo{CorrectionKind::undo, 0, 0, std::nullopt};
    const CorrectionReport report = try_correction(race, undo);
    ASSERT_TRUE(report.applied());
    EXPECT_EQ(report.step.racer, 1);
    EXPECT_EQ(report.step.to_racer, 2);
    EXPECT_EQ(record(1).laps, 1);
    EXPECT_EQ(record(2).laps, 1);
    EXPECT_TRUE(correction_options(race, 1).can_redo);
    clock.set(at(600));
    confirm_race_data(race);
    Correction redo{CorrectionKind::redo, 0, 0, std::nullopt};
    EXPECT_EQ(try_correction(race, redo).result, R::not_taken);
}

TEST_F(LapCorrectionInARace, UndoCountsTheWaitingCrossingOfItsRacerFirst) {
    cross(1, 10);
    cross(1, 20);
    Correction c;
    c.kind = CorrectionKind::remove_at;
    c.racer = 1;
    c.lap = 1;
    c.moment_ms = at(10);
    ASSERT_TRUE(apply_correction(race, c));
    cross(1, 30, false);
    ASSERT_TRUE(apply_correction(race, {CorrectionKind::undo, 0, 0, std::nullopt}));
    const TRacer r = record(1);
    EXPECT_FALSE(r.uncounted);
    EXPECT_EQ(r.laps, 3);
    EXPECT_EQ(r.pass_ms[1], at(10));
    EXPECT_EQ(r.pass_ms[3], at(30));
}

TEST(CorrectionHistory, KeepsTheNewestStepsOnly) {
    CorrectionHistory h;
    const auto kept = static_cast<int32_t>(CorrectionHistory::kept_steps);
    const auto step = [](int32_t i) {
        return CorrectionStep{CorrectionKind::add_at, 1, 0, {true, i, false, 0}};
    };
    for (int32_t i = 1; i <= 2 * kept; ++i) h.record(step(i));
    EXPECT_EQ(h.steps.size(), 2u * CorrectionHistory::kept_steps) << "nothing forgotten yet";
    h.record(step(2 * kept + 1));
    ASSERT_EQ(h.steps.size(), CorrectionHistory::kept_steps + 1);
    EXPECT_EQ(h.done, h.steps.size());
    EXPECT_EQ(h.steps.front().crossing.pass_ms, kept + 1) << "the oldest half forgotten";
    EXPECT_EQ(h.steps.back().crossing.pass_ms, 2 * kept + 1);
    h.done -= 2;  // two undone
    h.record(step(7));
    EXPECT_EQ(h.steps.size(), CorrectionHistory::kept_steps) << "the undone ones are gone";
    EXPECT_FALSE(h.can_redo());
}

TEST_F(LapCorrectionInARace, RestartForgetsTheCorrections) {
    cross(1, 10);
    ASSERT_TRUE(apply_correction(race, {CorrectionKind::remove_last, 1, 0, std::nullopt}));
    stop_race_data(race);
    reset_records(race);
    start_at(at(50));
    EXPECT_FALSE(correction_options(race, 1).can_undo);
}

}  // namespace
}  // namespace engine
