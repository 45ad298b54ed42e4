#include "board/additions.h"

#include "board/Unit1.h"
#include "board/sound_switches.h"

void install_additions(TForm1& board, const board::AppOptions& options) {
    // Each addition adds its items to board.board_menu and listens on board.race_events.
    board::install_sound(board, options);
}
