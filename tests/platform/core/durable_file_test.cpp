/*
 * Checks the file layer on real files with Cyrillic names: exclusive creation and appends through
 * DurableFile, and renames that refuse a taken name. Each test gets its own scratch folder, made
 * in SetUp and removed in TearDown. Paths go to the functions under test as UTF-8 strings, while
 * the checks go through std::filesystem and so see what is really on the disk.
 */
#include "platform/core/durable_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/utf8_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using test_support::from_utf8;
using test_support::slurp;
using test_support::utf8;

void put(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps line ends as given on Windows too. The temporary stream closes at the end
    // of the statement, so the bytes can be read back straight away.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A scratch folder whose name has letters outside every single-byte code page but one, as the
// protocols' folder has.
class DurableFileTest : public ::testing::Test {
  protected:
    fs::path folder;

    void SetUp() override {
        std::random_device rd;
        // The random part is a parent folder of its own, so TearDown removes that parent and the
        // Cyrillic folder goes with it.
        folder = fs::temp_directory_path() / ("durable-" + std::to_string(rd())) /
                 from_utf8("Протоколы гонок");
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up doesn't fail the test.
        fs::remove_all(folder.parent_path(), ec);
    }
    std::string at(const std::string& name) const { return utf8(folder / from_utf8(name)); }
};

TEST_F(DurableFileTest, AppendsReachTheFileUnderItsOwnName) {
    DurableFile file;
    ASSERT_EQ(file.create_new(at("Заезд 1.journal")), DurableFile::Created::ok);
    EXPECT_TRUE(file.is_open());
    EXPECT_TRUE(file.append("первая строка\n"));
    EXPECT_TRUE(file.append(""));
    // The mixed line ends must come back byte for byte, which a file in text mode would not give
    // on Windows.
    EXPECT_TRUE(file.append("second\r\nthird"));
    // Read while still open, as a restore reads the journal of a running race.
    EXPECT_EQ(slurp(from_utf8(at("Заезд 1.journal"))), "первая строка\nsecond\r\nthird");
    file.close();
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.append("late")) << "a closed file takes nothing";

    std::vector<std::string> names;
    // Opening the file by the same path could succeed even if its name were garbled both times;
    // the listing shows the name as stored.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(utf8(entry.path()));
    EXPECT_EQ(names, std::vector<std::string>{at("Заезд 1.journal")}) << "no other spelling";
    EXPECT_TRUE(file_exists(at("Заезд 1.journal")));
    EXPECT_FALSE(file_exists(at("Заезд 2.journal")));
}

TEST_F(DurableFileTest, CreateNewNeverOpensAFileThatIsThere) {
    put(folder / from_utf8("Заезд 1.journal"), "an earlier race's");
    DurableFile file;
    EXPECT_EQ(file.create_new(at("Заезд 1.journal")), DurableFile::Created::exists);
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.append("overwritten"));
    // The refused attempts must leave the earlier content whole, neither emptied nor added to.
    EXPECT_EQ(slurp(folder / from_utf8("Заезд 1.journal")), "an earlier race's");

    EXPECT_EQ(file.create_new(at("нет такой папки/Заезд 1.journal")), DurableFile::Created::failed)
        << "a missing folder is no name that is taken";
    EXPECT_FALSE(file.is_open());
}

struct RenameCase {
    const char* name;
    bool folder;  // rename a folder rather than a file
    bool target_taken;
};

class RenameToNew : public DurableFileTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameToNew, MovesOnlyOntoAFreeName) {
    const RenameCase& c = GetParam();
    const fs::path from = folder / from_utf8("Заезд 1.journal");
    const fs::path to = folder / from_utf8("Заезд 1.journal.восстановлен");
    // A folder gets a file inside, so its content shows which of the two folders ended up under a
    // name.
    const auto make = [&](const fs::path& p, const std::string& bytes) {
        if (c.folder) {
            fs::create_directory(p);
            put(p / "inside", bytes);
        } else {
            put(p, bytes);
        }
    };
    const auto bytes_of = [&](const fs::path& p) { return slurp(c.folder ? p / "inside" : p); };
    make(from, "moved");
    if (c.target_taken) make(to, "kept");

    // A plain POSIX rename() would replace an existing file without an error. With file_onto_file
    // the call must return false and leave "moved" under the old name and "kept" under the new
    // one.
    const bool renamed = rename_to_new(utf8(from), utf8(to));
    EXPECT_EQ(renamed, !c.target_taken);
    // The source remains exactly when the rename was refused.
    EXPECT_EQ(fs::exists(from), c.target_taken);
    EXPECT_EQ(bytes_of(to), c.target_taken ? "kept" : "moved");
    if (c.target_taken) {
        EXPECT_EQ(bytes_of(from), "moved");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenameToNew,
                         ::testing::Values(RenameCase{"file_to_free_name", false, false},
                                           RenameCase{"file_onto_file", false, true},
                                           RenameCase{"folder_to_free_name", true, false},
                                           RenameCase{"folder_onto_folder", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DurableFileTest, RenameOfAMissingFileFails) {
    EXPECT_FALSE(rename_to_new(at("нет такого"), at("новое имя")));
    EXPECT_FALSE(file_exists(at("новое имя")));
}

}  // namespace
}  // namespace platform
