#pragma once

#include "board/app_options.h"
#include "board/entry_names.h"

class TForm1;

// The board's additions beyond one race (the race day, the live view, the sound), each
// installed on the scoreboard once it exists, with what the command line asks of them.
void install_additions(TForm1& board, const board::AppOptions& options);

// The race day's names of the boats, for a room that shows racers without knowing the race day.
board::EntryNames race_day_names(TForm1& board);
