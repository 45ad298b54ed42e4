#include "board/additions.h"

#include "board/Unit1.h"
#include "board/live_view.h"

void install_additions(TForm1& board, const board::AppOptions& options) {
    // Each addition adds its items to board.board_menu and listens on board.race_events.
    board::install_live_view(board, options);
}
