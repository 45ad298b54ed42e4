#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "board/race_events.h"
#include "sound/calls.h"

namespace sound {

// What a race event's calls need of the board, each read only by the events that need it.
struct RaceView {
    std::function<int32_t(int32_t racer)> laps;  // a racer's counted laps now
    std::function<int32_t()> elapsed_ms;         // the race clock now
    std::function<int32_t()> duration_ms;        // the race's length
    std::function<QString()> podium;             // the call of the first three places
};

// What the calls follow from one event to the next.
struct RaceFollow {
    LapFollower laps;
    int32_t elapsed_ms = 0;
};

// One step for the sound service: forget the calls still waiting, or say one.
struct CallStep {
    enum class Kind { forget, say };
    Kind kind = Kind::say;
    QString text;
    int32_t within_ms = 0;  // how long a call may wait to be said; 0: as long as it takes

    bool operator==(const CallStep&) const = default;
};

// The calls an event of the board makes, in order, the follow state moved on. Every kind of
// event is listed, so a new kind does not build until it says what it calls.
std::vector<CallStep> race_calls(const board::RaceEvent& event, const RaceView& view,
                                 RaceFollow& follow);

}  // namespace sound
