// Holds the lock of the folder given as its argument until its input closes or it is killed.
// Prints "held", "held_elsewhere" or "unavailable" once it has tried.
#include <QCoreApplication>
#include <cstdio>

#include "platform/qt/folder_lock.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    platform::FolderLock lock(QString::fromLocal8Bit(argv[1]));
    const platform::FolderLock::State state = lock.take();
    std::puts(state == platform::FolderLock::State::held             ? "held"
              : state == platform::FolderLock::State::held_elsewhere ? "held_elsewhere"
                                                                     : "unavailable");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
