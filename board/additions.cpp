#include "board/additions.h"

#include "board/Unit1.h"

void install_additions(TForm1& board, const board::AppOptions& options) {
    // Each addition adds its items to board.board_menu and listens on board.race_events.
    (void)board;
    (void)options;
}
