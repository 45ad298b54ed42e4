#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "engine/race_data.h"
#include "platform/core/clock.h"
#include "platform/core/thread.h"

namespace engine {

using ShowClockFn =
    std::function<void(const std::string& minutes_text, const std::string& seconds_text)>;
using FinishRaceFn = std::function<void()>;
// Where the worker reads the time of day; a test puts its own between the
// worker's reads to stage a command that lands in the middle of a pass.
using TimeSourceFn = std::function<int32_t()>;

// How long after `start_ms` the moment `t` lies, for a start taken around `t`:
// across midnight as well, and 0 for a start later than `t` (a restart that
// came after `t` was read), never a wrap to most of a day.
int32_t race_elapsed_ms(int32_t start_ms, int32_t t);

// The race clock: polls every 10 ms while the race runs, shows the elapsed
// time and has the finish carried out on the UI thread when time is up. In
// every other state it sleeps on clock_event until a start or the shutdown.
class TClock_Thread : public platform::TThread {
  public:
    // The idle wait is unbounded in effect: only a signal ends it.
    static constexpr int32_t idle_wait_ms = std::numeric_limits<int32_t>::max();

    TClock_Thread(RaceData& race, platform::Dispatcher& ui, ShowClockFn show_clock,
                  FinishRaceFn finish_race, TimeSourceFn now = platform::now_ms);
    // Stops and joins the worker; close the dispatcher first if a hand-off may be waiting.
    ~TClock_Thread() override;

    // One pass of the loop without its sleep; returns whether it should sleep.
    bool pass();
    // The sleep after a pass: 10 ms if that pass saw the race running,
    // otherwise until clock_event is set, at most `idle_limit_ms`. False when
    // an idle wait ran out without the signal.
    bool rest(int32_t idle_limit_ms = idle_wait_ms);

  protected:
    void Execute() override;

  private:
    void ShowClock();

    RaceData& race_;
    ShowClockFn show_clock_;
    FinishRaceFn finish_race_;
    TimeSourceFn now_;
    std::string minutes_text;
    std::string seconds_text;
    uint32_t generation = 0;
    int32_t clock_last_tick_ms = 0;
    bool race_seen_running = false;
};

}  // namespace engine
