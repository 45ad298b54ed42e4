#include "board/additions.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

#include "additions/decoder/decoder_addition.h"
#include "additions/lap_sheet/lap_sheets.h"
#include "additions/live_view/judges.h"
#include "additions/live_view/judges_addition.h"
#include "additions/live_view/live_view.h"
#include "additions/race_day/race_day_launch.h"
#include "additions/season/season_launch.h"
#include "additions/sound/sound_launch.h"
#include "board/Unit1.h"
#include "board/addition_shelf.h"
#include "board/judges_store.h"
#include "platform/core/clock.h"

namespace {

// The clock the judges' taps are carried to: steady, read on the server's thread. A tap's age on
// it, read together with the race's clock, gives the tap's moment on the race's clock, across
// midnight too.
int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

board::Judges* install_judges_on(TForm1& board, board::LiveView& view,
                                 const board::AppOptions& options) {
    // The set-up is kept in the race day's store, through the board's shelf (none on a bare
    // board of a benchmark).
    QPointer<board::AdditionShelf> shelf = board.findChild<board::AdditionShelf*>(
        QStringLiteral("AdditionShelf"), Qt::FindDirectChildrenOnly);
    board::JudgesWiring wiring;
    wiring.save = [shelf](const event::JudgeSetup& setup) {
        if (board::JudgesStore* store = shelf ? shelf->judges_store() : nullptr)
            store->save_judges(setup);
    };
    wiring.serve = [](web::LiveServer& server, std::vector<web::JudgeAccess> access) {
        server.set_judges(std::move(access));
    };
    wiring.answer = [](web::LiveServer& server, web::JudgeAnswer answer) { server.answer(answer); };
    wiring.server_setup = [](web::ServerConfig& config, board::Judges& judges) {
        config.judge_clock = steady_ms;
        config.on_judge = [&judges](const web::JudgeNotice& notice) {
            web::JudgeNotice carried = notice;
            if (carried.kind == web::JudgeNoticeKind::report) {
                carried.moment_ms = platform::now_ms() - (steady_ms() - notice.moment_ms);
            }
            judges.post_notice(std::move(carried));
        };
    };
    const board::JudgesRoom room =
        board::install_judges(board, view, board.stations(), options, std::move(wiring));
    // The day's kept set-up comes when the store has read it; --judge's judges stand instead.
    // Only a race day on at start has a store to read: once the additions on at start are on.
    if (shelf != nullptr && room.judges != nullptr && options.judges.empty()) {
        board::Judges* judges = room.judges;
        QTimer::singleShot(0, judges, [shelf, judges] {
            if (shelf == nullptr || !shelf->is_on(QStringLiteral("race_day"))) return;
            if (board::JudgesStore* store = shelf->judges_store()) {
                store->load_judges(
                    judges, [judges](const event::JudgeSetup& setup) { judges->take_kept(setup); });
            }
        });
    }
    return room.judges;
}

void install_additions(TForm1& board, const board::AppOptions& options) {
    auto* shelf =
        new board::AdditionShelf(board, options, board::AdditionShelf::installed_module_folder());
    // Each addition adds its items to board.board_menu and listens on board.race_events; the
    // lap sheets, the live view and the sound call racers by the race day's names.
    board::install_lap_sheets(board, shelf->names());
    shelf->add(board::race_day_launch());
    if (board::LiveView* view = board::install_live_view(board, options)) {
        view->set_racer_names([entry_name = shelf->names().entry_name](int32_t racer) {
            return entry_name(racer).toStdString();
        });
        install_judges_on(board, *view, options);
    }
    shelf->add(board::season_launch());
    additions::install_decoder(board, options.decoder, shelf->names());
    shelf->add(board::sound_launch());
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
