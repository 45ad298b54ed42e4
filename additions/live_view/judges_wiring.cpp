#include "additions/live_view/judges_wiring.h"

#include <chrono>
#include <utility>
#include <vector>

#include "additions/live_view/judges.h"
#include "additions/live_view/judges_addition.h"
#include "additions/live_view/live_view.h"
#include "board/board_face.h"
#include "board/judges_store.h"
#include "platform/core/clock.h"

namespace board {

namespace {

// The clock the judges' taps are carried to: steady, read on the server's thread. A tap's age on
// it, read together with the race's clock, gives the tap's moment on the race's clock, across
// midnight too.
int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Judges* install_judges_on(BoardFace& board, LiveView& view, const AppOptions& options,
                          JudgesStore* store) {
    JudgesWiring wiring;
    if (store != nullptr) {
        wiring.save = [store](const event::JudgeSetup& setup) { store->save_judges(setup); };
    }
    wiring.serve = [](web::LiveServer& server, std::vector<web::JudgeAccess> access) {
        server.set_judges(std::move(access));
    };
    wiring.answer = [](web::LiveServer& server, web::JudgeAnswer answer) { server.answer(answer); };
    wiring.server_setup = [](web::ServerConfig& config, Judges& judges) {
        config.judge_clock = steady_ms;
        config.on_judge = [&judges](const web::JudgeNotice& notice) {
            web::JudgeNotice carried = notice;
            if (carried.kind == web::JudgeNoticeKind::report) {
                carried.moment_ms = platform::now_ms() - (steady_ms() - notice.moment_ms);
            }
            judges.post_notice(std::move(carried));
        };
    };
    const JudgesRoom room =
        install_judges(board, view, board.stations(), options, std::move(wiring));
    if (store != nullptr && room.judges != nullptr && options.judges.empty()) {
        Judges* judges = room.judges;
        store->load_judges(judges,
                           [judges](const event::JudgeSetup& setup) { judges->take_kept(setup); });
    }
    return room.judges;
}

}  // namespace board
