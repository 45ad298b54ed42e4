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
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "golden_race.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_text.h"

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace {

// Table rows print as their names.
template <typename Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype((void)c.name, os) {
    return os << c.name;
}

using protocol::WriteResult;

const QString golden_name = "Eco-expert Race1 Group2 05-07-2007 14-30.txt";
const QString write_error = "Невозможно записать протокол.Произошла какая-то ошибка";

QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Twelve racers with 120 laps each: a protocol of some 25 KB.
void fill_full_race(engine::RaceData& race) {
    golden::fill_race(race);
    race.racer_count = 12;
    for (int k = 1; k <= 12; ++k) {
        engine::TRacer& r = race.racers[k];
        r = engine::TRacer{};
        r.laps = 120;
        for (int i = 1; i <= 120; ++i) r.lap_ms[i] = 20'000 + 37 * i + k;
        r.best_lap_no = 1;
        r.best_lap_ms = r.lap_ms[1];
        r.finish_ms = 1'000 * k;
    }
}

QByteArray expected_bytes(engine::RaceData& race) {
    std::string text;
    for (const std::string& line : protocol::protocol_lines(protocol::protocol_snapshot(race))) {
        text += line + "\r\n";
    }
    QStringEncoder to1251("windows-1251");
    return to1251(QString::fromStdString(text));
}

// Writes into a temporary folder and records every box instead of showing it.
class ProtocolFile : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path();
        protocol::set_protocol_folder_for_tests(folder_);
        responder_.on_message = [this](const QString& text) { messages_ << text; };
        responder_.on_question = [this](const QString& text) {
            questions_ << text;
            return answer_;
        };
        responder_.on_open = [this](const QString& path) { opened_ << path; };
        platform::set_message_responder(&responder_);
        golden::fill_race(race_);
    }
    void TearDown() override {
        platform::set_message_responder(nullptr);
        protocol::set_protocol_folder_for_tests({});
    }

    void use_folder(const QString& folder) {
        folder_ = folder;
        protocol::set_protocol_folder_for_tests(folder);
    }
    QString path() const { return folder_ + "/" + golden_name; }
    QString shown() const { return QDir::toNativeSeparators(path()); }

    QTemporaryDir dir_;
    QString folder_;
    engine::RaceData race_;
    platform::MessageResponder responder_;
    bool answer_ = true;
    QStringList messages_, questions_, opened_;
};

TEST_F(ProtocolFile, NameIsTheFolderAndTheBaseName) {
    EXPECT_EQ(protocol::protocol_file_name(race_), path());
    protocol::set_protocol_folder_for_tests({});
    EXPECT_EQ(protocol::protocol_file_name(race_),
              QCoreApplication::applicationDirPath() + "/" + golden_name);
}

TEST_F(ProtocolFile, WritesTheExampleByteForByte) {
    EXPECT_EQ(protocol::write_protocol(race_), WriteResult::written);
    EXPECT_EQ(read_all(path()), golden::file_bytes());
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
    EXPECT_TRUE(questions_.isEmpty()) << "no file stood there, nothing to ask";
}

struct OverwriteCase {
    const char* name;
    bool answer;
    WriteResult result;
    bool replaced;
};

class ProtocolOverwrite : public ProtocolFile, public testing::WithParamInterface<OverwriteCase> {};

