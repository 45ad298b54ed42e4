/*
 * Checks that read_bounded returns a regular file's bytes whole up to a limit and otherwise gives
 * a fault text and no bytes. Each Case puts something at one path, the test reads that path with a
 * limit of 1000, and an empty fault in the case means the bytes must come back. megabytes_text is
 * checked apart.
 */
#include "event/bounded_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace event {
namespace {

struct Case {
    std::string name;
    // Given a path where nothing exists yet; its parent folder does.
    std::function<void(const std::filesystem::path&)> make;
    std::string fault;  // empty: read whole
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ReadBounded : public ::testing::TestWithParam<Case> {};

// A pipe or a device in a file's place is refused by its type, never opened: the pipe's case
// would hang here and the device's would read without end.
TEST_P(ReadBounded, ReadsRegularFilesUnderTheLimitOnly) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("bounded_" + GetParam().name);
    // A run cut short may have left its folder, and mkfifo and create_symlink fail on a name
    // already taken.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "f.csv";
    GetParam().make(path);
    const FileRead read = read_bounded(path, 1000);
    EXPECT_EQ(read.fault, GetParam().fault);
    if (GetParam().fault.empty()) {
        EXPECT_EQ(read.bytes, std::string(1000, 'x'));
    } else {
        EXPECT_TRUE(read.bytes.empty());
    }
    std::filesystem::remove_all(folder);
}

// The returned maker holds its own copy of n, so it stays valid after the call ends.
const auto write_bytes = [](std::size_t n) {
    return [n](const std::filesystem::path& p) {
        std::ofstream(p, std::ios::binary) << std::string(n, 'x');
    };
};

INSTANTIATE_TEST_SUITE_P(
    Files, ReadBounded,
    ::testing::Values(
        Case{"AtTheLimit", write_bytes(1000), ""},
        Case{"PastTheLimit", write_bytes(1001), "файл больше 1000 байт"},
        Case{"LinkToAFile",
             [](const std::filesystem::path& p) {
                 write_bytes(1000)(p.parent_path() / "real");
                 // The target is relative and is looked up from the link's own folder, so the link
                 // reaches the file just written.
                 std::filesystem::create_symlink("real", p);
             },
             ""},
        Case{"Pipe", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
             "не обычный файл"},
        Case{
            "LinkToDevZero",
            [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
            "не обычный файл"},
        Case{"Folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
             "не обычный файл"},
        Case{"Missing", [](const std::filesystem::path&) {}, "файла нет"}),
    [](const auto& info) { return info.param.name; });

TEST(MegabytesText, SaysTheLimit) {
    // 2 << 20 is 2,097,152 bytes, 2 MB exactly; 512 << 10 is half a megabyte and is told in KB.
    EXPECT_EQ(megabytes_text(2 << 20), "2 МБ");
    EXPECT_EQ(megabytes_text(64u << 20), "64 МБ");
    EXPECT_EQ(megabytes_text(512 << 10), "512 КБ");
}

}  // namespace
}  // namespace event
