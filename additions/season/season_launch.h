#pragma once

#include "board/addition_shelf.h"

namespace board {

// The season on the board's menu before its module is loaded: never at start; the first time the
// operator opens "Сезон…" or a race is confirmed, whose season's sheets it then writes.
inline AdditionLaunch season_launch() {
    AdditionLaunch launch;
    launch.name = QStringLiteral("season");
    launch.title = QStringLiteral("Сезон");
    launch.items = {{QStringLiteral("Сезон…")}};
    return launch;
}

}  // namespace board
