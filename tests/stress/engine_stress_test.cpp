/*
 * Runs seeded races through RaceDriver for two minimum lap times and judges each at its end. The
 * driver collects problems while the race runs; afterwards the confirmed standings are compared
 * with places computed separately from the raw records and with the place texts shown last. Rounds
 * use consecutive seeds and stop after the first failing race, so its seed is the last one
 * printed.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <string>

#include "engine/standings.h"
#include "race_driver.h"

namespace stress {
namespace {

using engine::RaceState;

// One race from start to confirmation, judged as it runs and at its end.
void check_one_race(const StressConfig& config) {
    std::cout << "[   seed   ] " << config.seed << " (ECOBOARD_STRESS_SEED replays it)\n";
    RaceDriver driver(config);
    driver.run();
    const StressFigures& f = driver.figures();
    std::cout << "[  figures ] " << f.register_calls << " register_pass calls, " << f.accepted
              << " accepted, " << f.ambiguous << " racing the lap worker, " << f.merged
              << " merged, " << f.counted_at_confirmation << " waiting at the confirmation; "
              << f.racer_shows << " ShowRacer, " << f.place_shows << " ShowPlaces, "
              << f.clock_shows << " ShowClock; " << f.corrections << " corrections, "
              << f.corrections_applied << " applied, " << f.corrections_counted
              << " counting a waiting crossing first\n";

    EXPECT_EQ(driver.problem_count(), 0) << problem_report(driver);

    const engine::StandingsInput final_records = engine::standings_snapshot(driver.race());
    // A failed ASSERT leaves only this function; the caller's loop then ends through HasFailure.
    ASSERT_EQ(final_records.state, RaceState::race_finished_confirmed);
    ASSERT_EQ(final_records.racer_count, RaceDriver::racers);
    const engine::Standings standings = engine::standings_pass(final_records);
    RacerTable records;
    {
        std::lock_guard lock(driver.race().racers_lock);
        records = driver.race().racers;
    }
    // confirmed_places ranks from laps and finish_ms with its own code, so an error in
    // standings_pass is not repeated on the expected side.
    EXPECT_EQ(standings.place, confirmed_places(records, RaceDriver::racers));

    // Applying the final standings to a copy of the shown texts must change nothing; a difference
    // means the display did not end on the confirmed places.
    engine::PlaceTexts expected = driver.shown_places();
    engine::apply_standings(standings, final_records.racer_count, expected);
    EXPECT_EQ(driver.shown_places(), expected) << "the places shown last";

    // The schedule did reach the engine: every racer ends with laps.
    for (int32_t k = 1; k <= RaceDriver::racers; ++k) {
        EXPECT_GT(final_records.racers[k].laps, 0) << "racer " << k;
    }
}

class EngineUnderLoad : public ::testing::TestWithParam<int32_t> {};

TEST_P(EngineUnderLoad, CountsEveryCrossingOnceAndEndsWithTheConfirmedPlaces) {
    StressConfig config;
    config.min_lap_ms = GetParam();
    // Adding the minimum lap passes a different number to stress_seed for each of the two
    // instances.
    const uint32_t first_seed = stress_seed(20'240'601u + static_cast<uint32_t>(config.min_lap_ms));
    RecordProperty("first_seed", std::to_string(first_seed));
    const int32_t rounds = stress_rounds(10);
    for (int32_t round = 0; round < rounds && !HasFailure(); ++round) {
        config.seed = first_seed + static_cast<uint32_t>(round);
        SCOPED_TRACE("seed " + std::to_string(config.seed));
        check_one_race(config);
    }
}

INSTANTIATE_TEST_SUITE_P(MinimumLap, EngineUnderLoad, ::testing::Values(0, 5'000),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "min_lap_" + std::to_string(info.param) + "ms";
                         });

}  // namespace
}  // namespace stress
