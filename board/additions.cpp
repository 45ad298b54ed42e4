#include "board/additions.h"

#include <QPointer>
#include <QTimer>

#include "additions/decoder/decoder_launch.h"
#include "additions/lap_sheet/lap_sheets.h"
#include "additions/live_view/live_view_launch.h"
#include "additions/race_day/race_day_launch.h"
#include "additions/season/season_launch.h"
#include "additions/sound/sound_launch.h"
#include "board/Unit1.h"
#include "board/addition_shelf.h"
#include "board/race_events.h"
#include "board/race_files.h"
#include "results/results_launch.h"

void install_additions(TForm1& board, const board::AppOptions& options) {
    auto* shelf =
        new board::AdditionShelf(board, options, board::AdditionShelf::installed_module_folder());
    // Each addition adds its items to board.board_menu and listens on board.race_events; the
    // lap sheets, the live view, the decoder and the sound call racers by the race day's names,
    // which come through the shelf once the race day is on. The race day is added first: on at
    // start, it is on before those that read its names or its store.
    board::install_lap_sheets(board, shelf->names());
    shelf->add(board::race_day_launch());
    shelf->add(board::live_view_launch());
    shelf->add(board::season_launch());
    shelf->add(board::decoder_launch());
    shelf->add(board::sound_launch());
    board::add_results_on_first_use(board, *shelf, board::results_launch());
    // The day's sheets and the season's follow every confirmed race, for every operator: a race
    // day or season still off comes on at the confirmation and writes them then (after the
    // event, whose listeners are being told).
    board.events().subscribe(
        [shelf = QPointer<board::AdditionShelf>(shelf)](const board::RaceEvent& event) {
            if (event.kind != board::RaceEventKind::confirmed || shelf == nullptr) return;
            QTimer::singleShot(0, shelf, [shelf] {
                shelf->switch_on(QStringLiteral("race_day"));
                shelf->switch_on(QStringLiteral("season"));
            });
        });
    shelf->start();
}
