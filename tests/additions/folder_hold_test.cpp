/*
 * Checks who may write the race folder when several copies of the program are started on it. A
 * real second process takes the lock, hold_race_folder() decides between owning the folder,
 * looking only and exiting, and start_with() applies that decision to a fresh set of forms and
 * offers the journals. Where the folder must stay untouched, its file names and bytes are compared
 * before and after. The FolderHold carries the lock, so it has to outlive the start it was made
 * for.
 */
#include "additions/journal/folder_hold.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <map>

#include "board/race_journal.h"
#include "protocol/protocol_file.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

using board::FolderHold;
using engine::RaceState;

// Another running copy: a process that holds the folder's lock until it is killed.
class OtherCopy {
  public:
    explicit OtherCopy(const QString& folder) {
        process_.setProgram(QStringLiteral(FOLDER_LOCK_HOLDER));
        process_.setArguments({folder});
        process_.start();
        // Ends on a full line, or when the wait fails because the process ended or ten seconds
        // passed with no output. A helper that said nothing leaves holds() false, so the tests
        // that need the lock assert it first.
        while (!process_.canReadLine() && process_.waitForReadyRead(10'000)) {
        }
        said_ = process_.readLine().trimmed();
    }
    ~OtherCopy() { kill(); }
    bool holds() const { return said_ == "held"; }
    qint64 pid() const { return process_.processId(); }
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        // Waits until the process is gone, so that the next attempt at the lock meets a dead
        // holder, not a dying one.
        process_.waitForFinished(10'000);
    }

  private:
    QProcess process_;
    QByteArray said_;
};

// Every file of the folder and its bytes.
std::map<QString, QByteArray> folder_files(const QString& path) {
    std::map<QString, QByteArray> out;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(dir.filePath(name));
        // A file that can't be opened counts as empty, so it is still compared by name.
        out[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return out;
}

class FolderHoldTest : public ScoreboardTest {
  protected:
    QString lock_file() const {
        return QDir(folder.path()).filePath(platform::FolderLock::file_name);
    }

    // A race left running in the folder's journal, as a crash leaves it.
    void leave_a_running_race() {
        drive_to(Situation::running);
        clock.set(form->race.race_start_ms.load() + 10'000);
        press_f_key(1);
        ASSERT_TRUE(pump_until([&] { return !racer(1).pending; }));
        // Taken after the key press is settled, so waiting for this number covers that crossing;
        // the forms may go down only once the writer has handled it, or the journal could end
        // short.
        const uint32_t end = form->race.event_seq.load();
        ASSERT_TRUE(pump_until([&] { return form->race_journal->writer().wait_handled(end, 0); }));
        form->shutdown_workers();
        form5.reset();
        form6.reset();
        form.reset();
        ASSERT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.journal")}).size(), 1);
    }
    // The program started again with `hold` as main applies it, and the journals offered.
    void start_with(const FolderHold& hold) {
        // A second pass of a test's loop finds the forms of the pass before; they are taken down
        // the way leave_a_running_race() does it, workers first.
        if (form) {
            form->shutdown_workers();
            form5.reset();
            form6.reset();
            form.reset();
        }
        questions.clear();
        messages.clear();
        form = std::make_unique<TForm1>();
        form6 = std::make_unique<TForm6>();
        form5 = std::make_unique<TForm5>();
        form->set_dialogs(form6.get(), form5.get());
        // The hold is applied before the journals are offered, since offer_restore() has to know
        // whether this copy may touch them.
        board::apply_folder_hold(*form, hold);
        form->show();
        form->race_journal->offer_restore(*form);
        pump_for(100);
    }
};

TEST_F(FolderHoldTest, AFreeFolderIsHeldWithoutAQuestion) {
    const FolderHold hold = board::hold_race_folder(folder.path());
    EXPECT_EQ(hold.mode, FolderHold::Mode::own);
    ASSERT_NE(hold.lock, nullptr);
    EXPECT_TRUE(hold.lock->still_held());
    EXPECT_TRUE(questions.empty());
    // Against a copy started after it.
    OtherCopy later(folder.path());
    EXPECT_FALSE(later.holds());
}

TEST_F(FolderHoldTest, ASecondCopyNamesTheHolderAndTheFolderAndExitsOrOnlyLooks) {
    OtherCopy first(folder.path());
    ASSERT_TRUE(first.holds());
    const std::map<QString, QByteArray> before = folder_files(folder.path());
    // Answering no gives exit and yes gives read_only; neither yields a lock, as the first copy
    // keeps it.
    for (const bool answer : {false, true}) {
        questions.clear();
        overwrite_answer = answer;
        const FolderHold hold = board::hold_race_folder(folder.path());
        EXPECT_EQ(hold.mode, answer ? FolderHold::Mode::read_only : FolderHold::Mode::exit);
        EXPECT_EQ(hold.lock, nullptr);
        ASSERT_EQ(questions.size(), 1u);
        const QString& q = questions[0];
        EXPECT_TRUE(q.startsWith(
            QStringLiteral("Папка протоколов уже открыта другой копией программы (процесс %1)")
                .arg(first.pid())))
            << q.toStdString();
        EXPECT_TRUE(q.contains(QDir::toNativeSeparators(folder.path()))) << q.toStdString();
        EXPECT_EQ(folder_files(folder.path()), before) << "the other copy's lock left as it was";
    }
}

TEST_F(FolderHoldTest, TheLockOfAKilledCopyIsTakenOverAndItsRaceOffered) {
    leave_a_running_race();
    {
        OtherCopy killed(folder.path());
        ASSERT_TRUE(killed.holds());
        // Killed rather than ended, so it has no chance to remove its lock file; the file stays
        // behind from a process that no longer runs.
        killed.kill();
    }
    ASSERT_TRUE(QFileInfo::exists(lock_file())) << "the crash leaves its lock file";
    const FolderHold hold = board::hold_race_folder(folder.path());
    EXPECT_EQ(hold.mode, FolderHold::Mode::own);
    EXPECT_TRUE(questions.empty());
    ASSERT_NE(hold.lock, nullptr);
    EXPECT_EQ(hold.lock->holder()->pid, QCoreApplication::applicationPid());
    start_with(hold);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Найдена незавершённая гонка")));
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_started) << "restored";
}

// The read-only copy beside a running one: whatever is answered, the running copy's journal is
// neither offered, renamed nor continued, and no race starts there.
TEST_F(FolderHoldTest, AReadOnlyCopyLeavesTheFolderAsItWasAndRefusesStart) {
    leave_a_running_race();
    OtherCopy running(folder.path());
    ASSERT_TRUE(running.holds());
    // Taken after the other copy has started, so its lock file is part of what must stay the same.
    const std::map<QString, QByteArray> before = folder_files(folder.path());
    for (const bool answer : {true, false}) {
        overwrite_answer = true;  // "only look"
        const FolderHold hold = board::hold_race_folder(folder.path());
        ASSERT_EQ(hold.mode, FolderHold::Mode::read_only);
        // Changed after the hold is settled: the first yes chose looking only, and both answers
        // are then tried on a restore question that must not come.
        overwrite_answer = answer;  // to a restore question, were one asked
        start_with(hold);
        EXPECT_TRUE(questions.empty()) << questions.front().toStdString();
        EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("(только просмотр)")));

        form->Button2->click();  // "Старт"
        pump_for(50);
        EXPECT_FALSE(form6->isVisible());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], board::read_only_start_refusal(folder.path()));
        EXPECT_EQ(form->race.race_state.load(), RaceState::race_aborted);
        press_f_key(1);
        pump_for(50);
        EXPECT_EQ(folder_files(folder.path()), before);
    }
}

