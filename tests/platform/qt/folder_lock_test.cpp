#include "platform/qt/folder_lock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <memory>

using platform::FolderLock;

namespace {

// Another process that holds (or tries to hold) a folder's lock until it is told to end or killed.
class Holder {
  public:
    explicit Holder(const QString& folder) {
        process_.setProgram(QStringLiteral(FOLDER_LOCK_HOLDER));
        process_.setArguments({folder});
        process_.start();
    }
    ~Holder() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10'000);
        }
    }
    // What it said once it had tried.
    QByteArray outcome() {
        while (!process_.canReadLine() && process_.waitForReadyRead(10'000)) {
        }
        return process_.readLine().trimmed();
    }
    qint64 pid() const { return process_.processId(); }
    void kill() {
        process_.kill();
        ASSERT_TRUE(process_.waitForFinished(10'000));
    }
    void end() {
        process_.closeWriteChannel();
        ASSERT_TRUE(process_.waitForFinished(10'000));
        ASSERT_EQ(process_.exitStatus(), QProcess::NormalExit);
    }

  private:
    QProcess process_;
};

// Makes the lock file look as if it had not been touched for `hours`.
void age_lock_file(const QString& path, int hours) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600LL * hours),
                                 QFileDevice::FileModificationTime));
}

}  // namespace

TEST(FolderLock, TakesAFreeFolderAndReleasesItAtTheEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        FolderLock lock(dir.path());
        EXPECT_EQ(lock.take(), FolderLock::State::held);
        EXPECT_TRUE(QFileInfo::exists(lock.path()));
        EXPECT_TRUE(lock.still_held());
        const auto holder = lock.holder();
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->pid, QCoreApplication::applicationPid());
        EXPECT_TRUE(holder->on_this_host());
        // Asked again, the holder keeps it.
        EXPECT_EQ(lock.take(), FolderLock::State::held);
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(FolderLock::file_name)));
}

TEST(FolderLock, AFolderHeldByAnotherLiveProcessIsRefusedAndNamesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Holder other(dir.path());
    ASSERT_EQ(other.outcome(), "held");

    FolderLock lock(dir.path());
    EXPECT_EQ(lock.take(), FolderLock::State::held_elsewhere);
    EXPECT_FALSE(lock.still_held());
    const auto holder = lock.holder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, other.pid());
    EXPECT_TRUE(holder->on_this_host());

    // A race runs for hours without touching the lock file: its age never frees the folder.
    age_lock_file(lock.path(), 6);
    EXPECT_EQ(lock.take(), FolderLock::State::held_elsewhere);
    // Nor does a second try from a third process.
    Holder third(dir.path());
    EXPECT_EQ(third.outcome(), "held_elsewhere");
}

TEST(FolderLock, TheStaleLockOfAKilledProcessIsTakenOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Holder other(dir.path());
    ASSERT_EQ(other.outcome(), "held");
    FolderLock lock(dir.path());
    ASSERT_EQ(lock.take(), FolderLock::State::held_elsewhere);

    other.kill();
    // The crash left its lock file behind.
    ASSERT_TRUE(QFileInfo::exists(lock.path()));
    EXPECT_EQ(lock.take(), FolderLock::State::held);
    EXPECT_TRUE(lock.still_held());
    EXPECT_EQ(lock.holder()->pid, QCoreApplication::applicationPid());

    // And now this process holds it against the next one.
    Holder next(dir.path());
    EXPECT_EQ(next.outcome(), "held_elsewhere");
}

TEST(FolderLock, AFolderReleasedByItsHolderIsFree) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Holder other(dir.path());
    ASSERT_EQ(other.outcome(), "held");
    other.end();
    FolderLock lock(dir.path());
    EXPECT_EQ(lock.take(), FolderLock::State::held);
}

TEST(FolderLock, ALockFromAnotherComputerIsNeverTakenOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath(FolderLock::file_name);
    {
        // The lock file's own lines: pid, program, computer.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\necoboard\n" + QSysInfo::machineHostName().toUtf8() + "-elsewhere\n");
    }
    age_lock_file(path, 48);
    FolderLock lock(dir.path());
    EXPECT_EQ(lock.take(), FolderLock::State::held_elsewhere);
    const auto holder = lock.holder();
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->on_this_host());
    EXPECT_EQ(holder->pid, 1);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(FolderLock, AFolderThatTakesNoFileIsUnavailable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FolderLock missing(QDir(dir.path()).filePath(QStringLiteral("gone")));
    EXPECT_EQ(missing.take(), FolderLock::State::unavailable);
    EXPECT_FALSE(missing.holder());
    EXPECT_FALSE(missing.still_held());
}

TEST(FolderLock, ALockFileRemovedBehindTheHoldersBackIsNoLongerHeld) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FolderLock lock(dir.path());
    ASSERT_EQ(lock.take(), FolderLock::State::held);
    ASSERT_TRUE(QFile::remove(lock.path()));
    EXPECT_FALSE(lock.still_held());
    // Another copy may take the folder now; this one must know it no longer holds it.
    Holder other(dir.path());
    EXPECT_EQ(other.outcome(), "held");
    EXPECT_FALSE(lock.still_held());
}
