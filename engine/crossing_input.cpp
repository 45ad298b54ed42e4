#include "engine/crossing_input.h"

#include <algorithm>
#include <atomic>

#include "engine/update_thread.h"
#include "platform/core/key_codes.h"

namespace engine {
namespace {

std::atomic<RaceData*> keyboard_race{nullptr};
std::atomic<KeySink*> key_sink{nullptr};
std::atomic<StationKeys*> station_keys{nullptr};

// A key of a boat the stations merge, unless a restore question holds the race's crossings
// (they are kept as keys then, to be counted if the race comes back).
bool merged_key(const RaceData& race, int32_t k) {
    return (race.merged_boats.load() & (uint32_t{1} << k)) != 0 && !race.holding.load() &&
           station_keys.load() != nullptr;
}

// Applies the acceptance rules to a crossing of racer k at moment t; true when accepted.
bool accept_pass(RaceData& race, int32_t k, int32_t t) {
    if (k < 1 || k > race.racer_count.load() || k > racer_slots) return false;
    {
        std::lock_guard lock(race.racers_lock);
        TRacer& racer = race.racers[k];
        if (racer.closed) return false;
        if (platform::ms_since(racer.prev_pass_ms, t) < race.min_lap_ms.load()) return false;
        const RaceState state = race.race_state.load();
        const bool closing = state == RaceState::race_stopped || state == RaceState::race_finished;
        // The arrays hold 120 laps; while the race runs a further lap is
        // refused, but the crossing that ends a racer's race always counts.
        if (!closing && racer.laps >= max_laps) return false;
        racer.last_pass_ms = t;
        if (closing) {
            racer.closed = true;
            racer.finish_ms += platform::ms_since(race.stop_moment_ms.load(), t);
        }
        racer.pending = true;
        racer.uncounted = true;
    }
    return true;
}

// True when `a` lies before `b` within half a day: a race crosses midnight, never half a day.
bool before(int32_t a, int32_t b) {
    const int32_t d = platform::ms_since(a, b);
    return d > 0 && d < platform::ms_per_day / 2;
}

}  // namespace

bool register_pass_at(RaceData& race, int32_t k, int32_t moment_ms) {
    const int32_t now = platform::now_ms();
    const int32_t t = before(now, moment_ms) ? now : moment_ms;
    if (race.holding.load()) {
        std::lock_guard lock(race.held_lock);
        if (race.holding.load()) {
            if (k < 1 || k > keyed_racers || race.held_count >= RaceData::held_capacity) {
                return false;
            }
            race.held[static_cast<std::size_t>(race.held_count++)] = {k, t};
            return true;
        }
    }
    if (k < 1 || k > race.racer_count.load() || k > racer_slots) return false;
    const RaceState state = race.race_state.load();
    if (state != RaceState::race_started && state != RaceState::race_stopped &&
        state != RaceState::race_finished) {
        return false;
    }
    RaceEvent waiting, counted;
    bool was_waiting = false;
    bool accepted = false;
    {
        std::lock_guard lock(race.racers_lock);
        TRacer& racer = race.racers[k];
        // A crossing still waiting for the lap worker is counted first: taking this one over it
        // would lose it, and it is the last crossing the shortest lap is measured from.
        if (racer.uncounted) {
            waiting = counted_lap_event(race, k);
            was_waiting = true;
        }
        accepted = !racer.closed && !before(t, racer.prev_pass_ms) &&
                   platform::ms_since(racer.prev_pass_ms, t) >= race.min_lap_ms.load();
        const bool closing =
            (state == RaceState::race_stopped || state == RaceState::race_finished) &&
            !before(t, race.stop_moment_ms.load());
        if (!closing && racer.laps >= max_laps) accepted = false;
        if (accepted) {
            racer.last_pass_ms = t;
            if (closing) {
                racer.closed = true;
                racer.finish_ms += platform::ms_since(race.stop_moment_ms.load(), t);
            }
            racer.pending = true;
            racer.uncounted = true;
            // Counted at once, as a released held crossing is, so the next report of a burst
            // finds it counted.
            counted = counted_lap_event(race, k);
        }
    }
    if (!accepted && !was_waiting) return false;
    // The worker clears `pending` and shows what was counted here.
    if (was_waiting) post_event(race, waiting);
    if (accepted) post_event(race, counted);
    race.lap_event.set();
    race.places_event.set();
    return accepted;
}

bool register_pass(RaceData& race, int32_t k) {
    const int32_t t = platform::now_ms();
    if (race.holding.load()) {
        std::lock_guard lock(race.held_lock);
        if (race.holding.load()) {
            // Kept to be counted if the race comes back: taken, as far as the key can tell.
            if (k < 1 || k > keyed_racers || race.held_count >= RaceData::held_capacity) {
                return false;
            }
            race.held[static_cast<std::size_t>(race.held_count++)] = {k, t};
            return true;
        }
    }
    if (!accept_pass(race, k, t)) return false;
    race.lap_event.set();
    return true;
}

void hold_crossings(RaceData& race) {
    std::lock_guard lock(race.held_lock);
    race.held_count = 0;
    race.holding.store(true);
}

void drop_held_crossings(RaceData& race) {
    std::lock_guard lock(race.held_lock);
    race.holding.store(false);
    race.held_count = 0;
}

void release_held_crossings(RaceData& race) {
    std::array<RaceData::HeldCrossing, RaceData::held_capacity> held;
    int32_t n = 0;
    {
        std::lock_guard lock(race.held_lock);
        race.holding.store(false);
        n = race.held_count;
        std::copy(race.held.begin(), race.held.begin() + n, held.begin());
        race.held_count = 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = held[static_cast<std::size_t>(i)].racer;
        if (!accept_pass(race, k, held[static_cast<std::size_t>(i)].moment_ms)) continue;
        RaceEvent counted;
        {
            std::lock_guard lock(race.racers_lock);
            counted = counted_lap_event(race, k);
        }
        post_event(race, counted);
    }
    race.lap_event.set();
    race.places_event.set();
}

void bind_key_sink(KeySink* sink) {
    key_sink.store(sink);
}

void bind_station_keys(StationKeys* keys) {
    station_keys.store(keys);
}

bool press_pass(RaceData& race, int32_t k) {
    const bool accepted = merged_key(race, k)
                              ? station_keys.load()->station_key(k, platform::now_ms())
                              : register_pass(race, k);
    if (KeySink* sink = key_sink.load()) sink->key_pressed(k, accepted);
    return accepted;
}

intptr_t keyboard_hook(int32_t /*code*/, uintptr_t key, intptr_t flags) {
    const auto v = static_cast<uint16_t>(key & 0xFFFF);
    if (v < platform::VK_F1 || v > platform::VK_F12) return 0;
    if (RaceData* race = keyboard_race.load()) {
        const int32_t k = v - platform::VK_F1 + 1;
        // Auto-repeats and the release are judged as before but are no key of their own.
        const bool fresh = (flags & (platform::KF_RELEASE | platform::KF_REPEAT)) == 0;
        if (fresh) {
            press_pass(*race, k);
        } else if (!merged_key(*race, k)) {
            register_pass(*race, k);
        }
    }
    return 1;
}

void bind_keyboard_race(RaceData* race) {
    keyboard_race.store(race);
}

}  // namespace engine
