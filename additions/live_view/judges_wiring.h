#pragma once

#include "board/app_options.h"

namespace board {

class BoardFace;
class Judges;
class JudgesStore;
class LiveView;

// The judges' stations on the view's server as the program wires them: the pages' notices
// carried to the race's clock, their set-up kept in `store` (the race day's; none kept where it
// is null). The day's kept set-up is taken once read, unless --judge's judges stand instead.
Judges* install_judges_on(BoardFace& board, LiveView& view, const AppOptions& options,
                          JudgesStore* store);

}  // namespace board
