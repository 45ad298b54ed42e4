#include "board/additions.h"

#include "board/Unit1.h"
#include "board/lap_sheets.h"

void install_additions(TForm1& board, const board::AppOptions& options) {
    // Each addition adds its items to board.board_menu and listens on board.race_events.
    (void)options;
    board::install_lap_sheets(board);
}
