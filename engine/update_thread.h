#pragma once

#include <functional>
#include <string>

#include "engine/race_data.h"
#include "platform/core/thread.h"

namespace engine {

// The scoreboard's ShowRacer: racer number, laps_text, best_text, last_text.
using ShowRacerFn = std::function<void(int32_t racer_no, const std::string& laps_text,
                                       const std::string& best_text, const std::string& last_text)>;

// The lap worker: turns accepted crossings into counted laps and hands each
// racer's texts to the UI thread.
class TUpdate_Thread : public platform::TThread {
  public:
    TUpdate_Thread(RaceData& race, platform::Dispatcher& ui, ShowRacerFn show_racer);
    // Stops and joins the worker; close the dispatcher first if a hand-off may be waiting.
    ~TUpdate_Thread() override;

    // One scan over racers 1..racer_count; Execute repeats it after each wait.
    void scan();

  protected:
    void Execute() override;

  private:
    void ShowRacer();

    RaceData& race_;
    ShowRacerFn show_racer_;
    int32_t racer_no = 0;
    uint32_t generation = 0;
    std::string laps_text;
    std::string best_text;
    std::string last_text;
};

// Counts the racer's uncounted crossing as a lap and clears `uncounted`
// (caller holds racers_lock). Beyond the 120th lap nothing is stored and
// nothing counted; returns the lap's duration either way.
int32_t count_lap(TRacer& racer);

// Counts racer k's uncounted crossing and returns its journal event: a lap,
// or the closing crossing of a racer already closed (caller holds racers_lock).
RaceEvent counted_lap_event(RaceData& race, int32_t k);

}  // namespace engine
