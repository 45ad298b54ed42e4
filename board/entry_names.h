#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace board {

// What the race day's entries say of a boat of the race armed on the board.
struct BoatEntry {
    bool race_entered = false;  // the race's class and group have entries
    QString name;               // the competitor the boat carries, empty where none
    QString transponder;        // that competitor's, as the decoder sends it ("1A"); or empty
};

// The entries' names (and the decoder's transponders) as a room that shows racers asks for them,
// without knowing the race day: the additions' registry fills them in; left empty, every boat
// goes unnamed.
struct EntryNames {
    std::function<BoatEntry(int32_t boat)> boat_entry;
    std::function<QString(int32_t racer)> entry_name;
};

}  // namespace board
