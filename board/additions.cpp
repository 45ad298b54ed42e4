#include "board/additions.h"

#include "additions/closed_marks/closed_marks.h"
#include "additions/decoder/decoder_addition.h"
#include "additions/lap_sheet/lap_sheets.h"
#include "additions/live_view/live_view.h"
#include "additions/race_day/race_day.h"
#include "additions/race_day/race_entries.h"
#include "additions/season/season_addition.h"
#include "additions/sound/sound_switches.h"
#include "board/Unit1.h"

void install_board_pieces(TForm1& board) {
    board::install_closed_marks(board);
}

board::EntryNames race_day_names(TForm1& board) {
    board::EntryNames names;
    names.boat_entry = [&board](int32_t boat) { return board::boat_entry(board, boat); };
    names.entry_name = [&board](int32_t racer) { return board::race_day_entry_name(board, racer); };
    return names;
}

void install_additions(TForm1& board, const board::AppOptions& options) {
    // Each addition adds its items to board.board_menu and listens on board.race_events; the
    // lap sheets, the live view and the sound call racers by the race day's names.
    board::install_lap_sheets(board, race_day_names(board));
    board::install_race_day(board, options.entries_file);
    board::give_entries_to_parameters(board);
    if (board::LiveView* view = board::install_live_view(board, options)) {
        view->set_racer_names([&board](int32_t racer) {
            return board::race_day_entry_name(board, racer).toStdString();
        });
    }
    board::install_sound(board, options, [&board](int32_t racer) {
        return board::race_day_entry_name(board, racer);
    });
    additions::install_season(board);
    additions::install_decoder(board, options.decoder, race_day_names(board));
}
