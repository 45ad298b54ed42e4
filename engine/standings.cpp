/*
 * Ranks racers by laps, then by a time key. standings_snapshot copies what is needed under
 * racers_lock, standings_pass works on that copy alone and so needs no lock, and apply_standings
 * turns the result into texts. The snapshot also carries the records' generation, by which a reset
 * made after it can be noticed.
 */
#include "engine/standings.h"

#include <algorithm>

#include "engine/text_forms.h"

namespace engine {
namespace {

constexpr int32_t placed = -500;  // below every lap count

int32_t base_time(const StandingsInput& input, const StandingsRacer& r) {
    if (input.state == RaceState::race_finished_confirmed || r.laps == 0) return r.finish_ms;
    // Measured from the start rather than from midnight, so that a race across
    // midnight keeps the order of its crossings; all racers with laps move by
    // the same constant, which leaves their order as it was.
    return platform::ms_since(input.race_start_ms, r.last_counted_pass_ms);
}

}  // namespace

bool standings_ranked_state(RaceState state) {
    switch (state) {
        case RaceState::race_started:
        case RaceState::race_stopped:
        case RaceState::race_finished:
        case RaceState::race_finished_confirmed:
            return true;
        case RaceState::race_aborted:
        case RaceState::preparation_aborted:
            break;
    }
    return false;
}

StandingsInput standings_snapshot(RaceData& race) {
    StandingsInput input;
    std::lock_guard lock(race.racers_lock);
    input.state = race.race_state.load();
    input.racer_count = std::clamp(race.racer_count.load(), 0, racer_slots);
    input.race_start_ms = race.race_start_ms.load();
    input.generation = race.records_generation.load();
    for (int32_t k = 1; k <= input.racer_count; ++k) {
        const TRacer& r = race.racers[k];
        // prev_pass_ms, not last_pass_ms: count_lap moves it on to the crossing just counted,
        // while last_pass_ms may belong to one still waiting.
        input.racers[k] = {r.laps, r.best_lap_ms, r.finish_ms, r.prev_pass_ms};
    }
    return input;
}

Standings standings_pass(const StandingsInput& input) {
    Standings out;
    const int32_t n = std::clamp(input.racer_count, 0, racer_slots);

    int32_t best = 999'999'999;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t b = input.racers[k].best_lap_ms;
        // Zero means no lap yet and is skipped. The strict comparison leaves an equal best lap
        // with the lower racer number.
        if (b > 0 && b < best) {
            best = b;
            out.fastest = k;
        }
    }

    std::array<int32_t, racer_slots + 1> laps{};
    std::array<int32_t, racer_slots + 1> key{};
    for (int32_t k = 1; k <= n; ++k) {
        laps[k] = input.racers[k].laps;
        // In a confirmed race this is finish_ms twice, which orders racers just as finish_ms does.
        key[k] = base_time(input, input.racers[k]) + input.racers[k].finish_ms;
    }

    int32_t place = 0;
    // Each round places at least one racer, so n rounds are enough; ties use up fewer.
    for (int32_t round = 0; round < n && place < n; ++round) {
        int32_t leader = placed;
        for (int32_t k = 1; k <= n; ++k) leader = std::max(leader, laps[k]);
        if (leader == placed) break;
        bool found = false;
        int32_t best_key = 0;
        for (int32_t k = 1; k <= n; ++k) {
            // `found` lets the first candidate in whatever its key, so best_key needs no special
            // starting value.
            if (laps[k] == leader && (!found || key[k] < best_key)) {
                best_key = key[k];
                found = true;
            }
        }
        ++place;
        // Everyone equal to the leader shares the place. Laps 10, 10, 9 with keys 500, 500, 700
        // give places 1, 1, 2.
        for (int32_t k = 1; k <= n; ++k) {
            if (laps[k] == leader && key[k] == best_key) {
                out.place[k] = place;
                laps[k] = placed;
            }
        }
    }
    return out;
}

void apply_standings(const Standings& standings, int32_t racer_count, PlaceTexts& texts) {
    texts[0] = two_digit_text(standings.fastest);
    const int32_t n = std::clamp(racer_count, 0, racer_slots);
    for (int32_t k = 1; k <= n; ++k) texts[k] = two_digit_text(standings.place[k]);
    // A panel outside the race reads as the reset left it, never an earlier race's place.
    for (int32_t k = n + 1; k <= racer_slots; ++k) texts[k] = two_digit_text(0);
}

}  // namespace engine