// A lock file removed by hand (or the folder taken by another copy after that) leaves this copy
// without its hold: the journals are not touched, also when it went while the question stood.
TEST_F(FolderHoldTest, AHoldLostBehindTheBoardsBackLeavesTheJournalsAlone) {
    leave_a_running_race();
    // First pass: the file goes before the start, so no question comes. Second pass: it goes while
    // the question stands, and the answer no must still leave the journal under its name. Each
    // pass gives one message.
    for (const bool during_question : {false, true}) {
        const FolderHold hold = board::hold_race_folder(folder.path());
        ASSERT_EQ(hold.mode, FolderHold::Mode::own);
        const std::map<QString, QByteArray> before = folder_files(folder.path());
        const QString lock = lock_file();
        if (!during_question) {
            ASSERT_TRUE(QFile::remove(lock));
        }
        responder.on_question = [&](const QString& text) {
            questions.push_back(text);
            if (during_question) QFile::remove(lock);
            return false;  // "Нет" would set the journal aside
        };
        start_with(hold);
        EXPECT_EQ(questions.size(), during_question ? 1u : 0u);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(
            messages[0].contains(QStringLiteral("Журналы гонок в этой папке оставлены без "
                                                "изменений")))
            << messages[0].toStdString();
        std::map<QString, QByteArray> after = folder_files(folder.path());
        std::map<QString, QByteArray> expected = before;
        // The lock file is the one expected difference; the comparison also shows that the program
        // didn't create it anew.
        expected.erase(platform::FolderLock::file_name);
        EXPECT_EQ(after, expected);
    }
    // The responder set in the loop refers to locals that are gone by now, so it is replaced
    // before anything else can ask.
    responder.on_question = [](const QString&) { return true; };
}

}  // namespace
}  // namespace scoreboard_test
