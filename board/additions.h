#pragma once

#include "board/app_options.h"

class TForm1;

namespace board {
class Judges;
class LiveView;
}  // namespace board

// The board's additions beyond one race (the race day, the live view, the sound), each
// installed on the scoreboard once it exists, with what the command line asks of them.
void install_additions(TForm1& board, const board::AppOptions& options);

// The judges' stations on the live view's server, their set-up kept in the race day's store
// (--judge's judges instead when given), as install_additions installs them; for benchmarks
// that need the program's own wiring on a view of their own.
board::Judges* install_judges_on(TForm1& board, board::LiveView& view,
                                 const board::AppOptions& options);
