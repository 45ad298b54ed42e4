#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace board {

class BoardFace;

struct AppOptions;

// A racer's name from the race day's entries, empty where it has none.
using CallNames = std::function<QString(int32_t racer)>;

// The sound's two switches in the board menu, remembered between runs (both off at first;
// --sound sets them for one run), and the calls that follow the board's race.
void install_sound(board::BoardFace& board, const AppOptions& options, CallNames names = {});

}  // namespace board
