#include "engine/crossing_input.h"

#include <atomic>

#include "platform/core/key_codes.h"

namespace engine {
namespace {

std::atomic<RaceData*> keyboard_race{nullptr};
std::atomic<KeySink*> key_sink{nullptr};

}  // namespace

bool register_pass(RaceData& race, int32_t k) {
    if (k < 1 || k > race.racer_count.load() || k > racer_slots) return false;
    const int32_t t = platform::now_ms();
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
    race.lap_event.set();
    return true;
}

void bind_key_sink(KeySink* sink) {
    key_sink.store(sink);
}

bool press_pass(RaceData& race, int32_t k) {
    const bool accepted = register_pass(race, k);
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
        } else {
            register_pass(*race, k);
        }
    }
    return 1;
}

void bind_keyboard_race(RaceData* race) {
    keyboard_race.store(race);
}

}  // namespace engine
