/*
 * Checks which files of a protocols folder the web view lists and which it reads out. Each fixture
 * test gets a real folder in the temporary directory, filled with publishable files and with
 * look-alikes that differ from them in one respect. Listing and reading are tested against the
 * same folder, since a name left out of the list must also be refused when asked for directly.
 */
#include "web/results_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A protocols folder with what the view publishes and what it must not.
class ResultsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name keeps the folders of different tests apart even when the seed is the
        // same.
        folder =
            fs::temp_directory_path() /
            ("web_results_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left; creating the links over existing names
        // would throw.
        fs::remove_all(folder);
        fs::create_directories(folder);
        put("Гидро 1 A 25-12-2026.txt", "protocol");
        put("Гидро 1 A 25-12-2026.html", "<p>page</p>");
        put("Гидро 1 A 25-12-2026.csv", "race table");
        put("orphan.html", "no protocol beside");
        put("Итоги F1-E 25-12-2026.xlsx", "sheet");
        put("Итоги F1-E 25-12-2026.csv", "sheet csv");
        put("secret.txt", "secret");
        // Gives x.html a protocol beside it, so that being a symlink is the only ground left for
        // refusing it.
        put("x.txt", "protocol of a link");
        fs::create_symlink(folder / "secret.txt", folder / "x.html");
        fs::create_symlink(folder / "secret.txt", folder / "Итоги F1-E 26-12-2026.html");
        fs::create_directories(folder / "Итоги F2 25-12-2026.html");
        put("Итоги F1-E Final 25-12-2026.csv", "final csv");
        // Second names of a file from elsewhere, under names the view publishes.
        fs::create_hard_link(folder / "secret.txt", folder / "Итоги F3 25-12-2026.csv");
        put("Гидро 2 A 25-12-2026.txt", "protocol");
        fs::create_hard_link(folder / "secret.txt", folder / "Гидро 2 A 25-12-2026.html");
    }
    void TearDown() override { fs::remove_all(folder); }

    // The bytes of name are UTF-8. Going through u8string makes the path read them as such,
    // whatever the platform's narrow encoding is.
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / fs::path(std::u8string(name.begin(), name.end())), std::ios::binary)
            << bytes;
    }

    fs::path folder;
};

TEST_F(ResultsFolder, ListsOnlyPagesWithTheirProtocolAndSheets) {
    // The order is part of the check: "F1-E 25" comes before "F1-E Final" because the digit 2
    // sorts before F.
    EXPECT_EQ(web::published_files(folder),
              (std::vector<std::string>{"Гидро 1 A 25-12-2026.html", "Итоги F1-E 25-12-2026.csv",
                                        "Итоги F1-E 25-12-2026.xlsx",
                                        "Итоги F1-E Final 25-12-2026.csv"}));
}

TEST_F(ResultsFolder, ReadsPublishedBytesOnly) {
    EXPECT_EQ(web::read_published(folder, "Итоги F1-E 25-12-2026.xlsx", 1000), "sheet");
    EXPECT_EQ(web::read_published(folder, "Гидро 1 A 25-12-2026.html", 1000), "<p>page</p>");
    EXPECT_EQ(web::read_published(folder, "Итоги F1-E Final 25-12-2026.csv", 1000), "final csv");
    // These names exist in the folder, except missing.html, and still yield no value. The race
    // table is refused even though the page beside it is published.
    for (const char* name :
         {"Итоги F3 25-12-2026.csv", "secret.txt", "Гидро 2 A 25-12-2026.html", "orphan.html",
          "x.html", "Итоги F1-E 26-12-2026.html", "Итоги F2 25-12-2026.html", "secret.txt",
          "Гидро 1 A 25-12-2026.txt", "Гидро 1 A 25-12-2026.csv", "missing.html"}) {
        EXPECT_FALSE(web::read_published(folder, name, 1000)) << name;
    }
}

TEST_F(ResultsFolder, RefusesFileOverTheLimit) {
    // The limit is inclusive: the file holds the 5 bytes of "sheet", so 4 refuses it and 5 lets it
    // through.
    EXPECT_FALSE(web::read_published(folder, "Итоги F1-E 25-12-2026.xlsx", 4));
    EXPECT_TRUE(web::read_published(folder, "Итоги F1-E 25-12-2026.xlsx", 5));
}

TEST(ResultsFolderMissing, ListsNothing) {
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(web::published_files("/nonexistent/folder/of/protocols").empty());
}

}  // namespace
