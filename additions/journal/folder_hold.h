#pragma once

#include <QString>
#include <memory>

#include "platform/qt/folder_lock.h"

namespace board {

class BoardFace;

// What a start made of the race folder (the protocols' and journals' folder).
struct FolderHold {
    enum class Mode {
        own,        // this copy runs the folder's races (also where no lock file can be made)
        read_only,  // another copy holds it: this one only shows the board
        exit,       // another copy holds it and the operator chose to leave
    };
    Mode mode = Mode::own;
    QString folder;
    // Held for the whole run when the mode is own; null when no lock file could be made.
    std::unique_ptr<platform::FolderLock> lock;
};

// The question a second copy asks: who holds `folder`, and whether to go on read-only.
QString folder_held_question(const QString& folder, const platform::LockHolder& holder);
// What the read-only copy says when asked to start a race.
QString read_only_start_refusal(const QString& folder);

// Takes the folder's lock before anything is read from it or written into it; when a live copy
// holds it, says so (also on the standard error) and asks whether to open read-only or to exit.
FolderHold hold_race_folder(const QString& folder);

// Applies a hold to the board: a read-only board offers no race from the folder, writes no
// journal or protocol there and refuses "Старт"; its title says so.
void apply_folder_hold(board::BoardFace& board, const FolderHold& hold);

}  // namespace board
