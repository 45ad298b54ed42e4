#include "additions/journal/folder_hold.h"

#include <QDir>
#include <QWidget>
#include <cstdio>

#include "board/board_face.h"
#include "board/race_journal.h"
#include "platform/qt/shell.h"

namespace board {

QString folder_held_question(const QString& folder, const platform::LockHolder& holder) {
    const QString process =
        holder.on_this_host()
            ? QStringLiteral("процесс %1").arg(holder.pid)
            : QStringLiteral("процесс %1 на компьютере %2").arg(holder.pid).arg(holder.host);
    return QStringLiteral(
               "Папка протоколов уже открыта другой копией программы (%1), гонки в ней ведёт "
               "та копия:\n%2\n"
               "Открыть табло только для просмотра? В нём нельзя начать гонку, незавершённые "
               "гонки не предлагаются, журналы и протоколы этой папки остаются нетронутыми.\n"
               "«Нет» закрывает программу.")
        .arg(process, QDir::toNativeSeparators(folder));
}

QString read_only_start_refusal(const QString& folder) {
    return QStringLiteral(
               "Табло открыто только для просмотра: папку протоколов\n%1\nведёт другая копия "
               "программы. Гонку можно начать в той копии, или закройте её и запустите "
               "программу заново.")
        .arg(QDir::toNativeSeparators(folder));
}

FolderHold hold_race_folder(const QString& folder) {
    FolderHold hold;
    hold.folder = folder;
    auto lock = std::make_unique<platform::FolderLock>(folder);
    // A holder that ends between the try and the look at its lock file leaves the folder free:
    // try again a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (lock->take()) {
            case platform::FolderLock::State::held:
                hold.lock = std::move(lock);
                return hold;
            case platform::FolderLock::State::unavailable:
                // The folder takes no new file: no copy can write a race into it, and writing
                // the protocol will fail and say so, as it always has.
                return hold;
            case platform::FolderLock::State::held_elsewhere:
                break;
        }
        const std::optional<platform::LockHolder> holder = lock->holder();
        if (!holder) continue;
        const QString question = folder_held_question(folder, *holder);
        std::fprintf(stderr, "ecoboard: %s\n", question.toLocal8Bit().constData());
        hold.mode =
            platform::ask_yes_no(question) ? FolderHold::Mode::read_only : FolderHold::Mode::exit;
        return hold;
    }
    // Taken and freed over and over: leave it to the other copy.
    hold.mode = FolderHold::Mode::exit;
    return hold;
}

void apply_folder_hold(board::BoardFace& board, const FolderHold& hold) {
    if (hold.mode == FolderHold::Mode::read_only) {
        board.journal()->set_read_only(read_only_start_refusal(hold.folder));
        board.board_window().setWindowTitle(board.board_window().windowTitle() +
                                            QStringLiteral(" (только просмотр)"));
    } else {
        board.journal()->set_folder_lock(hold.lock.get());
    }
}

}  // namespace board