TEST_P(ProtocolOverwrite, AsksBeforeReplacingAnEarlierFile) {
    const QByteArray earlier("earlier protocol\r\n\xC0\xE1\r\n");
    ASSERT_TRUE(write_all(path(), earlier));
    answer_ = GetParam().answer;

    EXPECT_EQ(protocol::write_protocol(race_), GetParam().result);
    EXPECT_EQ(questions_, QStringList{"File " + shown() + " already exists. Overwrite?"});
    EXPECT_EQ(read_all(path()), GetParam().replaced ? golden::file_bytes() : earlier);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProtocolOverwrite,
    testing::Values(OverwriteCase{"no_keeps_it", false, WriteResult::declined, false},
                    OverwriteCase{"yes_replaces_it", true, WriteResult::written, true}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolFile, SecondRaceInTheSameMinuteAsksFirst) {
    ASSERT_EQ(protocol::write_protocol(race_), WriteResult::written);
    race_.racers[1].finish_ms = 2'000;
    answer_ = false;
    EXPECT_EQ(protocol::write_protocol(race_), WriteResult::declined);
    EXPECT_EQ(questions_.size(), 1);
    EXPECT_EQ(read_all(path()), golden::file_bytes());
}

struct CreateCase {
    const char* name;
    bool folder_at_path;  // otherwise the protocol folder itself is missing
};

class ProtocolCreateFails : public ProtocolFile, public testing::WithParamInterface<CreateCase> {};

TEST_P(ProtocolCreateFails, ReportsThePathAndWritesNothing) {
    if (GetParam().folder_at_path) {
        ASSERT_TRUE(QDir().mkpath(path()));
    } else {
        use_folder(folder_ + "/missing");
    }
    EXPECT_EQ(protocol::write_protocol(race_), WriteResult::create_failed);
    EXPECT_EQ(messages_, QStringList{"Could not write the race protocol file " + shown() +
                                     " . Some error has occured"});
    EXPECT_TRUE(questions_.isEmpty()) << "a folder is no file to overwrite";
    EXPECT_EQ(QFileInfo(path()).isDir(), GetParam().folder_at_path);
}

INSTANTIATE_TEST_SUITE_P(Paths, ProtocolCreateFails,
                         testing::Values(CreateCase{"folder_at_the_file_path", true},
                                         CreateCase{"missing_folder", false}),
                         [](const testing::TestParamInfo<CreateCase>& info) {
                             return std::string(info.param.name);
                         });

// The file buffers what it writes: a protocol smaller than the buffer reaches
// the device only at the close, a larger one already fails while being written.
struct FullDeviceCase {
    const char* name;
    bool full_race;
    QStringList messages;
};

class ProtocolFullDevice : public ProtocolFile,
                           public testing::WithParamInterface<FullDeviceCase> {};

TEST_P(ProtocolFullDevice, CloseFailsAndIsLeftToTheCaller) {
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ASSERT_TRUE(QFile::link("/dev/full", path()));
    if (GetParam().full_race) fill_full_race(race_);
    QString close_error;

    EXPECT_EQ(protocol::write_protocol(race_, &close_error), WriteResult::close_failed);
    EXPECT_EQ(questions_.size(), 1) << "the link stands where the file goes";
    EXPECT_EQ(messages_, GetParam().messages);
    EXPECT_FALSE(close_error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProtocolFullDevice,
    testing::Values(FullDeviceCase{"small_protocol_fails_at_the_close", false, {}},
                    FullDeviceCase{"large_protocol_fails_while_written", true, {write_error}}),
    [](const testing::TestParamInfo<FullDeviceCase>& info) {
        return std::string(info.param.name);
    });

#ifdef __linux__
// A tmpfs of two pages that fills up part-way through the protocol.
class SmallDisk {
  public:
    explicit SmallDisk(const QString& at) : at_(at.toStdString()) {
        QDir().mkpath(at);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=8k") == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

  private:
    std::string at_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(ProtocolFile, DiskFillingUpKeepsWhatCouldBeWritten) {
    const SmallDisk disk(folder_ + "/small");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.why();
    use_folder(folder_ + "/small");
    fill_full_race(race_);
    const QByteArray full = expected_bytes(race_);
    ASSERT_GT(full.size(), 3 * 8192);
    QString close_error;

    const WriteResult result = protocol::write_protocol(race_, &close_error);
    EXPECT_EQ(result, WriteResult::close_failed);
    EXPECT_EQ(messages_, QStringList{write_error});
    EXPECT_FALSE(close_error.isEmpty());
    const QByteArray kept = read_all(path());
    EXPECT_GT(kept.size(), 0);
    EXPECT_LT(kept.size(), full.size());
    EXPECT_TRUE(full.startsWith(kept)) << "the file keeps a prefix of the protocol, " << kept.size()
                                       << " of " << full.size() << " bytes";
}
#endif

TEST_F(ProtocolFile, ProtocolButtonOpensTheFileOfTheRace) {
    protocol::Button6Click(race_);
    EXPECT_EQ(opened_, QStringList{path()});
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
