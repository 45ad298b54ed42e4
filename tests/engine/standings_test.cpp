/*
 * Follows race results from the live records to the place panels. standings_snapshot copies the
 * race into a StandingsInput, standings_pass turns that into places and the fastest racer, and
 * apply_standings writes them as texts; each step is tested on its own, so the ranking table needs
 * no running race. Racer numbers start at 1 in these arrays, and slot 0 of the texts holds the
 * fastest racer. standings_ranked_state tells which race states have results to rank.
 */
#include "engine/standings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"

namespace engine {
namespace {

// The field order differs from the engine's racer entry, which takes best lap and finish time
// before the last crossing; input_of rearranges them. All four are int32_t, so a swapped pair
// would still compile.
struct Row {
    int32_t laps;
    int32_t last_counted_pass_ms;
    int32_t best_lap_ms;
    int32_t finish_ms;
};

StandingsInput input_of(RaceState state, int32_t race_start_ms, const std::vector<Row>& rows) {
    StandingsInput in;
    in.state = state;
    in.race_start_ms = race_start_ms;
    in.racer_count = static_cast<int32_t>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Row 0 describes racer 1, so slot 0 keeps its default.
        in.racers[i + 1] = {r.laps, r.best_lap_ms, r.finish_ms, r.last_counted_pass_ms};
    }
    return in;
}

std::vector<int32_t> places_of(const Standings& s, int32_t n) {
    // Skips slot 0 and stops after racer n, so places left above the count are not compared.
    return std::vector<int32_t>(s.place.begin() + 1, s.place.begin() + 1 + n);
}

struct StandingsCase {
    const char* name;
    RaceState state;
    int32_t race_start_ms;
    std::vector<Row> rows;
    // Number of the racer with the best lap, 0 while nobody has one.
    int32_t fastest;
    // Place of each racer in number order, not the racers in ranking order: {2, 1} means racer 2
    // leads.
    std::vector<int32_t> places;
};

class StandingsPass : public ::testing::TestWithParam<StandingsCase> {};

TEST_P(StandingsPass, RanksByLapsThenTimeKey) {
    const StandingsCase& c = GetParam();
    const Standings s = standings_pass(input_of(c.state, c.race_start_ms, c.rows));
    EXPECT_EQ(s.fastest, c.fastest);
    EXPECT_EQ(places_of(s, static_cast<int32_t>(c.rows.size())), c.places);
}

constexpr auto started = RaceState::race_started;
constexpr auto stopped = RaceState::race_stopped;
constexpr auto confirmed = RaceState::race_finished_confirmed;
constexpr int32_t nine_fifty_nine = 35'970'000;  // 09:59:30
constexpr int32_t ten = testing::ten_oclock;

// More laps win. Equal laps are split by the earlier last crossing, or once confirmed by the
// smaller finish_ms. Equal keys share a place and the next racer takes the next number: the first
// case gives 2, 1, 2, 3, 4. Equal best laps go to the lower racer number. Crossings are compared
// as time since the start: in the midnight case the start is 60 s before midnight, so a crossing
// at 2'000 lies 62 s after it and loses to the one at 59 s.
INSTANTIATE_TEST_SUITE_P(
    Table, StandingsPass,
    ::testing::Values(
        StandingsCase{"worked_example_running",
                      started,
                      nine_fifty_nine,
                      {{3, 36'000'500, 9'800, 0},
                       {4, 36'010'000, 9'500, 0},
                       {3, 36'000'500, 9'500, 0},
                       {3, 36'002'000, 10'100, 0},
                       {0, nine_fifty_nine, 0, 0}},
                      2,
                      {2, 1, 2, 3, 4}},
        StandingsCase{"worked_example_confirmed",
                      confirmed,
                      nine_fifty_nine,
                      {{10, ten + 1, 9'000, 4'200},
                       {10, ten + 2, 9'100, 0},
                       {11, ten + 3, 8'900, 12'000},
                       {10, ten + 4, 9'000, 4'200}},
                      3,
                      {3, 2, 1, 3}},
        StandingsCase{"no_laps_yet",
                      started,
                      ten,
                      {{0, ten, 0, 0}, {0, ten, 0, 0}, {0, ten, 0, 0}},
                      0,
                      {1, 1, 1}},
        StandingsCase{"first_lap_of_one_racer",
                      started,
                      ten,
                      {{0, ten, 0, 0}, {1, ten + 20'000, 20'000, 0}, {0, ten, 0, 0}},
                      2,
                      {2, 1, 2}},
        StandingsCase{"same_millisecond_shares_then_next_number",
                      started,
                      ten,
                      {{5, ten + 90'000, 17'000, 0},
                       {5, ten + 80'000, 16'000, 0},
                       {5, ten + 80'000, 15'000, 0},
                       {4, ten + 70'000, 17'000, 0}},
                      3,
                      {2, 1, 1, 3}},
        StandingsCase{"equal_best_lap_lower_number_is_fastest",
                      started,
                      ten,
                      {{2, ten + 30'000, 15'500, 0},
                       {2, ten + 31'000, 15'000, 0},
                       {2, ten + 29'000, 15'000, 0}},
                      2,
                      {2, 3, 1}},
        StandingsCase{"more_laps_beats_earlier_crossing",
                      started,
                      ten,
                      {{3, ten + 30'000, 9'000, 0}, {4, ten + 45'000, 11'000, 0}},
                      1,
                      {2, 1}},
        StandingsCase{"confirmed_zero_seconds_share_whatever_the_crossings",
                      confirmed,
                      ten,
                      {{7, ten + 400'000, 50'000, 0},
                       {7, ten + 470'000, 51'000, 0},
                       {7, ten + 481'000, 49'000, 1'000},
                       {6, ten + 479'000, 60'000, 0}},
                      3,
                      {1, 1, 2, 3}},
        StandingsCase{"after_stop_closed_racer_behind_open_one",
                      stopped,
                      ten,
                      // Stop at ten + 300 000: racer 1 closed at +303 000, racer 2 not yet.
                      {{6, ten + 303'000, 40'000, 3'000}, {6, ten + 290'000, 41'000, 0}},
                      1,
                      {2, 1}},
        StandingsCase{"race_across_midnight_keeps_crossing_order",
                      started,
                      platform::ms_per_day - 60'000,
                      {{3, 2'000, 20'000, 0}, {3, platform::ms_per_day - 1'000, 19'000, 0}},
                      2,
                      {2, 1}},
        StandingsCase{"twelve_racers_all_apart",
                      started,
                      ten,
                      {{12, ten + 1, 1, 0},
                       {11, ten + 2, 2, 0},
                       {10, ten + 3, 3, 0},
                       {9, ten + 4, 4, 0},
                       {8, ten + 5, 5, 0},
                       {7, ten + 6, 6, 0},
                       {6, ten + 7, 7, 0},
                       {5, ten + 8, 8, 0},
                       {4, ten + 9, 9, 0},
                       {3, ten + 10, 10, 0},
                       {2, ten + 11, 11, 0},
                       {1, ten + 12, 12, 0}},
                      1,
                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyStandings, WritesTwoDigitTextsAndZeroesThePanelsAboveTheCount) {
    // An earlier race of eight left its places in 7 and 8.
    PlaceTexts texts{};
    texts[7] = "07";
    texts[8] = "02";
    Standings s;
    s.fastest = 4;
    // Slot 0 is no racer's place. The 99s belong to racers 7 and 8, above the count of six, and
    // must not reach the texts.
    s.place = {0, 1, 2, 2, 3, 10, 6, 99, 99};
    apply_standings(s, 6, texts);
    const PlaceTexts expected{"04", "01", "02", "02", "03", "10", "06", "00",
                              "00", "00", "00", "00", "00", "00", "00", "00"};
    EXPECT_EQ(texts, expected);
}

TEST(ApplyStandings, NoFastestRacerIsShownAsZeroes) {
    // The texts start out empty, so each 00 below must have been written by the call, the one at
    // racer_slots included.
    PlaceTexts texts{};
    apply_standings(Standings{}, 0, texts);
    EXPECT_EQ(texts[0], "00");
    EXPECT_EQ(texts[1], "00");
    EXPECT_EQ(texts[racer_slots], "00");
}

const char* state_name(RaceState state) {
    // No default label, so compilers that warn about unhandled enumerators can point here when a
    // state is added. The return after the switch covers a value outside the enumeration.
    switch (state) {
        case RaceState::race_aborted:
            return "race_aborted";
        case RaceState::race_started:
            return "race_started";
        case RaceState::race_stopped:
            return "race_stopped";
        case RaceState::race_finished:
            return "race_finished";
        case RaceState::race_finished_confirmed:
            return "race_finished_confirmed";
        case RaceState::preparation_aborted:
            return "preparation_aborted";
    }
    return "unknown";
}

struct StateCase {
    RaceState state;
    bool ranked;
};

class RankedState : public ::testing::TestWithParam<StateCase> {};
TEST_P(RankedState, OnlyStatesWithResults) {
    EXPECT_EQ(standings_ranked_state(GetParam().state), GetParam().ranked);
}
// The four states from start to confirmation are ranked; both aborted states are not.
INSTANTIATE_TEST_SUITE_P(Table, RankedState,
                         ::testing::Values(StateCase{RaceState::race_aborted, false},
                                           StateCase{RaceState::race_started, true},
                                           StateCase{RaceState::race_stopped, true},
                                           StateCase{RaceState::race_finished, true},
                                           StateCase{RaceState::race_finished_confirmed, true},
                                           StateCase{RaceState::preparation_aborted, false}),
                         [](const auto& info) {
                             return std::string(state_name(info.param.state));
                         });

class Snapshot : public testing::RaceTest {};

TEST_F(Snapshot, TakesTheLastCountedCrossingAndTheRaceOnce) {
    arm(3);
    start_at(ten);
    {
        // The braces release the lock before the snapshot is taken, so a snapshot that locks the
        // records itself cannot deadlock on the same thread.
        std::lock_guard lock(race.racers_lock);
        TRacer& r = race.racers[2];
        r.laps = 2;
        r.pass_ms[2] = ten + 40'000;
        // The counted crossing is 7 s older than the accepted one. The snapshot has to give this
        // one, or a racer's place would rest on a lap that is not in laps yet.
        r.prev_pass_ms = ten + 40'000;
        r.last_pass_ms = ten + 47'000;  // accepted, not yet counted
        r.best_lap_ms = 19'000;
        r.finish_ms = 7'000;
        race.racers[4].laps = 9;  // above the count
    }
    const StandingsInput in = standings_snapshot(race);
    EXPECT_EQ(in.state, RaceState::race_started);
    EXPECT_EQ(in.racer_count, 3);
    EXPECT_EQ(in.race_start_ms, ten);
    EXPECT_EQ(in.racers[2].laps, 2);
    EXPECT_EQ(in.racers[2].last_counted_pass_ms, ten + 40'000);
    EXPECT_EQ(in.racers[2].best_lap_ms, 19'000);
    EXPECT_EQ(in.racers[2].finish_ms, 7'000);
    // Racer 4 has nine laps in the records, but the count is 3, so the snapshot leaves that entry
    // at zero.
    EXPECT_EQ(in.racers[4].laps, 0);
}

}  // namespace
}  // namespace engine
