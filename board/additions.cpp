#include "board/additions.h"

#include "additions/decoder/decoder_launch.h"
#include "additions/lap_sheet/lap_sheets.h"
#include "additions/live_view/live_view_launch.h"
#include "additions/race_day/race_day.h"
#include "additions/race_day/race_entries.h"
#include "additions/season/season_addition.h"
#include "additions/sound/sound_launch.h"
#include "board/Unit1.h"
#include "board/addition_shelf.h"
#include "board/race_files.h"
#include "results/results_launch.h"

board::EntryNames race_day_names(TForm1& board) {
    board::EntryNames names;
    names.boat_entry = [&board](int32_t boat) { return board::boat_entry(board, boat); };
    names.entry_name = [&board](int32_t racer) { return board::race_day_entry_name(board, racer); };
    return names;
}

void install_additions(TForm1& board, const board::AppOptions& options) {
    auto* shelf =
        new board::AdditionShelf(board, options, board::AdditionShelf::installed_module_folder());
    // Each addition adds its items to board.board_menu and listens on board.race_events; the
    // lap sheets, the live view and the sound call racers by the race day's names.
    board::install_lap_sheets(board, race_day_names(board));
    board::install_race_day(board, options.entries_file);
    board::give_entries_to_parameters(board);
    shelf->add(board::live_view_launch());
    additions::install_season(board);
    shelf->add(board::decoder_launch());
    shelf->set_entry_source(race_day_names(board));
    shelf->add(board::sound_launch());
    board::add_results_on_first_use(board, *shelf, board::results_launch());
    shelf->start();
}
