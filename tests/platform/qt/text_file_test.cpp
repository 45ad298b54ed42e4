/*
 * Drives the text file writer against real files in a temporary folder and compares the bytes on
 * disk after success, discard and failure. A test creates the file, writes its lines, closes it
 * and then reads the result back with plain QFile calls, so the writer is not judged by its own
 * code. The target path keeps its earlier content until a successful close, which is why most
 * checks look at the path and at the folder listing together. The choice of converter is not held
 * by the file object, so the fixture puts it back after each test.
 */
#include "platform/qt/text_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <tuple>

#include "platform/qt/encoder_1251.h"
#include "tests/support/small_disk.h"

namespace {

using platform::Converter1251;
using platform::TextFile1251;
using test_support::SmallDisk;

QByteArray read_all(const QString& path) {
    QFile f(path);
    // The marker matches no content a test expects, so a missing file fails the comparison instead
    // of passing for an empty one.
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll();
}

bool write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as a failure. The file is closed when f goes out of scope, so a caller
    // can read it back at once.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes the encoders of a test use one converter, as on a platform that has only that one.
void use_converter(Converter1251 converter) {
    // The first flag takes away Qt's converter, the second the codec as well: qt_core gives false,
    // false; compat_codec gives true, false; none gives true, true.
    platform::set_missing_converters_for_tests(converter != Converter1251::qt_core,
                                               converter == Converter1251::none);
}

const char* converter_name(Converter1251 converter) {
    switch (converter) {
        case Converter1251::qt_core:
            return "QtCore";
        case Converter1251::compat_codec:
            return "CompatCodec";
        case Converter1251::none:
            return "NoConverter";
    }
    return "";
}

class TextFile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Runs after a failed assertion too. Without it, a test that took the converters away would
    // make the following ones fail.
    void TearDown() override { use_converter(Converter1251::qt_core); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Everything in the folder, so that a temporary file left behind shows.
    QStringList entries() const {
        // Hidden brings in names that start with a dot on Unix, which a plain listing would leave
        // out.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
};

struct LineCase {
    const char* name;
    const char* utf8;
    QByteArray bytes;  // the line in Windows-1251, without its line end
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class OneLine : public TextFile,
                public ::testing::WithParamInterface<std::tuple<LineCase, Converter1251>> {};

TEST_P(OneLine, IsWrittenInWindows1251WithCrLf) {
    const auto& [line, converter] = GetParam();
    use_converter(converter);
    // Proves that the switch took effect; otherwise the codec cases could pass while Qt's
    // converter did the work.
    ASSERT_EQ(platform::Encoder1251().converter(), converter);
    TextFile1251 file;
    ASSERT_TRUE(file.create(path("line.txt")));
    file.write_line(line.utf8);
    EXPECT_FALSE(file.write_failed());
    // The close has to come before the read, because only then does the content stand at the path.
    ASSERT_TRUE(file.close());
    EXPECT_EQ(read_all(path("line.txt")), line.bytes + "\r\n");
}

// Eight lines with two converters make 16 tests. Ё and ё have codes A8 and B8, apart from the run
// of the other letters from C0 to FF. The character outside the basic plane takes two UTF-16 units
// but must give a single question mark.
INSTANTIATE_TEST_SUITE_P(
    Lines, OneLine,
    ::testing::Combine(
        ::testing::Values(
            LineCase{"Empty", "", QByteArray()},
            LineCase{"Ascii", " 01     01      12      12,34", " 01     01      12      12,34"},
            LineCase{"Cyrillic", "Дата и время гонки: ",
                     "\xC4\xE0\xF2\xE0 \xE8 \xE2\xF0\xE5\xEC\xFF \xE3\xEE\xED\xEA\xE8: "},
            LineCase{"CapitalsAndYo", "АЯЁёяа", "\xC0\xDF\xA8\xB8\xFF\xE0"},
            LineCase{"NumeroSign", "№ 5", "\xB9 5"},
            LineCase{"WithoutACodeInThePage", "a\u4E2Db", "a?b"},
            LineCase{"OutsideTheBasicPlane", "x\U0001F6A4y", "x?y"},
            LineCase{"ControlCharacter", "a\x1A\tb", "a\x1A\tb"}),
        ::testing::Values(Converter1251::qt_core, Converter1251::compat_codec)),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must be unique, as in
        // Empty_QtCore.
        return std::string(std::get<0>(info.param).name) + "_" +
               converter_name(std::get<1>(info.param));
    });

TEST_F(TextFile, WithoutAnyConverterEveryLineFailsAndNothingIsLeft) {
    use_converter(Converter1251::none);
    platform::Encoder1251 encoder;
    EXPECT_FALSE(encoder.valid());
    EXPECT_TRUE(encoder.encode(u"Группа").isEmpty());

    const QByteArray earlier("earlier\r\n");
    ASSERT_TRUE(write_all(path("protocol.txt"), earlier));
    TextFile1251 file;
    // The missing converter does not stop the create; it shows with the first line.
    ASSERT_TRUE(file.create(path("protocol.txt")));
    file.write_line("Группа: Финал");
    EXPECT_TRUE(file.write_failed());
    EXPECT_FALSE(file.error_text().isEmpty());
    EXPECT_FALSE(file.close()) << "lines that were never written are no protocol";
    EXPECT_EQ(read_all(path("protocol.txt")), earlier);
    EXPECT_EQ(entries(), QStringList{"protocol.txt"});
}

TEST_F(TextFile, LinesFollowEachOtherWithoutByteOrderMark) {
    TextFile1251 file;
    ASSERT_TRUE(file.create(path("protocol.txt")));
    file.write_line("");
    file.write_line("Группа: Финал");
    file.write_line("");
    ASSERT_TRUE(file.close());
    // The first two bytes are the empty first line, so a byte order mark would show here. The last
    // two pairs end the second line and the empty third one.
    EXPECT_EQ(read_all(path("protocol.txt")),
              QByteArray("\r\n\xC3\xF0\xF3\xEF\xEF\xE0: \xD4\xE8\xED\xE0\xEB\r\n\r\n"));
}

TEST_F(TextFile, AnExistingFileIsReplacedOnlyAtTheClose) {
    // Longer than the new content, so writing over it in place would leave a tail behind "new".
    const QByteArray earlier("a much longer earlier content\r\n");
    ASSERT_TRUE(write_all(path("old.txt"), earlier));
    TextFile1251 file;
    ASSERT_TRUE(file.create(path("old.txt")));
    file.write_line("new");
    EXPECT_EQ(read_all(path("old.txt")), earlier);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(read_all(path("old.txt")), QByteArray("new\r\n"));
    EXPECT_EQ(entries(), QStringList{"old.txt"});
}

TEST_F(TextFile, DiscardLeavesTheEarlierFileAndNoOther) {
    const QByteArray earlier("earlier\r\n");
    ASSERT_TRUE(write_all(path("old.txt"), earlier));
    TextFile1251 file;
    ASSERT_TRUE(file.create(path("old.txt")));
    // A second create on the same object gives up the first file without placing it, so old.txt
    // keeps its content.
    ASSERT_TRUE(file.create(path("new.txt")));
    file.write_line("never placed");
    file.discard();
    EXPECT_TRUE(file.close()) << "nothing is open any more";
    EXPECT_EQ(read_all(path("old.txt")), earlier);
    EXPECT_EQ(entries(), QStringList{"old.txt"});
}

TEST_F(TextFile, ADirectoryAtThePathMakesCreateFail) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
    TextFile1251 file;
    EXPECT_FALSE(file.create(path("taken.txt")));
    EXPECT_FALSE(file.error_text().isEmpty());
    // Lines given to a file that never opened are failures, not silence.
    file.write_line("lost");
    EXPECT_TRUE(file.write_failed());
    // The failed create must not remove or replace the folder.
    EXPECT_TRUE(QFileInfo(path("taken.txt")).isDir());
}

TEST_F(TextFile, AReadOnlyFolderMakesCreateFail) {
    // Declared before the file, so the file object is destroyed first.
    const SmallDisk disk(path("ro").toStdString(), 64, SmallDisk::Mode::read_only);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a read-only tmpfs: " << disk.why();
    TextFile1251 file;
    EXPECT_FALSE(file.create(path("ro/protocol.txt")));
    EXPECT_FALSE(file.error_text().isEmpty());
    EXPECT_TRUE(QDir(path("ro")).isEmpty());
}

// On a full disk a short file stays in the buffer until the close, while a
// long one runs into the disk during writing: both are reported, and neither
// leaves anything behind.
struct FullDiskCase {
    const char* name;
    int lines;
    bool fails_while_writing;
};
void PrintTo(const FullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class OnAFullDisk : public TextFile, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(OnAFullDisk, NothingIsLeftAndTheEarlierFileStays) {
    const SmallDisk disk(path("small").toStdString(), 64);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.why();
    const QByteArray earlier("earlier protocol\r\n");
    ASSERT_TRUE(write_all(path("small/protocol.txt"), earlier));
    ASSERT_TRUE(disk.fill());
    // Taken after the fill, so that whatever the fill added is in both listings.
    const QStringList before = QDir(path("small")).entryList(QDir::Files | QDir::Hidden);

    TextFile1251 file;
    ASSERT_TRUE(file.create(path("small/protocol.txt")));
    const std::string grid_line = "|" + std::string(60, '0');
    for (int i = 0; i < GetParam().lines; ++i) file.write_line(grid_line);
    EXPECT_EQ(file.write_failed(), GetParam().fails_while_writing);
    EXPECT_FALSE(file.close());
    EXPECT_FALSE(file.error_text().isEmpty());

    EXPECT_EQ(read_all(path("small/protocol.txt")), earlier);
    EXPECT_EQ(QDir(path("small")).entryList(QDir::Files | QDir::Hidden), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OnAFullDisk,
                         ::testing::Values(FullDiskCase{"ShortFileFailsAtTheClose", 20, false},
                                           FullDiskCase{"LongFileFailsWhileWritten", 2000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFile, ANewFileStartsWithoutTheErrorsOfTheLastOne) {
    TextFile1251 file;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
    ASSERT_FALSE(file.create(path("taken.txt")));
    file.write_line("lost");
    ASSERT_TRUE(file.write_failed());

    // The same object is used again: a successful create clears both the failure flag and the
    // error text.
    ASSERT_TRUE(file.create(path("next.txt")));
    EXPECT_FALSE(file.write_failed());
    EXPECT_TRUE(file.error_text().isEmpty());
    file.write_line("ok");
    EXPECT_FALSE(file.write_failed());
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_all(path("next.txt")), QByteArray("ok\r\n"));
}

}  // namespace
