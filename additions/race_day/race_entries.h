#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

#include "board/entry_names.h"
#include "event/entries.h"

namespace board {

class BoardFace;

// The highest boat number entered in a class's group, 0 where none is.
int32_t highest_entered(const std::vector<event::Entry>& entries, std::string_view class_token,
                        std::string_view group_token);

// Cheap enough for every refresh of a window: nothing is read from the store, so a race of
// another day than the one the race day shows gets nothing.
BoatEntry boat_entry(board::BoardFace& board, int32_t boat);

// The race day's names of the boats, for a room that shows racers without knowing the race day;
// they follow whatever race day the board has when asked.
EntryNames race_day_names(board::BoardFace& board);

// Gives the parameters dialog the entries of today's race day, so that picking a class or a
// group presets the count list; without a race day or entries the dialog stays as it is.
void give_entries_to_parameters(board::BoardFace& board);

}  // namespace board
