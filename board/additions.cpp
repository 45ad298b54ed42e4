#include "board/additions.h"

#include "additions/decoder/decoder_addition.h"
#include "additions/season/season_addition.h"
#include "board/Unit1.h"
#include "board/lap_sheets.h"
#include "board/live_view.h"
#include "board/race_day.h"
#include "board/race_entries.h"
#include "board/sound_switches.h"

void install_additions(TForm1& board, const board::AppOptions& options) {
    // Each addition adds its items to board.board_menu and listens on board.race_events; the
    // live view and the sound call racers by the race day's names.
    board::install_lap_sheets(board);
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
    additions::install_decoder(board, options.decoder);
}
