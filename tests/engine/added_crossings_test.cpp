// Several crossings of one boat added as one correction, as the hand count of an interruption
// gives them: all or none, marked as added, undone and redone together.
#include <gtest/gtest.h>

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
using testing::record_of;
using testing::start;
using R = CorrectionResult;

// Reads pass_ms from index 1 up to laps and gives whole seconds after start, so a crossing at
// start + 18'000 comes out as 18. The division drops the thousandths: one a few milliseconds late
// would compare equal.
std::vector<int32_t> seconds_of(const TRacer& r) {
    std::vector<int32_t> out;
    for (int32_t n = 1; n <= r.laps; ++n) out.push_back((r.pass_ms[n] - start) / 1000);
    return out;
}

// Works on bare records, with no race or worker thread. The records, the history and the frame go
// into each call, and what one call leaves behind is what the next one in the same test meets.
class AddedTogether : public ::testing::Test {
  protected:
    RacerRecords racers{};
    CorrectionHistory history;
    CorrectionFrame frame;

    // Racer 1 has a wide gap between 10 and 40 to add into, racer 2 crosses at 22 to clash with,
    // and racer 3 has no crossings. Now is 200, so a crossing at 250 lies ahead of it.
    void SetUp() override {
        racers[1] = record_of(Crossings{{10, 40}});
        racers[2] = record_of(Crossings{{12, 22}});
        racers[3] = record_of(Crossings{});
        frame.racer_count = 3;
        frame.race_start_ms = start;
        frame.now_ms = at(200);
    }
    // Hands over the racer's real last crossing as the one seen, so the guard against crossings
    // made meanwhile does not refuse these adds.
    CorrectionReport add(int32_t k, std::vector<int32_t> seconds) {
        std::vector<int32_t> moments;
        for (const int32_t sec : seconds) moments.push_back(at(sec));
        return correct_records_together(
            racers, history, added_crossings(k, moments, start, last_crossing_ms(racers[k], start)),
            frame);
    }
    // A group is undone or redone by as many equal steps as its span counts: with an undo span of
    // 3, three undo corrections go in together. The span has to be read before the call, which
    // changes it.
    CorrectionReport history_step(CorrectionKind kind) {
        Correction c;
        c.kind = kind;
        std::vector<Correction> steps(
            kind == CorrectionKind::undo ? history.undo_span() : history.redo_span(), c);
        return correct_records_together(racers, history, steps, frame);
    }
};

TEST_F(AddedTogether, TakenInRaceOrderJoinedAndUndoneAndRedoneAsOne) {
    const CorrectionReport made = add(1, {30, 18, 24});  // typed out of order
    ASSERT_EQ(made.result, R::applied);
    EXPECT_EQ(seconds_of(racers[1]), (std::vector<int32_t>{10, 18, 24, 30, 40}));
    // Lap 2 now ends at the added 18 instead of at 40, so its time is 18 - 10 = 8 seconds.
    EXPECT_EQ(racers[1].lap_ms[2], 8'000);
    // The history keeps one step for each crossing, not one for the group. The second and third
    // are tied to the step before them, and that is how the undo span comes to 3.
    ASSERT_EQ(history.steps.size(), 3u);
    EXPECT_FALSE(history.steps[0].joined);
    EXPECT_TRUE(history.steps[1].joined);
    EXPECT_TRUE(history.steps[2].joined);
    EXPECT_EQ(history.undo_span(), 3u);

    // A single add after them stands alone.
    ASSERT_EQ(add(2, {32}).result, R::applied);
    EXPECT_EQ(history.undo_span(), 1u);
    ASSERT_EQ(history_step(CorrectionKind::undo).result, R::applied);
    EXPECT_EQ(seconds_of(racers[2]), (std::vector<int32_t>{12, 22}));
    // With the lone add taken back, the group is next to undo and the lone add is next to redo.
    EXPECT_EQ(history.undo_span(), 3u);
    EXPECT_EQ(history.redo_span(), 1u);

    ASSERT_EQ(history_step(CorrectionKind::undo).result, R::applied);
    EXPECT_EQ(seconds_of(racers[1]), (std::vector<int32_t>{10, 40}));
    // Undone steps stay in the history for a redo; only the count of those in effect goes back to
    // 0.
    EXPECT_EQ(history.done, 0u);
    EXPECT_EQ(history.redo_span(), 3u);
    ASSERT_EQ(history_step(CorrectionKind::redo).result, R::applied);
    EXPECT_EQ(seconds_of(racers[1]), (std::vector<int32_t>{10, 18, 24, 30, 40}));
    EXPECT_EQ(history.done, 3u);
    // The lone add of racer 2 was undone first and still waits behind the group.
    EXPECT_EQ(history.redo_span(), 1u);
}

// Each group also holds 18, which racer 1 could take on its own. In the first two cases it comes
// before the refused moment, so writing the steps one by one would leave it behind.
TEST_F(AddedTogether, OneRefusedLeavesAllAsTheyWere) {
    const RacerRecords before = racers;
    struct Refused {
        std::vector<int32_t> seconds;
        R want;
    };
    const Refused cases[] = {
        {{18, 22, 30}, R::same_moment},  // racer 2 crossed at 22
        {{18, 250}, R::after_now},
        {{0, 18}, R::before_start},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.seconds.back());
        EXPECT_EQ(add(1, c.seconds).result, c.want);
        EXPECT_EQ(racers, before);
        EXPECT_TRUE(history.steps.empty());
    }
}

