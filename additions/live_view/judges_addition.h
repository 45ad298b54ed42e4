#pragma once

#include <QAction>
#include <QShortcut>
#include <functional>
#include <optional>
#include <vector>

#include "board/app_options.h"
#include "event/judge_setup.h"
#include "web/judges.h"
#include "web/live_server.h"

namespace board {

class BoardFace;
class Judges;
class JudgesWindow;
class LiveView;
class Stations;

// What the judges' side needs from the store and the server, given by whoever installs it.
struct JudgesWiring {
    // The race day's kept set-up, and where each change of it goes.
    std::function<std::optional<event::JudgeSetup>()> load;
    std::function<void(const event::JudgeSetup&)> save;
    // The links the running server serves, and a tap's answer for its page.
    std::function<void(web::LiveServer&, std::vector<web::JudgeAccess>)> serve;
    std::function<void(web::LiveServer&, web::JudgeAnswer)> answer;
    // The judges' part of the server's set-up before each start: where the pages' notices go
    // (Judges::post_notice, from the server's thread) and the clock their taps are carried to.
    std::function<void(web::ServerConfig&, Judges&)> server_setup;
};

struct JudgesRoom {
    Judges* judges = nullptr;
    JudgesWindow* window = nullptr;
    QAction* action = nullptr;  // "Судьи…", in the live view's section of the board's menu
    QShortcut* shortcut = nullptr;  // Ctrl+J on the board
};

// The judges' stations on the live view's server: their set-up (--judge's judges in place of
// the kept ones), the window "Судьи", its menu item and shortcut, and with --judge a line of
// standard output for each judge's link after the view's address. The judges live as long as
// the view, whose server they outlive.
JudgesRoom install_judges(BoardFace& board, LiveView& view, Stations& stations,
                          const AppOptions& options, JudgesWiring wiring);

// "Судья 1 (лодки 1, 2, 3): <link>", one for each judge.
QStringList judge_link_lines(const Judges& judges, const QString& view_url);

}  // namespace board
