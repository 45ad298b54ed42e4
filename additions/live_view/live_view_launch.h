#pragma once

#include <QKeySequence>

#include "additions/live_view/live_view_settings.h"
#include "board/addition_shelf.h"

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
                    {live_view_address_text(), {}, false, false},
                    {QStringLiteral("Судьи…"), QKeySequence(Qt::CTRL | Qt::Key_J), false}};
    launch.on_at_start = live_view_settings::on_at_start;
    return launch;
}

}  // namespace board
