// The sheet's files a day no longer has, and only those the program wrote.
#include "additions/race_day/stale_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "event/day_races.h"
#include "event/sheet_files.h"
#include "tests/event/race_journals.h"

namespace {

namespace fs = std::filesystem;
using event::testing::race_settings;

const event::Day may17{2026, 5, 17};

// The wall time goes into the journal's name, which keeps the names apart and is what a DayBook's
// left_out refers to: race("Eco-expert", "Final", 2) has "Eco-expert Final 2.journal".
event::ConfirmedRace race(const std::string& class_token, const std::string& group, int64_t wall) {
    event::ConfirmedRace r;
    r.settings = race_settings(class_token, group, "Race1", 2);
    r.journal_name = class_token + " " + group + " " + std::to_string(wall) + ".journal";
    r.armed_wall_ms = wall;
    r.boats[1] = {5, 100};
    r.boats[2] = {4, 0};
    return r;
}

// Every test works on real files in a folder of its own, because whether a file is stale depends
// on its bytes as well as on its name.
class StaleSheetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() /
            ("stale_sheets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name; leftovers would upset
        // the counts of files. A folder that is not there is no error for remove_all.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The day's races stay the same and only the book differs, so a race listed in left_out is the
    // one reason for a file to drop out of the sheet.
    event::DaySheet sheet_with(const event::DayBook& book) {
        return event::day_sheet(may17, races, {}, book);
    }
    std::set<std::string> names_in_folder() {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out.insert(event::path_utf8(e.path().filename()));
        return out;
    }

    fs::path folder;
    // The expert class: a group's heat and the final; the hydro class: one group's heat.
    std::vector<event::ConfirmedRace> races = {race("Eco-expert", "Group1", 1),
                                               race("Eco-expert", "Final", 2),
                                               race("Eco-hydro", "Group1", 3)};
};

TEST_F(StaleSheetsTest, EveryFileTheWritersMakeIsKnownAsTheirs) {
    const event::DaySheet sheet = sheet_with({});
    ASSERT_TRUE(event::write_day_sheet(folder, sheet).empty());
    const std::set<std::string> written = names_in_folder();
    // Two classes' pages and workbooks, the expert groups' and final's tables, the hydro table.
    ASSERT_EQ(written.size(), 7u);
    for (const std::string& f : written) {
        // The fixture has two classes only, so a name without "Eco-expert" belongs to the hydro
        // class. written_by_sheet is asked with the class the file was made for.
        const std::string token =
            f.find("Eco-expert") != std::string::npos ? "Eco-expert" : "Eco-hydro";
        EXPECT_TRUE(board::written_by_sheet(folder / event::utf8_path(f), token, may17)) << f;
    }
    // Nothing is stale while every race counts.
    EXPECT_TRUE(board::stale_sheet_files(folder, sheet).empty());
}

// The files are written once with all races counted, and each case then asks what a smaller sheet
// would no longer have. stale_sheet_files only lists and deletes nothing, so the cases can share
// the folder.
TEST_F(StaleSheetsTest, LeftOutRacesTakeTheirFilesAndNothingElse) {
    ASSERT_TRUE(event::write_day_sheet(folder, sheet_with({})).empty());
    const std::string expert = event::sheet_base_name("Eco-expert", may17);
    const std::string hydro = event::sheet_base_name("Eco-hydro", may17);
    struct Case {
        std::vector<std::string> left_out;
        std::set<std::string> stale;
    };
    // A class keeps its page and workbook while one of its races counts: without the final, only
    // the final's table goes, since Group1 still stands. The hydro class has a single race, so
    // leaving it out takes all three of its files.
    const std::vector<Case> cases = {
        {{races[1].journal_name}, {event::final_csv_name("Eco-expert", may17)}},
        {{races[0].journal_name}, {expert + ".csv"}},
        {{races[2].journal_name}, {hydro + ".html", hydro + ".xlsx", hydro + ".csv"}},
        {{races[0].journal_name, races[1].journal_name},
         {expert + ".html", expert + ".xlsx", expert + ".csv",
          event::final_csv_name("Eco-expert", may17)}},
    };
    for (const Case& c : cases) {
        event::DayBook book;
        book.left_out = c.left_out;
        std::set<std::string> stale;
        for (const fs::path& p : board::stale_sheet_files(folder, sheet_with(book))) {
            EXPECT_EQ(p.parent_path(), folder);
            stale.insert(event::path_utf8(p.filename()));
        }
        // Compared as whole sets, so a file listed too many fails the case just as a missing one
        // does.
        EXPECT_EQ(stale, c.stale) << c.left_out.front();
    }
}

TEST_F(StaleSheetsTest, AFileOfTheSameNameThatIsNotTheSheetsStays) {
    const std::string hydro = event::sheet_base_name("Eco-hydro", may17);
    // Each name is one the sheet would use, but the contents are not the program's: another page,
    // another table, a file with only the ZIP signature that a real workbook also begins with, and
    // an empty file. A name or a signature alone must not be enough to delete a file.
    const std::vector<std::pair<std::string, std::string>> foreign = {
        {hydro + ".html", "<!DOCTYPE html>\n<p>моя страница</p>\n"},
        {hydro + ".csv", "Место;Участник\n1;Я\n"},
        {hydro + ".xlsx", "PK\x03\x04 not a workbook of ours"},
        {event::final_csv_name("Eco-hydro", may17), ""},
    };
    for (const auto& [file, bytes] : foreign) {
        // Binary mode keeps the bytes exactly as listed, and the temporary stream closes at the
        // end of the statement, so the file is complete before it is examined.
        std::ofstream(folder / event::utf8_path(file), std::ios::binary) << bytes;
    }
    event::DayBook book;
    // With its only race left out the hydro class has no files in the sheet, so nothing but their
    // contents protects these.
    book.left_out = {races[2].journal_name};
    const event::DaySheet sheet = sheet_with(book);
    EXPECT_TRUE(board::stale_sheet_files(folder, sheet).empty());
    EXPECT_TRUE(board::remove_stale_sheets(folder, sheet).empty());
    // An empty result could also mean that files were removed and not reported, so the folder
    // itself is counted.
    EXPECT_EQ(names_in_folder().size(), foreign.size());
}

}  // namespace
