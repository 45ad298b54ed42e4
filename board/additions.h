#pragma once

#include "board/app_options.h"

class TForm1;

// The board's additions beyond one race (the race day, the live view, the sound...), each
// installed on the scoreboard once it exists, with what the command line asks of them: each one's
// module is loaded the first time it is switched on.
void install_additions(TForm1& board, const board::AppOptions& options);
