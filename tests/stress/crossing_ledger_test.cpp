/*
 * Feeds hand-built records and crossing lists to ledger_problem, expected_verdict and
 * record_problem and compares the answers with known ones, using a table of named cases for each
 * function. The helper counted builds consistent records from offsets, and at builds the crossings
 * to match them; both add start, so the offsets in the tables can be compared directly. Neither
 * RacerLedger nor a running lap worker takes part, so the states are fixed and the results do not
 * depend on timing.
 */
#include "crossing_ledger.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/clock.h"

namespace stress {
namespace {

using engine::TRacer;

// Not zero, so a first lap measured from 0 instead of the race start would come out wrong.
constexpr int32_t start = 36'000'000;

// A record as a correct lap worker leaves it after counting `passes`
// (offsets from the start); `waiting` adds an accepted, uncounted crossing.
TRacer counted(const std::vector<int32_t>& passes, int32_t waiting = -1) {
    TRacer r;
    r.closed = false;
    r.prev_pass_ms = start;
    for (const int32_t at : passes) {
        const int32_t n = ++r.laps;
        r.pass_ms[n] = start + at;
        r.lap_ms[n] = platform::ms_since(r.prev_pass_ms, start + at);
        // The strict comparison keeps the earlier of equal laps, as record_problem demands; the
        // first lap is taken unconditionally because there is no best lap yet.
        if (n == 1 || r.lap_ms[n] < r.best_lap_ms) {
            r.best_lap_ms = r.lap_ms[n];
            r.best_lap_no = n;
        }
        r.prev_pass_ms = start + at;
        r.last_pass_ms = start + at;
    }
    if (waiting >= 0) {
        r.last_pass_ms = start + waiting;
        r.pending = r.uncounted = true;
    }
    return r;
}

// Accepted crossing at an offset from the start, with its flags.
Accepted at(int32_t offset, bool may_merge_prev = false, bool prev_must_merge = false,
            bool must_keep = false) {
    // The order must follow the members of Accepted: the three flags share one type, so swapping
    // two of them would still compile.
    return {start + offset, may_merge_prev, prev_must_merge, must_keep};
}

struct LedgerCase {
    const char* name;
    std::vector<Accepted> accepted;
    TRacer record;
    bool holds;
};

class LedgerMatching : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(LedgerMatching, TellsLostAndDoubledCrossingsFromMerges) {
    const LedgerCase& c = GetParam();
    const auto problem = ledger_problem(c.accepted, c.record);
    EXPECT_EQ(!problem.has_value(), c.holds) << problem.value_or("no problem found");
}

// Crossings at 10 and 20 with only 20 counted fail, since 20 carries no merge flag and 10 is left
// over; 10 and 12 with the flag hold on a single lap at 12. Two crossings at 10, the second
// flagged, hold with one lap or with two. For 10 and 12, must_keep on the first forbids the merge
// and prev_must_merge on the second forbids the split.
INSTANTIATE_TEST_SUITE_P(
    Cases, LedgerMatching,
    ::testing::Values(
        LedgerCase{"one_lap_each", {at(10), at(20), at(30)}, counted({10, 20, 30}), true},
        LedgerCase{"merged_while_waiting", {at(10), at(12, true)}, counted({12}), true},
        LedgerCase{"lost_when_nothing_waited", {at(10), at(20)}, counted({20}), false},
        LedgerCase{"last_crossing_lost", {at(10), at(20, true)}, counted({10}), false},
        LedgerCase{"counted_twice", {at(10), at(20)}, counted({10, 20, 20}), false},
        LedgerCase{"counted_unaccepted", {at(10)}, counted({10, 15}), false},
        LedgerCase{"one_millisecond_merged", {at(10), at(10, true)}, counted({10}), true},
        LedgerCase{"one_millisecond_split", {at(10), at(10, true)}, counted({10, 10}), true},
        LedgerCase{"merge_after_it_was_counted",
                   {at(10, false, false, true), at(12, true)},
                   counted({12}),
                   false},
        LedgerCase{
            "split_where_it_had_to_merge", {at(10), at(12, true, true)}, counted({10, 12}), false},
        LedgerCase{"waiting_stands_for_its_lap", {at(10), at(20)}, counted({10}, 20), true},
        LedgerCase{
            "waiting_after_a_merge", {at(10), at(20, true), at(25, true)}, counted({10}, 25), true},
        LedgerCase{"nothing_taken_nothing_counted", {}, counted({}), true},
        LedgerCase{"a_lap_from_nowhere", {}, counted({10}), false}),
    [](const auto& info) { return info.param.name; });

struct VerdictCase {
    const char* name;
    TRacer before;
    int32_t t_offset;
    int32_t min_lap_ms;
    bool closing;
    Verdict verdict;
};

// The case using it tries a closing crossing 54000 ms later with no minimum lap, so closed alone
// explains the refusal.
TRacer closed_record() {
    TRacer r = counted({6'000});
    r.closed = true;
    return r;
}

// One pass per millisecond from the start fills the arrays. With a crossing waiting there is one
// lap less, and counting it would take the last entry: a new crossing is taken before that happens
// and refused afterwards, unless it closes the race.
TRacer full_record(int32_t waiting = -1) {
    std::vector<int32_t> passes;
    for (int32_t n = 1; n <= engine::max_laps - (waiting >= 0 ? 1 : 0); ++n) passes.push_back(n);
    return counted(passes, waiting);
}

class AcceptanceRules : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(AcceptanceRules, JudgeTheRecordBeforeTheCall) {
    const VerdictCase& c = GetParam();
    EXPECT_EQ(expected_verdict(c.before, start + c.t_offset, c.min_lap_ms, c.closing), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptanceRules,
    ::testing::Values(
        VerdictCase{"closed", closed_record(), 60'000, 0, true, Verdict::reject},
        VerdictCase{"short_first_lap", counted({}), 4'999, 5'000, false, Verdict::reject},
        VerdictCase{"exact_first_lap", counted({}), 5'000, 5'000, false, Verdict::accept},
        VerdictCase{"after_counted", counted({6'000}), 11'000, 5'000, false, Verdict::accept},
        VerdictCase{"too_soon_after_counted", counted({6'000}), 10'999, 5'000, false,
                    Verdict::reject},
        VerdictCase{"hangs_on_the_worker", counted({6'000}, 12'000), 13'000, 5'000, false,
                    Verdict::either},
        VerdictCase{"far_enough_either_way", counted({6'000}, 12'000), 17'000, 5'000, false,
                    Verdict::accept},
        VerdictCase{"no_minimum_same_millisecond", counted({6'000}, 6'000), 6'000, 0, false,
                    Verdict::accept},
        VerdictCase{"arrays_full_while_running", full_record(), 200'000, 0, false, Verdict::reject},
        VerdictCase{"arrays_full_closing", full_record(), 200'000, 0, true, Verdict::accept},
        VerdictCase{"last_room_waiting", full_record(150'000), 200'000, 0, false, Verdict::either}),
    [](const auto& info) { return info.param.name; });

struct RecordCase {
    const char* name;
    void (*spoil)(TRacer&);
    bool holds;
};

class RecordInvariants : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordInvariants, CatchAnInconsistentRecord) {
    const RecordCase& c = GetParam();
    // Laps of 30000, 24000, 24000 and 30000 ms, with a crossing waiting 32000 ms after the last.
    // The best lap must be lap 2, and the tie lets a case wrongly claim lap 3.
    TRacer r = counted({30'000, 54'000, 78'000, 108'000}, 140'000);
    c.spoil(r);
    const auto problem = record_problem(r, start, 5'000);
    EXPECT_EQ(!problem.has_value(), c.holds) << problem.value_or("no problem found");
}

// The empty spoil shows that the base record holds, so a problem in another case comes from its
// own change. Clearing both flags fails as well: last_pass_ms then stays 140000 after the start
// while the last counted pass is at 108000.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordInvariants,
    ::testing::Values(
        RecordCase{"as_counted", [](TRacer&) {}, true},
        RecordCase{"lap_time_off", [](TRacer& r) { r.lap_ms[2] += 1; }, false},
        RecordCase{"first_lap_not_from_start", [](TRacer& r) { r.pass_ms[1] += 10; }, false},
        RecordCase{"later_of_equal_laps_best", [](TRacer& r) { r.best_lap_no = 3; }, false},
        RecordCase{"best_not_least", [](TRacer& r) { r.best_lap_ms = r.lap_ms[1]; }, false},
        RecordCase{"prev_pass_behind", [](TRacer& r) { r.prev_pass_ms = r.pass_ms[3]; }, false},
        RecordCase{"waiting_not_pending", [](TRacer& r) { r.pending = false; }, false},
        RecordCase{"waiting_counted_but_left", [](TRacer& r) { r.uncounted = r.pending = false; },
                   false},
        RecordCase{"entry_beyond_laps", [](TRacer& r) { r.lap_ms[5] = 1; }, false},
        RecordCase{"laps_beyond_arrays", [](TRacer& r) { r.laps = engine::max_laps + 1; }, false},
        RecordCase{"waiting_too_soon", [](TRacer& r) { r.last_pass_ms = r.pass_ms[4] + 4'999; },
                   false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace stress