TEST_F(AddedTogether, JoinedOnlyToAnAddOfTheSameRacer) {
    ASSERT_EQ(add(1, {18}).result, R::applied);
    Correction c;
    c.kind = CorrectionKind::add_at;
    c.racer = 2;
    c.moment_ms = at(30);
    // The step before belongs to racer 1, so this 1 must not tie the two together; if it did, the
    // undo span would be 2 and one undo would touch both racers.
    c.lap = 1;  // as a journal line could say it
    ASSERT_EQ(correct_records(racers, history, c, frame).result, R::applied);
    EXPECT_FALSE(history.steps.back().joined);
    EXPECT_EQ(history.undo_span(), 1u);
}

TEST_F(AddedTogether, SeenLastCrossingGuardsTheWholeGroup) {
    // The steps claim that 10 was the last crossing seen, but racer 1 also crossed at 40, so the
    // group rests on an outdated view.
    std::vector<Correction> cs = added_crossings(1, {at(18), at(24)}, start, at(10));
    EXPECT_EQ(correct_records_together(racers, history, cs, frame).result, R::crossed_meanwhile);
    EXPECT_EQ(racers[1].laps, 2);
}

TEST(SpreadOver, EvenlyInsideTheInterruptionOnHundredths) {
    struct Case {
        int32_t from, to, count;
        std::vector<int32_t> want_after_start;
    };
    // The span is cut into count + 1 equal parts: 17'000 / 4 = 4'250 gives 19'250, 23'500 and
    // 27'750. Moments go down to the hundredth: 10'008 becomes 10'000 and drops out as the start
    // itself, while 10'016 becomes 10'010. An empty or reversed request gives nothing.
    const Case cases[] = {
        {15'000, 32'000, 3, {19'250, 23'500, 27'750}},
        {15'000, 32'000, 1, {23'500}},
        {10'000, 10'025, 2, {10'010}},  // the first falls on the interruption's own start
        {15'000, 32'000, 0, {}},
        {32'000, 15'000, 2, {}},
        {1'000, 1'020, 3, {1'010}},  // no room for three hundredths: only those inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<int32_t> got;
        for (const int32_t m : spread_over(c.from, c.to, c.count, start)) got.push_back(m - start);
        EXPECT_EQ(got, c.want_after_start);
    }
    // A race that runs across midnight keeps the clock's moments within the day.
    const int32_t late = platform::ms_per_day - 10'000;
    // The middle is 15'000 after a start 10'000 before midnight, which is 5'000 into the new day.
    EXPECT_EQ(spread_over(5'000, 25'000, 1, late), (std::vector<int32_t>{5'000}));
}

// The entry point on a live race: one undo takes back the whole group.
class AddedTogetherInARace : public testing::RaceTest {
  protected:
    testing::InlineDispatcher ui;
    TUpdate_Thread worker{race, ui, nullptr};

    void SetUp() override {
        arm(3, 1'000);
        start_at(start);
    }
    // The clock is set first so that the pass is registered at that moment; the scan then runs on
    // the test thread, so the record is up to date on return.
    void cross(int32_t k, int32_t seconds) {
        clock.set(at(seconds));
        register_pass(race, k);
        worker.scan();
    }
};

TEST_F(AddedTogetherInARace, OneUndoAndOneRedoOnTheBoard) {
    cross(1, 10);
    cross(1, 40);
    clock.set(at(60));
    const std::vector<Correction> cs =
        added_crossings(1, {at(20), at(30)}, start, correction_options(race, 1).last_pass_ms);
    const CorrectionPreview preview = preview_corrections(race, cs);
    ASSERT_EQ(preview.report.result, R::applied);
    EXPECT_EQ(seconds_of(preview.after[1]), (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_EQ(record(1).laps, 2) << "a preview changes nothing";
    ASSERT_EQ(try_corrections(race, cs).result, R::applied);
    EXPECT_EQ(seconds_of(record(1)), (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_TRUE(record(1).pending);
    Correction undo;
    undo.kind = CorrectionKind::undo;
    // A single undo is handed in here, not one for each step, and it still covers the group: 4
    // laps go to 2, not 3.
    EXPECT_EQ(preview_correction(race, undo).after[1].laps, 2);
    ASSERT_TRUE(apply_correction(race, undo));
    EXPECT_EQ(seconds_of(record(1)), (std::vector<int32_t>{10, 40}));
    EXPECT_FALSE(correction_options(race, 1).can_undo);
    Correction redo;
    redo.kind = CorrectionKind::redo;
    ASSERT_TRUE(apply_correction(race, redo));
    EXPECT_EQ(seconds_of(record(1)), (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_FALSE(correction_options(race, 1).can_redo);
}

}  // namespace
}  // namespace engine
