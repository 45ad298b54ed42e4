#pragma once

#include "board/addition_shelf.h"

namespace board {

// The page and the table beside the protocol: no items of their own, never on at start; their
// module is loaded the first time a race is confirmed (ResultsOnFirstUse), so a board that only
// counts maps no library of the charts or the workbook until then.
inline AdditionLaunch results_launch() {
    AdditionLaunch launch;
    launch.name = QStringLiteral("results");
    launch.title = QStringLiteral("Страница и таблица гонки");
    return launch;
}

}  // namespace board
