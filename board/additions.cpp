#include "board/additions.h"

#include <QObject>
#include <chrono>

#include "additions/decoder/decoder_addition.h"
#include "additions/lap_sheet/lap_sheets.h"
#include "additions/live_view/judges.h"
#include "additions/live_view/judges_addition.h"
#include "additions/live_view/live_view.h"
#include "additions/race_day/race_day.h"
#include "additions/race_day/race_entries.h"
#include "additions/season/season_addition.h"
#include "additions/sound/sound_launch.h"
#include "board/Unit1.h"
#include "board/addition_shelf.h"
#include "board/race_files.h"
#include "event/day_races.h"
#include "platform/core/clock.h"
#include "results/results_launch.h"

board::EntryNames race_day_names(TForm1& board) {
    board::EntryNames names;
    names.boat_entry = [&board](int32_t boat) { return board::boat_entry(board, boat); };
    names.entry_name = [&board](int32_t racer) { return board::race_day_entry_name(board, racer); };
    return names;
}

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
    board::RaceDay* day = board::race_day_of(board);
    board::JudgesWiring wiring;
    wiring.save = [day](const event::JudgeSetup& setup) {
        if (day != nullptr) day->save_judges(event::day_of(platform::local_datetime()), setup);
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
    if (day != nullptr && room.judges != nullptr && options.judges.empty()) {
        board::Judges* judges = room.judges;
        const event::Day today = event::day_of(platform::local_datetime());
        const uint64_t asked = day->load_judges(today);
        QObject::connect(
            day, &board::RaceDay::judges_loaded, judges,
            [judges, asked](uint64_t seq, const event::Day&,
                            const std::optional<event::JudgeSetup>& setup, const QString&) {
                if (seq == asked && setup) judges->take_kept(*setup);
            });
    }
    return room.judges;
}

void install_additions(TForm1& board, const board::AppOptions& options) {
    auto* shelf =
        new board::AdditionShelf(board, options, board::AdditionShelf::installed_module_folder());
    // Each addition adds its items to board.board_menu and listens on board.race_events; the
    // lap sheets, the live view and the sound call racers by the race day's names.
    board::install_lap_sheets(board, race_day_names(board));
    board::install_race_day(board, options.entries_file);
    board::give_entries_to_parameters(board);
    if (board::LiveView* view = board::install_live_view(board, options)) {
        view->set_racer_names([&board](int32_t racer) {
            return board::race_day_entry_name(board, racer).toStdString();
        });
        install_judges_on(board, *view, options);
    }
    additions::install_season(board);
    additions::install_decoder(board, options.decoder, race_day_names(board));
    shelf->set_entry_source(race_day_names(board));
    shelf->add(board::sound_launch());
    board::add_results_on_first_use(board, *shelf, board::results_launch());
    shelf->start();
}
