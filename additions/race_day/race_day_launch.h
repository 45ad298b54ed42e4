#pragma once

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>

#include "board/addition_shelf.h"
#include "event/day_store.h"
#include "protocol/protocol_file.h"

namespace board {

// The race day on the board's menu before its module is loaded: loaded at start when --entries
// is given or the protocols folder holds a race day's store (a day in progress there; only the
// file is looked for, the store is not opened), otherwise the first time the operator opens one
// of its windows or a race is confirmed.
inline AdditionLaunch race_day_launch() {
    AdditionLaunch launch;
    launch.name = QStringLiteral("race_day");
    launch.title = QStringLiteral("Итоги дня");
    launch.items = {{QStringLiteral("Итоги дня…"), QKeySequence(Qt::CTRL | Qt::Key_I)},
                    {QStringLiteral("Участники…"), QKeySequence(Qt::CTRL | Qt::Key_U)}};
    launch.on_at_start = [](const AppOptions& options) {
        if (!options.entries_file.isEmpty()) return true;
        const QString store = QDir(protocol::race_files_folder())
                                  .filePath(QString::fromUtf8(event::store_file_name.data(),
                                                              event::store_file_name.size()));
        return QFileInfo(store).isFile();
    };
    return launch;
}

}  // namespace board
