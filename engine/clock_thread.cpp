#include "engine/clock_thread.h"

#include <utility>

#include "engine/text_forms.h"
#include "platform/core/signal.h"

namespace engine {

int32_t race_elapsed_ms(int32_t start_ms, int32_t t) {
    // A race ends by time within minutes, so a difference of more than half a
    // day can only be a start that lies after t.
    const int32_t d = platform::ms_since(start_ms, t);
    return d >= platform::ms_per_day / 2 ? 0 : d;
}

TClock_Thread::TClock_Thread(RaceData& race, platform::Dispatcher& ui, ShowClockFn show_clock,
                             FinishRaceFn finish_race, TimeSourceFn now)
    : TThread(ui, "clock worker"),
      race_(race),
      show_clock_(std::move(show_clock)),
      finish_race_(std::move(finish_race)),
      now_(std::move(now)) {}

TClock_Thread::~TClock_Thread() {
    Terminate();
    race_.clock_event.set();
    WaitFor();
}

void TClock_Thread::Execute() {
    while (!Terminated()) {
        if (pass()) rest();
    }
}

bool TClock_Thread::rest(int32_t idle_limit_ms) {
    if (race_seen_running) {
        platform::sleep_ms(10);
        return true;
    }
    // The start sets the signal after race_state, so a start that came after
    // this pass read the state is still waiting here as a set signal.
    return race_.clock_event.wait(idle_limit_ms);
}

bool TClock_Thread::pass() {
    // The time first: an update then never shows a moment after a stop that
    // this pass saw as a running race. The generation comes before the state,
    // so a reset after the state was read drops the display composed here.
    const int32_t t = now_();
    const uint32_t composed_generation = race_.records_generation.load();
    const RaceState state = race_.race_state.load();
    race_seen_running = state == RaceState::race_started;
    if (platform::ms_since(clock_last_tick_ms, t) <= 50) return true;
    if (!race_seen_running) return true;
    const int32_t start_ms = race_.race_start_ms.load();
    const int32_t origin_ms = race_.clock_origin_ms.load();
    if (race_elapsed_ms(start_ms, t) >= race_.race_duration_ms.load()) {
        // No display update on this pass: the clock keeps its last second.
        Synchronize([this] {
            if (finish_race_) finish_race_();
        });
        return false;
    }
    const int32_t elapsed = race_elapsed_ms(origin_ms, t);
    const int32_t minutes = elapsed / 60'000;
    const int32_t seconds = (elapsed - minutes * 60'000) / 1'000;
    minutes_text = two_digit_text(minutes);
    seconds_text = two_digit_text(seconds);
    generation = composed_generation;
    Synchronize([this] { ShowClock(); });
    clock_last_tick_ms = t;
    return true;
}

void TClock_Thread::ShowClock() {
    // Composed before a stop and cancel or a restart cleared the board: the
    // old race time must not cover the reset clock nor hide the finish label.
    if (generation != race_.records_generation.load()) return;
    if (show_clock_) show_clock_(minutes_text, seconds_text);
}

}  // namespace engine
