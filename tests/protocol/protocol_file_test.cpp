/*
 * Runs the whole writing of a race protocol, from race data to the file on disk, and checks the
 * bytes, the outcome and the boxes the user would see. The fixture sends the protocol into a
 * temporary folder and answers the questions through a responder, so a test sets up the disk and
 * the answers, calls write_protocol once or more and then looks at the recorded texts and the
 * folder. Folder, responder and converter choice are settings outside the fixture and are reset
 * after each test. The tests with small disks are skipped where such a disk cannot be mounted.
 */
#include "protocol/protocol_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <ostream>
#include <string>

#include "golden_race.h"
#include "platform/qt/encoder_1251.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_text.h"
#include "tests/support/small_disk.h"

namespace {

// Table rows print as their names.
template <typename Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype((void)c.name, os) {
    // The return type drops this overload for types without a name member, so other values print
    // as before.
    return os << c.name;
}

using protocol::WriteResult;
using test_support::SmallDisk;

// Made of the three tokens, the date, and the hour and minute. Seconds are left out, so two races
// in one minute get the same name.
const QString golden_name = "Eco-expert Race1 Group2 05-07-2007 14-30.txt";
const QString write_error = "Невозможно записать протокол.Произошла какая-то ошибка";
// The responder also tells the two kinds of question apart by this text. If it differed from the
// program's, a retry would get the overwrite answer, which is yes by default.
const QString retry_question = "Протокол не записан. Попробовать записать его ещё раз?";

QByteArray read_all(const QString& path) {
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one here.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Twelve racers with 120 laps each: a protocol of some 25 KB.
void fill_full_race(engine::RaceData& race) {
    // Supplies the names and the date; the racers it fills are replaced below.
    golden::fill_race(race);
    race.racer_count = 12;
    for (int k = 1; k <= 12; ++k) {
        engine::TRacer& r = race.racers[k];
        r = engine::TRacer{};
        r.laps = 120;
        // Times grow with the lap number, so lap 1 is the best for each racer, as set below. Racer
        // 3 gets 20'040 in lap 1 and 24'443 in lap 120.
        for (int i = 1; i <= 120; ++i) r.lap_ms[i] = 20'000 + 37 * i + k;
        r.best_lap_no = 1;
        r.best_lap_ms = r.lap_ms[1];
        r.finish_ms = 1'000 * k;
    }
}

// Builds on the program's own protocol lines, so a comparison with it shows that they reach the
// file complete, not that their wording is right.
QByteArray expected_bytes(engine::RaceData& race) {
    std::string text;
    for (const std::string& line : protocol::protocol_lines(protocol::protocol_snapshot(race))) {
        text += line + "\r\n";
    }
    QStringEncoder to1251("windows-1251");
    return to1251(QString::fromStdString(text));
}

// Writes into a temporary folder and records every box instead of showing it.
// The overwrite question gets `overwrite_`; each retry question takes the next
// of `retries_` (No once they are used up) after running `before_retry_`.
class ProtocolFile : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path();
        protocol::set_protocol_folder_for_tests(folder_);
        responder_.on_message = [this](const QString& text) { messages_ << text; };
        responder_.on_question = [this](const QString& text) {
            questions_ << text;
            if (text != retry_question) return overwrite_;
            // No answers left means No, which ends the retries, so a test that sets none cannot go
            // round for ever.
            if (retries_.empty()) return false;
            // Runs before the answer is returned, so the next attempt already meets the changed
            // disk or race.
            if (before_retry_) before_retry_();
            const bool answer = retries_.front();
            retries_.pop_front();
            return answer;
        };
        responder_.on_open = [this](const QString& path) { opened_ << path; };
        // The program gets a pointer into the fixture, so TearDown must take it back before the
        // members are destroyed.
        platform::set_message_responder(&responder_);
        golden::fill_race(race_);
    }
    void TearDown() override {
        platform::set_message_responder(nullptr);
        protocol::set_protocol_folder_for_tests({});
        platform::set_missing_converters_for_tests(false, false);
    }

