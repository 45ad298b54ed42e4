/*
 * Checks which files and boxes a race confirmation leaves behind: the protocol, and beside it the
 * page, the table and the workbook. RaceFiles points the protocol folder at a temporary one,
 * records messages and questions and answers the questions itself. A test first prepares that
 * folder with earlier files, with folders in the way or with a small disk. It then calls
 * confirm(), which runs board::write_race_files, and compares the files with bytes built from the
 * same race_.
 */
#include "results/results_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "../protocol/golden_race.h"
#include "board/race_files.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_file.h"
#include "protocol/protocol_text.h"
#include "results/page_and_table.h"
#include "results/results_csv.h"
#include "results/results_page.h"
#include "tests/support/small_disk.h"
#include "twelve_racers.h"

namespace {

// Table rows print as their names.
template <typename Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype((void)c.name, os) {
    return os << c.name;
}

using protocol::WriteResult;
using test_support::SmallDisk;

// The file name that the golden race's class, race, group and start time lead to. path() puts
// suffixes such as " (2).html" straight after it.
const QString base = "Eco-expert Race1 Group2 05-07-2007 14-30";

// A file that cannot be opened reads as empty, so a missing file fails a comparison with real
// contents and needs no check of its own.
QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The confirmation's files in a temporary folder, every box recorded instead of shown.
class RaceFiles : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        use_folder(dir_.path());
        responder_.on_message = [this](const QString& text) { messages_ << text; };
        responder_.on_question = [this](const QString& text) {
            questions_ << text;
            // A failure's "try again" is declined, so a lasting failure ends.
            return text == retry_question ? false : answer_;
        };
        platform::set_message_responder(&responder_);
        golden::fill_race(race_);
    }
    // Both settings were made through free functions and would outlast the fixture. The responder
    // has to be taken back here, before responder_ and the lists its lambdas write to are
    // destroyed.
    void TearDown() override {
        platform::set_message_responder(nullptr);
        protocol::set_protocol_folder_for_tests({});
    }

    // Sets both folders together, so that path() looks where the protocol is written.
    void use_folder(const QString& folder) {
        folder_ = folder;
        protocol::set_protocol_folder_for_tests(folder);
    }
    QString path(const char* suffix) const { return folder_ + "/" + base + suffix; }
    QString shown(const char* suffix) const { return QDir::toNativeSeparators(path(suffix)); }
    // Like table(), this builds the expected bytes afresh from race_, so a test that changes the
    // race has to do so before it confirms and compares.
    QByteArray page() { return results::results_page(protocol::protocol_snapshot(race_)); }
    QByteArray table() { return bytes(results::results_csv(protocol::protocol_snapshot(race_))); }
    WriteResult confirm() {
        outcome_ = board::write_race_files(race_, &writer_);
        return outcome_.result;
    }
    bool results_written() const {
        return QFileInfo::exists(path(".html")) || QFileInfo::exists(path(".csv"));
    }

    QTemporaryDir dir_;
    QString folder_;
    // As the results' module writes them at the confirmation.
    results::PageAndTable writer_;
    engine::RaceData race_;
    platform::MessageResponder responder_;
    bool answer_ = true;
    QStringList messages_, questions_;
    protocol::WriteOutcome outcome_;
    // Has to match the real question letter for letter. Otherwise the box would get answer_, which
    // is true by default, and a lasting failure would be tried again and again.
    const QString retry_question = "Протокол не записан. Попробовать записать его ещё раз?";
};

TEST_F(RaceFiles, PageAndTableGoBesideTheProtocolUnderItsName) {
    EXPECT_EQ(confirm(), WriteResult::written);
    EXPECT_EQ(read_all(path(".txt")), golden::file_bytes());
    EXPECT_EQ(read_all(path(".html")), page());
    EXPECT_EQ(read_all(path(".csv")), table());
    EXPECT_TRUE(read_all(path(".xlsx")).startsWith("PK")) << "a workbook is a zip archive";
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files).size(), 4) << "no save file left behind";
}

