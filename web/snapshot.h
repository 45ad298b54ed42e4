#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace web {

// One racer as the board shows it.
struct RacerView {
    int32_t number = 0;
    std::string name;  // from the race day's entries; empty where there is none
    int32_t laps = 0;
    std::string last_lap;  // "12,34", as on the board
    std::string best_lap;
    int32_t place = 0;  // 0 until the standings put one up
    bool closed = false;

    bool operator==(const RacerView&) const = default;
};

// The race as the board shows it at one moment, made on the UI thread and never changed after:
// the server thread only reads it.
struct RaceSnapshot {
    // "idle", "armed", "running", "stopped", "finished" or "confirmed".
    std::string state = "idle";
    // The board's clock; once "ФИНИШ" stands, the class's whole time (the board's clock keeps
    // its last second under the label).
    std::string clock = "00:00";
    bool finished = false;          // the board shows "ФИНИШ"
    std::vector<RacerView> racers;  // in number order
    int32_t fastest = 0;            // the fastest racer's number, 0 for none
    std::string class_text, heat_text, group_text;

    bool operator==(const RaceSnapshot&) const = default;
};

// A race time as the board's clock shows it, whole minutes and seconds: "05:00", "120:07".
std::string clock_text(int32_t elapsed_ms);

// The snapshot as the document "/state.json" serves and the live page receives.
std::string state_json(const RaceSnapshot& snapshot);

}  // namespace web