    // Changes both the program's folder and the one path() and files() use; if only one moved, the
    // checks would look in the wrong place.
    void use_folder(const QString& folder) {
        folder_ = folder;
        protocol::set_protocol_folder_for_tests(folder);
    }
    QString path(const QString& name = golden_name) const { return folder_ + "/" + name; }
    // The boxes show paths with the separators of the platform, while path() uses forward slashes.
    QString shown(const QString& name = golden_name) const {
        return QDir::toNativeSeparators(path(name));
    }
    QString overwrite_question() const { return "File " + shown() + " already exists. Overwrite?"; }
    QStringList files() const { return QDir(folder_).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
    QString folder_;
    engine::RaceData race_;
    platform::MessageResponder responder_;
    bool overwrite_ = true;
    // Answers to the retry questions, used from the front.
    std::deque<bool> retries_;
    std::function<void()> before_retry_;
    QStringList messages_, questions_, opened_;
};

TEST_F(ProtocolFile, NameIsTheFolderAndTheBaseName) {
    EXPECT_EQ(protocol::protocol_file_name(race_), path());
    // Without a set folder, the name falls back on the folder of the running program. Only the
    // name is asked for, so nothing is written there.
    protocol::set_protocol_folder_for_tests({});
    EXPECT_EQ(protocol::protocol_file_name(race_),
              QCoreApplication::applicationDirPath() + "/" + golden_name);
}

TEST_F(ProtocolFile, WritesTheExampleByteForByte) {
    const protocol::WriteOutcome outcome = protocol::write_protocol(race_);
    EXPECT_EQ(outcome.result, WriteResult::written);
    EXPECT_EQ(outcome.path, path());
    EXPECT_EQ(read_all(path()), golden::file_bytes());
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
    EXPECT_TRUE(questions_.isEmpty()) << "no file stood there, nothing to ask";
    EXPECT_EQ(files(), QStringList{golden_name}) << "no temporary file is left";
}

TEST_F(ProtocolFile, YesToTheOverwriteReplacesTheEarlierFile) {
    ASSERT_TRUE(write_all(path(), "earlier protocol\r\n"));
    const protocol::WriteOutcome outcome = protocol::write_protocol(race_);
    EXPECT_EQ(outcome.result, WriteResult::written);
    EXPECT_EQ(outcome.path, path());
    EXPECT_EQ(questions_, QStringList{overwrite_question()});
    EXPECT_EQ(read_all(path()), golden::file_bytes());
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
}

TEST_F(ProtocolFile, NoToTheOverwriteKeepsItAndWritesUnderTheNextFreeName) {
    // Holds bytes above 7F, so a conversion of the kept file would show as well.
    const QByteArray earlier("earlier protocol\r\n\xC0\xE1\r\n");
    ASSERT_TRUE(write_all(path(), earlier));
    overwrite_ = false;
    const QString beside = "Eco-expert Race1 Group2 05-07-2007 14-30 (2).txt";

    const protocol::WriteOutcome outcome = protocol::write_protocol(race_);
    EXPECT_EQ(outcome.result, WriteResult::written);
    EXPECT_EQ(outcome.path, path(beside));
    EXPECT_EQ(questions_, QStringList{overwrite_question()});
    EXPECT_EQ(read_all(path()), earlier);
    EXPECT_EQ(read_all(path(beside)), golden::file_bytes());
    EXPECT_EQ(messages_, QStringList{"Файл " + shown() +
                                     " оставлен без изменений. Протокол этой гонки записан в "
                                     "файл " +
                                     shown(beside)});

    // The outcome carries the path really written. Opening the usual name instead would show the
    // earlier race.
    protocol::Button6Click(outcome.path);
    EXPECT_EQ(opened_, QStringList{path(beside)});
}

TEST_F(ProtocolFile, RacesInTheSameMinuteEachGetAFileOfTheirOwn) {
    ASSERT_TRUE(protocol::write_protocol(race_).written());
    overwrite_ = false;
    // A different finish time marks each file: 2'000 appears as 02,00 in the table.
    race_.racers[1].finish_ms = 2'000;
    const protocol::WriteOutcome second = protocol::write_protocol(race_);
    race_.racers[1].finish_ms = 3'000;
    const protocol::WriteOutcome third = protocol::write_protocol(race_);

    // The second and the third write each ask once, about the plain name; the numbered files are
    // passed over without a question.
    EXPECT_EQ(questions_.size(), 2);
    EXPECT_EQ(read_all(path()), golden::file_bytes());
    EXPECT_EQ(second.path, path("Eco-expert Race1 Group2 05-07-2007 14-30 (2).txt"));
    EXPECT_EQ(third.path, path("Eco-expert Race1 Group2 05-07-2007 14-30 (3).txt"));
    EXPECT_TRUE(read_all(second.path).contains("12      02,00"));
    EXPECT_TRUE(read_all(third.path).contains("12      03,00"));
}

TEST_F(ProtocolFile, NextFreeNameSkipsFilesFoldersAndLinks) {
    const QString name = path("Race.txt");
    // Numbering starts at 2, even though Race.txt itself does not exist.
    EXPECT_EQ(protocol::next_free_name(name), path("Race (2).txt"));
    ASSERT_TRUE(write_all(path("Race (2).txt"), "x"));
    ASSERT_TRUE(QDir(folder_).mkdir("Race (3).txt"));
    // The link points to nothing, so a check that follows links would take the name for free.
    ASSERT_TRUE(QFile::link(path("nowhere"), path("Race (4).txt")));
    EXPECT_EQ(protocol::next_free_name(name), path("Race (5).txt"));
}

struct CreateCase {
    const char* name;
    enum { folder_at_path, missing_folder, read_only_folder } setting;
};

class ProtocolCreateFails : public ProtocolFile, public testing::WithParamInterface<CreateCase> {};

TEST_P(ProtocolCreateFails, ReportsThePathOffersARetryAndWritesNothing) {
    // Outlives the switch, so the disk object is still there during the write and the checks; only
    // one of the cases needs it.
    std::unique_ptr<SmallDisk> read_only;
    switch (GetParam().setting) {
        case CreateCase::folder_at_path:
            // Creates a folder whose name is that of the protocol file.
            ASSERT_TRUE(QDir().mkpath(path()));
            break;
        case CreateCase::missing_folder:
            // Only the setting changes; the folder is not created, and the write must not create
            // it either.
            use_folder(folder_ + "/missing");
            break;
        case CreateCase::read_only_folder:
            read_only = std::make_unique<SmallDisk>((folder_ + "/ro").toStdString(), 64,
                                                    SmallDisk::Mode::read_only);
            if (!read_only->mounted()) GTEST_SKIP() << "cannot mount: " << read_only->why();
            use_folder(folder_ + "/ro");
            break;
    }
    const protocol::WriteOutcome outcome = protocol::write_protocol(race_);
    EXPECT_EQ(outcome.result, WriteResult::create_failed);
    EXPECT_EQ(outcome.path, path());
    EXPECT_EQ(messages_, QStringList{"Could not write the race protocol file " + shown() +
                                     " . Some error has occured"});
    EXPECT_EQ(questions_, QStringList{retry_question}) << "a folder is no file to overwrite";
    // The folder in the way must survive the failed attempt, and in the other cases nothing may
    // stand at the path.
    EXPECT_EQ(QFileInfo(path()).isDir(), GetParam().setting == CreateCase::folder_at_path);
    if (GetParam().setting != CreateCase::folder_at_path) {
        EXPECT_TRUE(files().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProtocolCreateFails,
    testing::Values(CreateCase{"folder_at_the_file_path", CreateCase::folder_at_path},
                    CreateCase{"missing_folder", CreateCase::missing_folder},
                    CreateCase{"read_only_folder", CreateCase::read_only_folder}),
    [](const testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolFile, RetryWritesTheSameResultsOnceTheWayIsFree) {
    ASSERT_TRUE(QDir().mkpath(path()));
    // Three attempts in all: the first fails, the first retry still meets the folder, and the
    // second retry finds it gone.
    retries_ = {true, true};
    int retry = 0;
    before_retry_ = [&] {
        // The board moves on while the question is open; the protocol must not.
        race_.racers[1].laps = 99;
        if (++retry == 2) QDir(path()).removeRecursively();
    };

    const protocol::WriteOutcome outcome = protocol::write_protocol(race_);
    EXPECT_EQ(outcome.result, WriteResult::written);
    EXPECT_EQ(questions_, (QStringList{retry_question, retry_question}));
    EXPECT_EQ(messages_.size(), 2) << "each failed attempt says so";
    // The golden bytes show 12 laps and not 99, so all attempts use the results as they were at
    // the call.
    EXPECT_EQ(read_all(path()), golden::file_bytes());
}

#ifdef __linux__
// A small tmpfs, full before the protocol is written. A protocol smaller than
// the file's buffer reaches the disk only at the close; a larger one already
// fails while it is written. Either way nothing is left of it.
struct FullDiskCase {
    const char* name;
    bool full_race;
    bool fails_while_written;
};

class ProtocolFullDisk : public ProtocolFile, public testing::WithParamInterface<FullDiskCase> {
  protected:
    void SetUp() override {
        // Comes first, because it sets the folder in which the disk is mounted and fills the race
        // that may be replaced below.
        ProtocolFile::SetUp();
        disk_ = std::make_unique<SmallDisk>((folder_ + "/small").toStdString(), 64);
        // A skip in SetUp keeps the test body from running, so the tests can rely on a mounted
        // disk.
        if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk_->why();
        use_folder(folder_ + "/small");
        if (GetParam().full_race) fill_full_race(race_);
    }
    // A member of the derived class, so it is destroyed before the temporary folder that holds its
    // mount point.
    std::unique_ptr<SmallDisk> disk_;
};

TEST_P(ProtocolFullDisk, LeavesTheEarlierFileAsItWas) {
    const QByteArray earlier("earlier protocol\r\n");
    // Has to be written before the fill, since afterwards there is no room for it.
    ASSERT_TRUE(write_all(path(), earlier));
    ASSERT_TRUE(disk_->fill());
    const QStringList before = files();

    const protocol::WriteOutcome outcome = protocol::write_protocol(race_);
    // A failed write gives a fixed message; a failed close shows the text that the outcome
    // carries.
    if (GetParam().fails_while_written) {
        EXPECT_EQ(outcome.result, WriteResult::write_failed);
        EXPECT_EQ(messages_, QStringList{write_error});
    } else {
        EXPECT_EQ(outcome.result, WriteResult::close_failed);
        EXPECT_FALSE(outcome.close_error.isEmpty());
        EXPECT_EQ(messages_, QStringList{outcome.close_error});
    }
    // Yes to the overwrite does not touch the earlier file yet. The retry gets No, because no
    // answers are set.
    EXPECT_EQ(questions_, (QStringList{overwrite_question(), retry_question}));
    EXPECT_EQ(read_all(path()), earlier);
    EXPECT_EQ(files(), before) << "no partial or temporary file";
}

TEST_P(ProtocolFullDisk, RetryAfterSpaceWasFreedWritesItWhole) {
    const QByteArray full = expected_bytes(race_);
    ASSERT_TRUE(disk_->fill());
    retries_ = {true};
    // Removing the filler makes room before the second attempt starts.
    before_retry_ = [this] { QFile::remove(path("filler")); };

    const protocol::WriteOutcome outcome = protocol::write_protocol(race_);
    EXPECT_EQ(outcome.result, WriteResult::written);
    // Only the first attempt fails, so there is one message.
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_EQ(read_all(path()), full);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProtocolFullDisk,
    testing::Values(FullDiskCase{"small_protocol_fails_at_the_close", false, false},
                    FullDiskCase{"large_protocol_fails_while_written", true, true}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });
#endif

// The platform's Qt may lack Windows-1251 (built without ICU): the compat codec
// writes the same bytes, and without any converter the write fails openly.
TEST_F(ProtocolFile, WithoutQtCoresCodePageTheCompatCodecWritesTheSameBytes) {
    platform::set_missing_converters_for_tests(true, false);
    // Makes sure the codec is really in use, so equal bytes below mean something.
    ASSERT_EQ(platform::Encoder1251().converter(), platform::Converter1251::compat_codec);
    EXPECT_TRUE(protocol::write_protocol(race_).written());
    EXPECT_EQ(read_all(path()), golden::file_bytes());
}

TEST_F(ProtocolFile, WithoutAnyConverterTheWriteFailsAndLeavesNothing) {
    platform::set_missing_converters_for_tests(true, true);
    const protocol::WriteOutcome outcome = protocol::write_protocol(race_);
    // The file can be created, but its lines cannot be encoded, so this is a write failure and not
    // a create failure.
    EXPECT_EQ(outcome.result, WriteResult::write_failed);
    EXPECT_EQ(messages_, QStringList{write_error});
    EXPECT_EQ(questions_, QStringList{retry_question});
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ProtocolFile, ProtocolButtonOpensTheFileItIsGiven) {
    protocol::Button6Click(path());
    // An empty path opens nothing, so the list below holds just the first call.
    protocol::Button6Click(QString());
    EXPECT_EQ(opened_, QStringList{path()});
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is built, which picks the platform plugin then. It
    // lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets and the application folder need this object, so it is built before the tests and
    // lives until they have all run.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