// The outcome carries the input the protocol was printed from, with places already filled in. The
// results can be built from it without a second look at the race, and so agree with the protocol.
TEST_F(RaceFiles, ResultsComeFromTheSnapshotTheProtocolWasWrittenFrom) {
    const protocol::WriteOutcome outcome =
        protocol::write_protocol(race_, results::results_suffixes());
    ASSERT_TRUE(outcome.written());
    EXPECT_EQ(outcome.path, path(".txt"));
    EXPECT_EQ(protocol::protocol_lines(outcome.input),
              protocol::protocol_lines(protocol::protocol_snapshot(race_)));
    EXPECT_EQ(outcome.input.racers[1].place, 1);
    EXPECT_EQ(outcome.input.racers[2].place, 2);
}

struct OverwriteCase {
    const char* name;
    bool answer;
    WriteResult result;
    bool replaced;
};

// RaceFiles is a plain fixture without a parameter, so WithParamInterface adds one; TestWithParam
// would bring in testing::Test a second time.
class RaceFilesOverwrite : public RaceFiles, public testing::WithParamInterface<OverwriteCase> {};

// Both answers end as written, since a "no" moves this race to a new name and does not cancel it.
// With all three files present, the one question names the protocol.
TEST_P(RaceFilesOverwrite, OneQuestionCoversAllThreeFiles) {
    const QByteArray earlier_txt("earlier protocol\r\n"), earlier_html("<p>earlier</p>"),
        earlier_csv("earlier,table\r\n");
    ASSERT_TRUE(write_all(path(".txt"), earlier_txt));
    ASSERT_TRUE(write_all(path(".html"), earlier_html));
    ASSERT_TRUE(write_all(path(".csv"), earlier_csv));
    answer_ = GetParam().answer;

    EXPECT_EQ(confirm(), GetParam().result);
    EXPECT_EQ(questions_, QStringList{"File " + shown(".txt") + " already exists. Overwrite?"});
    const bool replaced = GetParam().replaced;
    EXPECT_EQ(read_all(path(".txt")), replaced ? golden::file_bytes() : earlier_txt);
    EXPECT_EQ(read_all(path(".html")), replaced ? page() : earlier_html);
    EXPECT_EQ(read_all(path(".csv")), replaced ? table() : earlier_csv);
    // Kept: this race's three files go under the next free name, and the box says where.
    EXPECT_EQ(outcome_.path, path(replaced ? ".txt" : " (2).txt"));
    if (!replaced) {
        EXPECT_EQ(read_all(path(" (2).txt")), golden::file_bytes());
        EXPECT_EQ(read_all(path(" (2).html")), page());
        EXPECT_EQ(read_all(path(" (2).csv")), table());
    }
    EXPECT_EQ(messages_.size(), replaced ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RaceFilesOverwrite,
    testing::Values(OverwriteCase{"no_keeps_all_three", false, WriteResult::written, false},
                    OverwriteCase{"yes_replaces_all_three", true, WriteResult::written, true}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

// The question names the file that was found, here the page. After the "no" the protocol moves to
// " (2)" as well, though its first name was free, so one race's files keep a common name.
TEST_F(RaceFiles, AnEarlierPageAloneIsAskedAboutToo) {
    const QByteArray earlier("<p>earlier</p>");
    ASSERT_TRUE(write_all(path(".html"), earlier));
    answer_ = false;

    EXPECT_EQ(confirm(), WriteResult::written);
    EXPECT_EQ(questions_, QStringList{"File " + shown(".html") + " already exists. Overwrite?"});
    EXPECT_FALSE(QFileInfo::exists(path(".txt")));
    EXPECT_FALSE(QFileInfo::exists(path(".csv")));
    EXPECT_EQ(read_all(path(".html")), earlier);
    EXPECT_EQ(read_all(path(" (2).html")), page());
    EXPECT_EQ(read_all(path(" (2).txt")), golden::file_bytes());
}

TEST_F(RaceFiles, TheNextFreeNameIsFreeForAllThreeFiles) {
    // " (2)" is taken by an earlier table alone, so this race goes under " (3)".
    ASSERT_TRUE(write_all(path(".txt"), "earlier\r\n"));
    // The protocol's " (2)" name is free, but a free name has to be free for the whole set.
    ASSERT_TRUE(write_all(path(" (2).csv"), "earlier,table\r\n"));
    answer_ = false;

    EXPECT_EQ(confirm(), WriteResult::written);
    EXPECT_EQ(outcome_.path, path(" (3).txt"));
    EXPECT_EQ(read_all(path(" (3).html")), page());
    EXPECT_EQ(read_all(path(" (2).csv")), "earlier,table\r\n");
    EXPECT_FALSE(QFileInfo::exists(path(" (2).txt")));
}

struct BlockedCase {
    const char* name;
    bool page_blocked, table_blocked;
};

class ResultsBlocked : public RaceFiles, public testing::WithParamInterface<BlockedCase> {};

// A folder at a file's path makes opening it for writing fail, even for a user whom file
// permissions would not stop. The protocol is written first, so its result stays written whatever
// happens to the files beside it.
TEST_P(ResultsBlocked, ProtocolStandsAndTheOperatorHearsOnceWhichFile) {
    const BlockedCase& c = GetParam();
    if (c.page_blocked) {
        ASSERT_TRUE(QDir().mkpath(path(".html")));
    }
    if (c.table_blocked) {
        ASSERT_TRUE(QDir().mkpath(path(".csv")));
    }

    EXPECT_EQ(confirm(), WriteResult::written) << "the protocol's outcome stands";
    EXPECT_EQ(read_all(path(".txt")), golden::file_bytes());
    EXPECT_TRUE(questions_.isEmpty()) << "a folder is no file to overwrite";
    ASSERT_EQ(messages_.size(), 1);
    // Compared with the flag, not just expected true: the message has to name a blocked file and
    // leave out one that was written.
    EXPECT_EQ(messages_[0].contains(shown(".html")), c.page_blocked);
    EXPECT_EQ(messages_[0].contains(shown(".csv")), c.table_blocked);
    EXPECT_EQ(QFileInfo(path(".html")).isDir(), c.page_blocked);
    EXPECT_EQ(QFileInfo(path(".csv")).isDir(), c.table_blocked);
    // One blocked file does not keep the other from being written in full.
    if (!c.page_blocked) {
        EXPECT_EQ(read_all(path(".html")), page());
    }
    if (!c.table_blocked) {
        EXPECT_EQ(read_all(path(".csv")), table());
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ResultsBlocked,
                         testing::Values(BlockedCase{"folder_at_the_page", true, false},
                                         BlockedCase{"folder_at_the_table", false, true},
                                         BlockedCase{"folders_at_both", true, true}),
                         [](const testing::TestParamInfo<BlockedCase>& info) {
                             return std::string(info.param.name);
                         });

// Fixes the exact wording for two files, page before table. A single failure has its own wording,
// checked in the full disk test below.
TEST_F(RaceFiles, BothFailuresAreToldInOneMessage) {
    ASSERT_TRUE(QDir().mkpath(path(".html")));
    ASSERT_TRUE(QDir().mkpath(path(".csv")));
    EXPECT_EQ(confirm(), WriteResult::written);
    EXPECT_EQ(messages_, QStringList{"Не удалось записать файлы результатов:\n" + shown(".html") +
                                     "\n" + shown(".csv")});
}

// The failure brings one message and one retry question, which the fixture declines. Without a
// protocol there is nothing for the results to stand beside.
TEST_F(RaceFiles, ProtocolThatCannotBeCreatedWritesNoResults) {
    ASSERT_TRUE(QDir().mkpath(path(".txt")));
    EXPECT_EQ(confirm(), WriteResult::create_failed);
    EXPECT_EQ(messages_.size(), 1) << "only the protocol's own message";
    EXPECT_EQ(questions_, QStringList{retry_question});
    EXPECT_FALSE(results_written());
}

#ifdef __linux__
TEST_F(RaceFiles, ProtocolFillingTheDiskWritesNoResults) {
    // Mounting may not be possible where the tests run, so the test is then skipped and does not
    // fail.
    const SmallDisk disk((folder_ + "/small").toStdString(), 8);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.why();
    use_folder(folder_ + "/small");
    // Replaces the golden race from SetUp with the larger one, whose protocol has to outgrow this
    // disk.
    twelve::fill_race(race_);

    const WriteResult result = confirm();
    // Written bytes may sit in a buffer, so a full disk can show up at the write or only at the
    // close. Either result is right.
    EXPECT_TRUE(result == WriteResult::write_failed || result == WriteResult::close_failed)
        << static_cast<int>(result);
    EXPECT_FALSE(results_written());
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList{}) << "no partial protocol";
}

TEST_F(RaceFiles, FullDiskKeepsTheEarlierPageAndTellsWhichFile) {
    // Room for the protocol, the table, the workbook and the earlier page, not for the new page.
    const SmallDisk disk((folder_ + "/small").toStdString(), 16);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.why();
    use_folder(folder_ + "/small");
    const QByteArray earlier("<p>earlier</p>");
    ASSERT_TRUE(write_all(path(".html"), earlier));
    // Guards the setup: the page alone is larger than the whole disk, so its save fails whatever
    // else is stored there.
    ASSERT_GT(page().size(), 16 * 1024);

    EXPECT_EQ(confirm(), WriteResult::written);
    ASSERT_EQ(questions_.size(), 1) << "the earlier page is asked about";
    EXPECT_EQ(read_all(path(".txt")), golden::file_bytes());
    EXPECT_EQ(read_all(path(".csv")), table());
    // The overwrite was answered with yes, yet the old page survives, so the new one may take its
    // place only once it is complete.
    EXPECT_EQ(read_all(path(".html")), earlier) << "a failed save leaves the earlier file";
    EXPECT_EQ(messages_, QStringList{"Не удалось записать файл результатов " + shown(".html")});
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files).size(), 4) << "no save file left behind";
}
#endif

struct NameCase {
    const char* name;
    QString protocol, suffix, expected;
};

class BesideProtocol : public testing::TestWithParam<NameCase> {};

// Only the ending goes, not the first match: /a.txt/b.txt gives /a.txt/b.csv with the folder's own
// .txt untouched.
TEST_P(BesideProtocol, ReplacesOnlyTheProtocolsExtension) {
    EXPECT_EQ(results::beside_protocol(GetParam().protocol, GetParam().suffix),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BesideProtocol,
    testing::Values(NameCase{"page", "/a/Eco-expert Race1 Group2 05-07-2007 14-30.txt", ".html",
                             "/a/Eco-expert Race1 Group2 05-07-2007 14-30.html"},
                    NameCase{"table_of_a_second_file", "/a/x (2).txt", ".csv", "/a/x (2).csv"},
                    NameCase{"dotted_folder", "/a.txt/b.txt", ".csv", "/a.txt/b.csv"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A race whose name would climb out of the folder (a crafted journal's tokens) writes nothing
// anywhere: neither the protocol nor the page and table beside it.
TEST_F(RaceFiles, ANameThatLeavesTheFolderWritesNothing) {
    // The protocol folder lies one level down, so that the ".." in the token still ends inside the
    // temporary folder, where the checks below can look.
    ASSERT_TRUE(QDir().mkpath(folder_ + "/inner"));
    use_folder(folder_ + "/inner");
    race_.settings.class_token = "../escaped/evil";
    // The target folder exists, so a missing folder cannot be what makes the write fail.
    ASSERT_TRUE(QDir().mkpath(dir_.path() + "/escaped"));
    EXPECT_EQ(confirm(), WriteResult::create_failed);
    EXPECT_TRUE(QDir(dir_.path() + "/escaped").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(folder_).entryList(QDir::Files).isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when QApplication is constructed, so this has to come first. With
    // offscreen the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
