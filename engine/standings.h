#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/race_data.h"

namespace engine {

// What one standings pass reads of a racer, taken as of one moment.
struct StandingsRacer {
    int32_t laps = 0;
    int32_t best_lap_ms = 0;
    int32_t finish_ms = 0;
    int32_t last_counted_pass_ms = 0;  // time of day of the crossing that completed the latest lap
};

struct StandingsInput {
    RaceState state = RaceState::race_aborted;
    int32_t racer_count = 0;
    int32_t race_start_ms = 0;
    uint32_t generation = 0;  // of the records the snapshot was taken from
    std::array<StandingsRacer, racer_slots + 1> racers{};  // [1..racer_count]
};

struct Standings {
    int32_t fastest = 0;                           // racer number, 0 when no racer has a lap
    std::array<int32_t, racer_slots + 1> place{};  // [1..racer_count], dense ranking from 1
};

// Takes the snapshot under racers_lock.
StandingsInput standings_snapshot(RaceData& race);
// The ranking by laps, then by time key, equal results sharing a place.
Standings standings_pass(const StandingsInput& input);
// Whether a standings pass runs in this state.
bool standings_ranked_state(RaceState state);

using PlaceTexts = std::array<std::string, racer_slots + 1>;  // [0] fastest, [k] place of racer k
// Writes [0], [1..racer_count] and "00" for every entry above racer_count.
void apply_standings(const Standings& standings, int32_t racer_count, PlaceTexts& texts);

}  // namespace engine
