#pragma once

#include <QLockFile>
#include <QString>
#include <optional>

namespace platform {

// Who holds a folder lock: the process and the computer it runs on.
struct LockHolder {
    qint64 pid = 0;
    QString host;  // empty or this computer's name when it runs here
    QString app;
    bool on_this_host() const;
};

// One running program holds a folder through a lock file inside it. The lock file names its
// holder; a crash leaves it behind, and the next start takes it over once no process of that
// pid and program runs on this computer. A lock held from another computer (a shared folder)
// is never taken over: its holder's liveness cannot be seen from here.
class FolderLock {
  public:
    enum class State {
        held,            // this process holds the folder
        held_elsewhere,  // a live process holds it; holder() says which
        unavailable,     // no lock file can be made there (a read-only or missing folder)
    };

    // The lock file's name in the folder.
    static constexpr char file_name[] = ".ecoboard.lock";

    explicit FolderLock(const QString& folder);
    // Releases the folder when held.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries once, without waiting; a stale lock is taken over.
    State take();
    // The holder named by the lock file, when there is one.
    std::optional<LockHolder> holder() const;
    // True while the lock file still names this process: it was not removed or taken over
    // behind its back.
    bool still_held() const;

    const QString& path() const { return path_; }

  private:
    QString path_;
    QLockFile file_;
};

}  // namespace platform
