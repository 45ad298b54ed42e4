/*
 * Puts the judges' side on the board: builds Judges and its window and joins them to the live
 * view, the race events and the board's menu. The callbacks that talk to the server look it up in
 * the view at each call and do nothing when there is none, so they may be set before it runs. The
 * order matters for the set-up: judges given in the options replace the kept ones before the
 * window first draws them.
 */
#include "additions/live_view/judges_addition.h"

#include <QKeySequence>
#include <QMenu>
#include <QPointer>

#include "additions/live_view/judges.h"
#include "additions/live_view/judges_window.h"
#include "additions/live_view/live_view.h"
#include "board/board_face.h"
#include "board/board_menu.h"
#include "board/race_events.h"

namespace board {

QStringList judge_link_lines(const Judges& judges, const QString& view_url) {
    QStringList lines;
    for (const event::JudgeEntry& judge : judges.setup().judges) {
        QStringList boats;
        for (int32_t boat : judge.boats) boats << QString::number(boat);
        // The three-argument arg fills all places in one pass, so a "%1" inside a judge's name is
        // not taken for a place of its own.
        lines << QStringLiteral("%1 (лодки %2): %3")
                     .arg(judge_title(judge), boats.join(QStringLiteral(", ")),
                          judge_link(view_url, judge.token));
    }
    return lines;
}

JudgesRoom install_judges(BoardFace& board, LiveView& view, Stations& stations,
                          const AppOptions& options, JudgesWiring wiring) {
    JudgesLinks links;
    links.load = std::move(wiring.load);
    links.save = std::move(wiring.save);
    if (wiring.serve) {
        links.serve = [&view, serve = std::move(wiring.serve)](std::vector<web::JudgeAccess> a) {
            if (web::LiveServer* server = view.server()) serve(*server, std::move(a));
        };
    }
    if (wiring.answer) {
        // A view switched off meanwhile has no page left to answer.
        links.answer = [&view, answer = std::move(wiring.answer)](web::JudgeAnswer a) {
            if (web::LiveServer* server = view.server()) answer(*server, std::move(a));
        };
    }
    JudgesRoom room;
    // A child of the view: destroyed after the view's server, whose thread posts to it.
    auto* judges = new Judges(stations, std::move(links), &view);
    room.judges = judges;
    // start_with marks the set-up as changed, so a kept one that arrives later through take_kept
    // is turned away.
    if (!options.judges.empty()) judges->start_with(options.judges);
    judges->set_racer_names(view.racer_names());
    QObject::connect(&view, &LiveView::racer_names_changed, judges,
                     [judges, &view] { judges->set_racer_names(view.racer_names()); });
    // A server that has just come on holds no links until they are served to it; this hands them
    // over.
    QObject::connect(&view, &LiveView::changed, judges, [judges] { judges->republish(); });
    if (wiring.server_setup) {
        view.set_server_setup([judges, setup = std::move(wiring.server_setup)](
                                  web::ServerConfig& config) { setup(config, *judges); });
    }
    // The QPointer turns null once the judges are destroyed, so an event arriving after that is
    // ignored.
    board.events().subscribe([guard = QPointer<Judges>(judges)](const RaceEvent& event) {
        if (event.kind == RaceEventKind::armed && guard) guard->new_race();
    });
    if (!options.judges.empty()) {
        // The address is read when the lines are asked for, not here, where the view may not have
        // one yet.
        view.add_start_lines([judges, &view] { return judge_link_lines(*judges, view.url()); });
    }

    room.window = new JudgesWindow(*judges, view, &board.board_window());
    auto open = [window = room.window] {
        window->show();
        window->raise();
        window->activateWindow();
    };
    // In the live view's own section, right after its items.
    QMenu* menu = board.menu().menu();
    room.action = new QAction(QStringLiteral("Судьи…"), menu);
    room.action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    // The board's own shortcut opens it at any time; the item only shows the keys.
    room.action->setShortcutContext(Qt::WidgetShortcut);
    const QList<QAction*> items = menu->actions();
    const qsizetype after = items.indexOf(view.address_action);
    // insertAction with a null anchor appends, which covers both an address item that is last and
    // one not in this menu, where indexOf gives -1.
    menu->insertAction(after >= 0 && after + 1 < items.size() ? items[after + 1] : nullptr,
                       room.action);
    QObject::connect(room.action, &QAction::triggered, room.window, open);
    // Were the item's shortcut active in the window too, Qt would find the key ambiguous and emit
    // activatedAmbiguously instead of activated.
    room.shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), &board.board_window());
    QObject::connect(room.shortcut, &QShortcut::activated, room.window, open);
    return room;
}

}  // namespace board
