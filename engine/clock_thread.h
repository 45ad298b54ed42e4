#pragma once

#include <functional>
#include <string>

#include "engine/race_data.h"
#include "platform/core/thread.h"

namespace engine {

using ShowClockFn =
    std::function<void(const std::string& minutes_text, const std::string& seconds_text)>;
using FinishRaceFn = std::function<void()>;

// The race clock: polls every 10 ms, shows the elapsed time while the race
// runs and has the finish carried out on the UI thread when time is up.
class TClock_Thread : public platform::TThread {
  public:
    TClock_Thread(RaceData& race, platform::Dispatcher& ui, ShowClockFn show_clock,
                  FinishRaceFn finish_race);
    // Stops and joins the worker; close the dispatcher first if a hand-off may be waiting.
    ~TClock_Thread() override;

    // One pass of the loop without its sleep; returns whether it should sleep.
    bool pass();

  protected:
    void Execute() override;

  private:
    void ShowClock();

    RaceData& race_;
    ShowClockFn show_clock_;
    FinishRaceFn finish_race_;
    std::string minutes_text;
    std::string seconds_text;
    int32_t clock_last_tick_ms = 0;
};

}  // namespace engine
