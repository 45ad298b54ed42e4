#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>

#include "additions/live_view/live_view_settings.h"
#include "board/addition_shelf.h"
#include "board/board_menu.h"

namespace board {

inline QString live_view_address_text() {
    return QStringLiteral("Адрес и QR-код…");
}

// The live view and the judges' stations on its server, on the board's menu before their
// module is loaded: loaded at start only when --web-port, --judge or the remembered choice asks
// for the view, otherwise the first time one of their items is chosen.
inline AdditionLaunch live_view_launch() {
    AdditionLaunch launch;
    launch.name = QStringLiteral("live_view");
    launch.title = QStringLiteral("Просмотр в сети");
    launch.items = {{QStringLiteral("Просмотр в сети"), {}, true},
                    {live_view_address_text(), {}, false},
                    {QStringLiteral("Судьи…"), QKeySequence(Qt::CTRL | Qt::Key_J), false}};
    launch.on_at_start = live_view_settings::on_at_start;
    return launch;
}

// The address's stand-in greyed, as the view's own item is while the view is off; called right
// after the launch is added.
inline void grey_live_view_address(BoardMenu& menu) {
    const QList<QAction*> items = menu.menu()->actions();
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if ((*item)->text() == live_view_address_text()) {
            (*item)->setEnabled(false);
            return;
        }
    }
}

}  // namespace board
