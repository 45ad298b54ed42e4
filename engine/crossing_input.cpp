#include "engine/crossing_input.h"

#include <atomic>

#include "platform/core/key_codes.h"

namespace engine {
namespace {

std::atomic<RaceData*> keyboard_race{nullptr};

}  // namespace

void register_pass(RaceData& race, int32_t k) {
    if (k < 1 || k > race.racer_count.load() || k > racer_slots) return;
    const int32_t t = platform::now_ms();
    {
        std::lock_guard lock(race.racers_lock);
        TRacer& racer = race.racers[k];
        if (racer.closed) return;
        if (platform::ms_since(racer.prev_pass_ms, t) < race.min_lap_ms.load()) return;
        const RaceState state = race.race_state.load();
        const bool closing = state == RaceState::race_stopped || state == RaceState::race_finished;
        // The arrays hold 120 laps; while the race runs a further lap is
        // refused, but the crossing that ends a racer's race always counts.
        if (!closing && racer.laps >= max_laps) return;
        racer.last_pass_ms = t;
        if (closing) {
            racer.closed = true;
            racer.finish_ms += platform::ms_since(race.stop_moment_ms.load(), t);
        }
        racer.pending = true;
        racer.uncounted = true;
    }
    race.lap_event.set();
}

intptr_t keyboard_hook(int32_t /*code*/, uintptr_t key, intptr_t /*flags*/) {
    const auto v = static_cast<uint16_t>(key & 0xFFFF);
    if (v < platform::VK_F1 || v > platform::VK_F12) return 0;
    if (RaceData* race = keyboard_race.load()) register_pass(*race, v - platform::VK_F1 + 1);
    return 1;
}

void bind_keyboard_race(RaceData* race) {
    keyboard_race.store(race);
}

}  // namespace engine
