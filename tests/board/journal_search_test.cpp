/*
 * Writes race journals into a temporary folder and checks which of them a search reads, names or
 * offers. journal_bytes makes the text in memory, put stores it under a chosen name, find_journals
 * goes through the folder, and offered turns the result into file names that a test can compare.
 * The tests then vary what lies in the folder: links and pipes, sizes around the limits, restored
 * copies, a later format, and a journal that was declined. The last test also changes the settings
 * folder through the environment, which has to happen before the settings are first used.
 */
#include "board/journal_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "board/declined_journals.h"
#include "journal/journal_record.h"
#include "tests/journal/recording_sink.h"

namespace {

using journal::Phase;
using journal::Record;
using journal::RecordKind;

// The bytes of a race's journal as the writer makes them: armed at `wall`, started, and a lap
// of racer 1 for each of `laps`; confirmed with its protocol when `confirmed`.
std::string journal_bytes(int64_t wall, int laps, bool confirmed = false) {
    // The arming record comes first, and the later records count their times from the same wall
    // time.
    std::vector<Record> records{journal::arm_record(journal::testing::test_settings(2, 0), wall)};
    auto add = [&](RecordKind kind, int32_t moment, int32_t lap = 0, int32_t lap_ms = 0) {
        Record r;
        r.kind = kind;
        r.wall_ms = wall + moment;
        r.moment_ms = moment;
        // Lap 0 marks a record that belongs to no racer, so start, finish and confirm carry racer
        // 0.
        r.racer = lap > 0 ? 1 : 0;
        r.lap = lap;
        r.lap_ms = lap_ms;
        records.push_back(r);
    };
    add(RecordKind::start, 1'000);
    // Laps end 10 s apart after the start at 1 s: lap 1 at 11'000 ms, lap 2 at 21'000 ms, lap 3 at
    // 31'000 ms.
    for (int n = 1; n <= laps; ++n) add(RecordKind::lap, 1'000 + n * 10'000, n, 10'000);
    if (confirmed) {
        add(RecordKind::finish, 1'000 + 480'000);
        add(RecordKind::confirm, 0);
        records.back().moment_ms = 0;
        // Built by hand, since add has no parameters for the outcome and the file name.
        Record protocol;
        protocol.kind = RecordKind::protocol;
        protocol.wall_ms = wall + 500'000;
        protocol.outcome = "written";
        protocol.file_name = "race.txt";
        records.push_back(protocol);
    }
    std::string bytes = journal::header_line();
    journal::Numbering numbering;
    // One Numbering stamps the records in file order, and each is stamped before its line is made,
    // because the line is built from the stamped record.
    for (Record& r : records) {
        numbering.stamp(r);
        bytes += journal::record_line(r);
    }
    return bytes;
}

class JournalSearchTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // The file closes, and so is flushed, when put returns; a search may follow at once. A failed
    // ASSERT here leaves put but not the test that called it.
    void put(const QString& name, const std::string& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // The names of the journals found that can be offered, newest first.
    static QStringList offered(const JournalSearch& search) {
        QStringList out;
        // journals_to_offer gives indices into the very vector it was passed, so they are looked
        // up in search.found. The folder is cut off, as its name differs from run to run.
        for (const std::size_t i : journal::journals_to_offer(search.found)) {
            out << QFileInfo(QString::fromStdString(search.found[i].path)).fileName();
        }
        return out;
    }
    QTemporaryDir dir;
};

// Reading /dev/zero would never reach an end, and opening a pipe without a writer would block, so
// a search that tried either could hang here instead of failing.
TEST_F(JournalSearchTest, ADeviceOrAPipeIsNeverRead) {
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.journal"))));
    ASSERT_EQ(::mkfifo(path(QStringLiteral("pipe.journal")).toLocal8Bit().constData(), 0600), 0);
    put(QStringLiteral("race.journal"), journal_bytes(1'700'000'000'000, 2));
    ASSERT_TRUE(
        QFile::link(path(QStringLiteral("race.journal")), path(QStringLiteral("linked.journal"))));
    EXPECT_EQ(read_regular_file(path(QStringLiteral("zero.journal")), 1 << 20), std::nullopt);
    EXPECT_EQ(read_regular_file(path(QStringLiteral("pipe.journal")), 1 << 20), std::nullopt);
    // A link is judged by what it leads to: the one to race.journal counts as a second journal,
    // the one to /dev/zero does not count.
    const JournalSearch search = find_journals(dir.path());
    EXPECT_EQ(search.found.size(), 2u) << "the journal and the link to it";
    EXPECT_EQ(offered(search).size(), 2);
}

TEST_F(JournalSearchTest, AFileAboveTheLimitIsLeftUnread) {
    const std::string bytes = journal_bytes(1'700'000'000'000, 3);
    put(QStringLiteral("race.journal"), bytes);
    const auto size = static_cast<qint64>(bytes.size());
    EXPECT_TRUE(read_regular_file(path(QStringLiteral("race.journal")), size).has_value());
    // The limit is inclusive: a file of exactly that many bytes is read, one byte more is refused.
    // In the braces below, the first number limits a single file and the second the total.
    EXPECT_EQ(read_regular_file(path(QStringLiteral("race.journal")), size - 1), std::nullopt);
    EXPECT_TRUE(find_journals(dir.path(), {size - 1, 1 << 20}).found.empty());
}

TEST_F(JournalSearchTest, TheTotalLimitLeavesOutTheOldestAndOnlyOfferableRacesKeepRecords) {
    const std::string older = journal_bytes(1'700'000'000'000, 3);
    const std::string newer = journal_bytes(1'700'000'100'000, 3);
    put(QStringLiteral("older.journal"), older);
    put(QStringLiteral("done.journal"), journal_bytes(1'700'000'050'000, 3, true));
    put(QStringLiteral("newer.journal"), newer);
    // The order the files were last written in: older, done, newer.
    const QDateTime now = QDateTime::currentDateTime();
    // Counts down 3, 2, 1, which puts the files 180, 120 and 60 seconds into the past. ReadWrite
    // is used because setFileTime needs an open file and WriteOnly would empty it.
    int age = 3;
    for (const char* name : {"older.journal", "done.journal", "newer.journal"}) {
        QFile file(path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-60 * age--), QFileDevice::FileModificationTime));
    }
    const JournalSearch all = find_journals(dir.path());
    EXPECT_EQ(offered(all), (QStringList{"newer.journal", "older.journal"}));
    for (const journal::FoundJournal& f : all.found) {
        // The confirmed race is still found and replayed, but its records are dropped; a race that
        // can be offered keeps them.
        EXPECT_EQ(f.read.records.empty(), !journal::offerable(f.replay.image)) << f.path;
    }
    // One byte less than both unfinished races need together: the newest fits and the oldest does
    // not, whether or not the confirmed one between them is counted.
    const qint64 two = static_cast<qint64>(newer.size() + older.size());
    EXPECT_EQ(offered(find_journals(dir.path(), {1 << 20, two - 1})), QStringList{"newer.journal"});
}

// A restore cut short (an older program on a full disk) left the journal empty or shorter
// beside the copy it set aside: the longer one is offered, to go on at the journal's path.
TEST_F(JournalSearchTest, AShorterJournalBesideARestoredCopyIsReadFromTheCopy) {
    const std::string whole = journal_bytes(1'700'000'000'000, 5);
    put(QStringLiteral("race.journal"), "");
    put(QStringLiteral("race.journal.restored"), whole);
    put(QStringLiteral("other.journal"), journal_bytes(1'600'000'000'000, 4));
    put(QStringLiteral("other.journal.restored"), journal_bytes(1'600'000'000'000, 2));
    const JournalSearch search = find_journals(dir.path());
    // Both go by the journal's own name, not the copy's. The race with the later wall time comes
    // first, although its files were written first.
    ASSERT_EQ(offered(search), (QStringList{"race.journal", "other.journal"}));
    // Looks at racer 1, to whom journal_bytes gives the laps. The -1 for a missing journal can't
    // be mistaken for a journal with 0 laps.
    const auto laps = [&search](const char* name) {
        for (const journal::FoundJournal& f : search.found) {
            if (QFileInfo(QString::fromStdString(f.path)).fileName() == QLatin1String(name))
                return f.replay.image.racers[1].laps;
        }
        return -1;
    };
    EXPECT_EQ(laps("race.journal"), 5);
    EXPECT_EQ(laps("other.journal"), 4) << "the journal itself when it is the longer";
}

TEST_F(JournalSearchTest, ANewerVersionIsNamedAndCarriageReturnsAreRead) {
    // The header announces the next format version and the line after it is no record, so the file
    // is named in newer and not offered.
    put(QStringLiteral("later.journal"), journal::header_line(journal::format_version + 1) + "x\n");
    std::string copied;
    for (const char c : journal_bytes(1'700'000'000'000, 2)) {
        if (c == '\n') copied += '\r';
        copied += c;
    }
    put(QStringLiteral("windows.journal"), copied);
    const JournalSearch search = find_journals(dir.path());
    EXPECT_EQ(search.newer, QStringList{path(QStringLiteral("later.journal"))});
    EXPECT_EQ(offered(search), QStringList{"windows.journal"});
}

TEST_F(JournalSearchTest, ADeclinedJournalIsSkippedWhileItStaysTheSame) {
    // The settings go into a folder of this test's, never the user's (read at the first use).
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toLocal8Bit());
    const std::string bytes = journal_bytes(1'700'000'000'000, 2);
    put(QStringLiteral("race.journal"), bytes);
    const QString journal = path(QStringLiteral("race.journal"));
    const QByteArray fingerprint =
        journal_fingerprint(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The search passes the path and the bytes it read; true leaves the journal out. Hashing those
    // bytes again ties the answer to the present content.
    const auto skip = [](const QString& p, const QByteArray& b) {
        return declined_before(p, journal_fingerprint(b));
    };
    EXPECT_FALSE(declined_before(journal, fingerprint));
    remember_declined(journal, fingerprint);
    EXPECT_TRUE(declined_before(journal, fingerprint));
    EXPECT_TRUE(offered(find_journals(dir.path(), {}, skip)).isEmpty());
    // The same race gone on, or another folder: asked about again.
    put(QStringLiteral("race.journal"), journal_bytes(1'700'000'000'000, 3));
    // The third lap changes the bytes and with them the fingerprint. The last check keeps the
    // fingerprint but changes the path: both have to match.
    EXPECT_EQ(offered(find_journals(dir.path(), {}, skip)), QStringList{"race.journal"});
    EXPECT_FALSE(declined_before(path(QStringLiteral("copy.journal")), fingerprint));
}

}  // namespace
