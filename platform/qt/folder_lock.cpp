#include "platform/qt/folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace platform {

bool LockHolder::on_this_host() const {
    return host.isEmpty() || host == QSysInfo::machineHostName();
}

FolderLock::FolderLock(const QString& folder)
    : path_(QDir(folder).filePath(QString::fromLatin1(file_name))), file_(path_) {
    // Never stale by age: a race runs for hours without touching the file, and a clock that
    // jumps (or runs fast) would otherwise let a second copy take a live program's folder.
    // Staleness is then the holder's liveness alone (its pid and program name on this host).
    file_.setStaleLockTime(0);
}

FolderLock::~FolderLock() {
    if (file_.isLocked()) file_.unlock();
}

FolderLock::State FolderLock::take() {
    if (file_.isLocked() || file_.tryLock(0)) return State::held;
    return file_.error() == QLockFile::LockFailedError ? State::held_elsewhere : State::unavailable;
}

std::optional<LockHolder> FolderLock::holder() const {
    LockHolder h;
    if (!file_.getLockInfo(&h.pid, &h.host, &h.app)) return std::nullopt;
    return h;
}

bool FolderLock::still_held() const {
    if (!file_.isLocked()) return false;
    const std::optional<LockHolder> h = holder();
    return h && h->pid == QCoreApplication::applicationPid() && h->on_this_host();
}

}  // namespace platform
