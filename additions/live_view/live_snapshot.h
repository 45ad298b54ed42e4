#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "web/snapshot.h"

namespace board {

class BoardFace;

// A racer's name for the live view, "" where there is none.
using RacerNames = std::function<std::string(int32_t number)>;

// Where the race stands as the live view names it; `armed` is whether parameters were accepted
// since the last start, cancel or restore.
std::string live_state_name(int state, bool armed);

// What the board shows now, copied from its model on the UI thread: the panels, the clock, the
// finish, the fastest racer and each racer's close.
web::RaceSnapshot live_snapshot(board::BoardFace& board, bool armed, const RacerNames& names);

}  // namespace board
