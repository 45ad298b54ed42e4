#include "engine/clock_thread.h"

#include <utility>

#include "engine/text_forms.h"
#include "platform/core/signal.h"

namespace engine {

TClock_Thread::TClock_Thread(RaceData& race, platform::Dispatcher& ui, ShowClockFn show_clock,
                             FinishRaceFn finish_race)
    : TThread(ui, "clock worker"),
      race_(race),
      show_clock_(std::move(show_clock)),
      finish_race_(std::move(finish_race)) {}

TClock_Thread::~TClock_Thread() {
    Terminate();
    WaitFor();
}

void TClock_Thread::Execute() {
    while (!Terminated()) {
        if (pass()) platform::sleep_ms(10);
    }
}

bool TClock_Thread::pass() {
    // The moments are read before the time, so a restart between the reads
    // cannot put the start after t and wrap the elapsed time round a day.
    const RaceState state = race_.race_state.load();
    const int32_t start_ms = race_.race_start_ms.load();
    const int32_t origin_ms = race_.clock_origin_ms.load();
    const int32_t t = platform::now_ms();
    if (platform::ms_since(clock_last_tick_ms, t) <= 50) return true;
    if (state != RaceState::race_started) return true;
    if (platform::ms_since(start_ms, t) >= race_.race_duration_ms.load()) {
        // No display update on this pass: the clock keeps its last second.
        Synchronize([this] {
            if (finish_race_) finish_race_();
        });
        return false;
    }
    const int32_t elapsed = platform::ms_since(origin_ms, t);
    const int32_t minutes = elapsed / 60'000;
    const int32_t seconds = (elapsed - minutes * 60'000) / 1'000;
    minutes_text = two_digit_text(minutes);
    seconds_text = two_digit_text(seconds);
    Synchronize([this] { ShowClock(); });
    clock_last_tick_ms = t;
    return true;
}

void TClock_Thread::ShowClock() {
    if (show_clock_) show_clock_(minutes_text, seconds_text);
}

}  // namespace engine
