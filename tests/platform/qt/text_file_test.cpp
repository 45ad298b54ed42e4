#include "platform/qt/text_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace {

using platform::TextFile1251;

QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll();
}

class TextFile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

struct LineCase {
    const char* name;
    const char* utf8;
    QByteArray bytes;  // the line in Windows-1251, without its line end
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class OneLine : public TextFile, public ::testing::WithParamInterface<LineCase> {};

TEST_P(OneLine, IsWrittenInWindows1251WithCrLf) {
    TextFile1251 file;
    ASSERT_TRUE(file.create(path("line.txt")));
    file.write_line(GetParam().utf8);
    EXPECT_FALSE(file.write_failed());
    ASSERT_TRUE(file.close());
    EXPECT_EQ(read_all(path("line.txt")), GetParam().bytes + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OneLine,
    ::testing::Values(LineCase{"Empty", "", QByteArray()},
                      LineCase{"Ascii", " 01     01      12      12,34",
                               " 01     01      12      12,34"},
                      LineCase{"Cyrillic", "Дата и время гонки: ",
                               "\xC4\xE0\xF2\xE0 \xE8 \xE2\xF0\xE5\xEC\xFF \xE3\xEE\xED\xEA\xE8: "},
                      LineCase{"CapitalsAndYo", "АЯЁёяа", "\xC0\xDF\xA8\xB8\xFF\xE0"},
                      LineCase{"NumeroSign", "№ 5", "\xB9 5"},
                      LineCase{"WithoutACodeInThePage", "a\u4E2Db", "a?b"},
                      LineCase{"OutsideTheBasicPlane", "x\U0001F6A4y", "x?y"},
                      LineCase{"ControlCharacter", "a\x1A\tb", "a\x1A\tb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFile, LinesFollowEachOtherWithoutByteOrderMark) {
    TextFile1251 file;
    ASSERT_TRUE(file.create(path("protocol.txt")));
    file.write_line("");
    file.write_line("Группа: Финал");
    file.write_line("");
    ASSERT_TRUE(file.close());
    EXPECT_EQ(read_all(path("protocol.txt")),
              QByteArray("\r\n\xC3\xF0\xF3\xEF\xEF\xE0: \xD4\xE8\xED\xE0\xEB\r\n\r\n"));
}

TEST_F(TextFile, CreateEmptiesAnExistingFile) {
    {
        QFile old(path("old.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("a much longer earlier content\r\n");
    }
    TextFile1251 file;
    ASSERT_TRUE(file.create(path("old.txt")));
    file.write_line("new");
    ASSERT_TRUE(file.close());
    EXPECT_EQ(read_all(path("old.txt")), QByteArray("new\r\n"));
}

TEST_F(TextFile, ADirectoryAtThePathMakesCreateFail) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.txt"));
    TextFile1251 file;
    EXPECT_FALSE(file.create(path("taken.txt")));
    EXPECT_FALSE(file.error_text().isEmpty());
    // Lines given to a file that never opened are failures, not silence.
    file.write_line("lost");
    EXPECT_TRUE(file.write_failed());
    EXPECT_TRUE(QFileInfo(path("taken.txt")).isDir());
}

// On a full device a short protocol stays in the buffer until close, while a
// long one runs into the device during writing: both must be reported.
TEST_F(TextFile, AFullDeviceFailsAShortFileAtClose) {
    TextFile1251 file;
    ASSERT_TRUE(file.create("/dev/full"));
    for (int i = 0; i < 20; ++i) file.write_line("Количество кругов: 12");
    EXPECT_FALSE(file.write_failed());
    EXPECT_TRUE(file.error_text().isEmpty());
    EXPECT_FALSE(file.close());
    EXPECT_FALSE(file.error_text().isEmpty());
}

TEST_F(TextFile, AFullDeviceFailsALongFileDuringWriting) {
    TextFile1251 file;
    ASSERT_TRUE(file.create("/dev/full"));
    const std::string grid_line = "|" + std::string(60, '0');
    bool failed_after_line = false;
    int lines = 0;
    // Far more than any buffer: the device must be reached before the end.
    while (lines < 2000 && !failed_after_line) {
        file.write_line(grid_line);
        ++lines;
        failed_after_line = file.write_failed();
    }
    EXPECT_TRUE(failed_after_line);
    EXPECT_LT(lines, 2000);
    const QString first_error = file.error_text();
    EXPECT_FALSE(first_error.isEmpty());
    // The writer goes on; the failure stays collected and its first words kept.
    file.write_line("more");
    EXPECT_TRUE(file.write_failed());
    file.close();
    EXPECT_EQ(file.error_text(), first_error);
}

TEST_F(TextFile, ANewFileStartsWithoutTheErrorsOfTheLastOne) {
    TextFile1251 file;
    ASSERT_TRUE(file.create("/dev/full"));
    file.write_line(std::string(100000, 'x'));
    ASSERT_TRUE(file.write_failed());
    file.close();

    ASSERT_TRUE(file.create(path("next.txt")));
    EXPECT_FALSE(file.write_failed());
    EXPECT_TRUE(file.error_text().isEmpty());
    file.write_line("ok");
    EXPECT_FALSE(file.write_failed());
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_all(path("next.txt")), QByteArray("ok\r\n"));
}

}  // namespace
