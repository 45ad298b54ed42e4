// ecoboard-sheets run on folders made here: two race days of journals (each with its protocol
// written) and their entries, rebuilt, checked, edited, lost and damaged.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "event/day_store.h"
#include "season/season_store.h"
#include "tests/event/race_journals.h"

namespace {

namespace fs = std::filesystem;
using event::testing::Boat;

// Outcome of one run of the tool. The status stays -1 if the process could not be started or did
// not exit normally, so it can't be taken for the 0, 1 or 2 that the tests expect.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Goes through the shell, which splits args into words. A caller must therefore put a folder in
// single quotes, as quoted() does, or a path with spaces would fall apart. 2>&1 joins the error
// stream to the output, so one search finds a message on either.
ToolRun run_tool(const std::string& args) {
    ToolRun r;
    const std::string command = std::string("'") + ECOBOARD_SHEETS + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    // Reads until the child closes its end, before pclose waits for it, so the text is whole. Each
    // block is appended by its real length n, as the last one is rarely full.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int raw = pclose(pipe);
    // WEXITSTATUS means something only after a normal exit, hence the test of WIFEXITED first.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The journal of a confirmed race whose protocol was written under the name.
std::string journal_with_protocol(const engine::RaceSettings& s, const std::vector<Boat>& boats,
                                  int64_t wall_ms, const std::string& protocol,
                                  const std::string& outcome = "written") {
    // The confirmed journal comes already numbered as text, so a record added after it must carry
    // the next number. The steps below replay the numbering from its start to reach that number.
    std::string text = event::testing::confirmed_journal(s, boats, wall_ms);
    journal::Numbering numbering;
    journal::Record arm = journal::arm_record(s, wall_ms);
    numbering.stamp(arm);
    // One line of the text is left out of the count: with 10 lines, the arm record and 8 fillers
    // take nine stamps, and the protocol record gets the tenth.
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    for (std::size_t k = 2; k < lines; ++k) {
        // A filler whose only use is to move the numbering on; it is never written to the text.
        journal::Record skipped;
        skipped.kind = journal::RecordKind::lap;
        numbering.stamp(skipped);
    }
    journal::Record p;
    p.kind = journal::RecordKind::protocol;
    p.wall_ms = wall_ms;
    // Either "written" or a failure such as "create_failed"; the tool makes a race page only for
    // the first.
    p.outcome = outcome;
    p.file_name = protocol;
    numbering.stamp(p);
    return text + journal::record_line(p);
}

// Gives each test its own folder holding two race days of one class, each with a journal and
// entries. The sheets themselves are not there yet, so a test that needs them runs the tool first.
class EcoboardSheetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name in the path keeps tests apart when they run side by side.
        folder_ = fs::temp_directory_path() /
                  ("ecoboard_sheets_test_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by a run that was cut short would show up in listing() and in the rebuilt
        // sheets.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Boats stand in the order of racers 1 to 3, and the first figure is the laps. Петров is
        // third and then first, Сидоров first and then third, so both reach 82 + 100 = 182, and
        // the later day, won by Петров, decides the order in the season table.
        const std::vector<std::pair<platform::LocalDateTime, std::vector<Boat>>> days = {
            {{2026, 5, 17, 10, 0, 0}, {{12, 1200}, {14, 900}, {13, 500}}},
            {{2026, 6, 21, 10, 0, 0}, {{15, 300}, {11, 800}, {13, 700}}},
        };
        // The store goes out of scope when SetUp ends, before a test runs the tool on the same
        // folder.
        event::DayStore::Opened store = event::DayStore::open(folder_);
        ASSERT_NE(store.store, nullptr);
        int64_t wall = 1'780'000'000'000;
        for (const auto& [at, boats] : days) {
            // The settings carry the same date and hour as the file name below; the two must be
            // changed together.
            const engine::RaceSettings s =
                event::testing::race_settings("Eco-expert", "Group1", "Race1", 3, at);
            // One stem serves both the journal's file name and the protocol name recorded inside
            // it. The .txt itself is not put in the folder, so the tool has to work from the
            // journal's record.
            const std::string stem =
                "Eco-expert Race1 Group1 " + event::day_text(event::day_of(at)) + " 10-00";
            // The temporary stream is closed at the end of the statement, so the journal is
            // complete on disk before the next step. The wall time grows by a second for each
            // race, so the two journals differ in it.
            std::ofstream(folder_ / event::utf8_path(stem + ".journal"), std::ios::binary)
                << journal_with_protocol(s, boats, wall += 1000, stem + ".txt");
            // Both days get the same names and clubs, which makes them the same three competitors
            // in the season. The "=" before Сидоров is there to see the CSV put an apostrophe
            // before a cell that a spreadsheet would read as a formula.
            ASSERT_TRUE(store.store->replace_entries(
                event::day_of(at), {{"Eco-expert", "Group1", 1, "Петров Иван", "Парус", ""},
                                    {"Eco-expert", "Group1", 2, "=Сидоров", "Волна", ""},
                                    {"Eco-expert", "Group1", 3, "Кузнецова Анна", "Парус", ""}}));
        }
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Name and size of each file, for comparing the folder before and after a run. A set is used
    // because directory_iterator gives no fixed order.
    std::set<std::string> listing() const {
        std::set<std::string> out;
        for (const auto& item : fs::directory_iterator(folder_)) {
            out.insert(event::path_utf8(item.path().filename()) + " " +
                       std::to_string(fs::file_size(item.path())));
        }
        return out;
    }
    std::string quoted() const { return "'" + folder_.string() + "'"; }
    fs::path file(const std::string& name) const { return folder_ / event::utf8_path(name); }

    fs::path folder_;
};

// Goes through one full cycle: rebuild, a clean check, a check after two changes, and a second
// rebuild that brings the folder back. The steps depend on each other and can't be reordered.
TEST_F(EcoboardSheetsTest, RebuildsEverySheetThenChecksIt) {
    const ToolRun written = run_tool(quoted());
    ASSERT_EQ(written.status, 0) << written.out;
    // A sample across the three kinds of sheet (race, day, season) and the three formats, not the
    // full list of what is written.
    for (const std::string name :
         {"Eco-expert Race1 Group1 17-05-2026 10-00.html",
          "Eco-expert Race1 Group1 17-05-2026 10-00.csv",
          "Eco-expert Race1 Group1 21-06-2026 10-00.xlsx", "Итоги Eco-expert 17-05-2026.html",
          "Итоги Eco-expert 21-06-2026.csv", "Итоги Eco-expert 21-06-2026.xlsx",
          "Сезон Eco-expert 2026.html", "Сезон Eco-expert 2026.xlsx",
          "Сезон Eco-expert 2026.csv"}) {
        EXPECT_NE(written.out.find("записан: " + name + "\n"), std::string::npos) << name << "\n"
                                                                                  << written.out;
        EXPECT_TRUE(fs::exists(file(name))) << name;
    }
    // Day 1: Сидоров 14 laps, Кузнецова 13, Петров 12; day 2: Петров 15, Кузнецова 13, Сидоров 11.
    EXPECT_EQ(read_bytes(file("Сезон Eco-expert 2026.csv")),
              "\xEF\xBB\xBF"
              "Место,Участник,Клуб,\"17-05-2026, место\",\"17-05-2026, очки\","
              "\"21-06-2026, место\",\"21-06-2026, очки\",Очки\r\n"
              "1,Петров Иван,Парус,3,82,1,100,182\r\n"
              "2,'=Сидоров,Волна,1,100,3,82,182\r\n"
              "3,Кузнецова Анна,Парус,2,90,2,90,180\r\n");
    // Right after a rebuild the check must find no difference, workbooks included; if sheets
    // varied from run to run, this would fail.
    const ToolRun clean = run_tool("--check " + quoted());
    EXPECT_EQ(clean.status, 0) << clean.out;

    // A season sheet edited by hand and a race page lost.
    const std::string season_csv = read_bytes(file("Сезон Eco-expert 2026.csv"));
    std::ofstream(file("Сезон Eco-expert 2026.csv"), std::ios::binary | std::ios::app)
        << "4,Я,,,,,,1\r\n";
    fs::remove(file("Eco-expert Race1 Group1 21-06-2026 10-00.html"));
    // Taken after the edit and the removal, so that a difference later can come only from the
    // --check run.
    const auto before = listing();
    const ToolRun edited = run_tool("--check " + quoted());
    // Status 1 means that sheets differ or are missing, as opposed to 2 for a folder that can't be
    // worked on.
    EXPECT_EQ(edited.status, 1) << edited.out;
    EXPECT_NE(edited.out.find("отличается: Сезон Eco-expert 2026.csv"), std::string::npos)
        << edited.out;
    EXPECT_NE(edited.out.find("нет файла: Eco-expert Race1 Group1 21-06-2026 10-00.html"),
              std::string::npos)
        << edited.out;
    // The day's sheets were not touched, so the report must name the changed file and not the
    // sheets related to it.
    EXPECT_EQ(edited.out.find("отличается: Итоги"), std::string::npos) << edited.out;
    EXPECT_EQ(listing(), before);  // --check writes nothing

    // A plain run replaces the edited season sheet byte for byte and makes the lost page again,
    // after which the check is clean.
    ASSERT_EQ(run_tool(quoted()).status, 0);
    EXPECT_EQ(read_bytes(file("Сезон Eco-expert 2026.csv")), season_csv);
    EXPECT_EQ(run_tool("--check " + quoted()).status, 0);
}

// The page and tables follow only a protocol written in full, as the confirmation does.
TEST_F(EcoboardSheetsTest, NoRacePageWhereTheProtocolFailed) {
    // A second race on the first day, two hours later, so the folder holds both a race with its
    // protocol and one without.
    const platform::LocalDateTime at{2026, 5, 17, 12, 0, 0};
    const engine::RaceSettings s =
        event::testing::race_settings("Eco-expert", "Group1", "Race2", 3, at);
    std::ofstream(file("Eco-expert Race2 Group1 17-05-2026 12-00.journal"), std::ios::binary)
        << journal_with_protocol(s, {{10, 100}, {11, 200}, {12, 300}}, 1'790'000'000'000,
                                 "Eco-expert Race2 Group1 17-05-2026 12-00.txt", "create_failed");
    const ToolRun written = run_tool(quoted());
    ASSERT_EQ(written.status, 0) << written.out;
    // The failed race may not be named at all, while the status stays 0 and the other race is
    // still written: a failed protocol is no error of the run.
    EXPECT_EQ(written.out.find("Race2"), std::string::npos) << written.out;
    EXPECT_NE(written.out.find("записан: Eco-expert Race1 Group1 17-05-2026 10-00.html"),
              std::string::npos)
        << written.out;
}

TEST_F(EcoboardSheetsTest, EditedWorkbookFound) {
    // The workbooks copied below exist only after this run.
    ASSERT_EQ(run_tool(quoted()).status, 0);
    // Another season's workbook in place of this one's: a different sheet, not just a new date.
    fs::copy_file(file("Итоги Eco-expert 17-05-2026.xlsx"),
                  file("Итоги Eco-expert 21-06-2026.xlsx"), fs::copy_options::overwrite_existing);
    // The copy is itself a well-formed workbook under a valid name, so the check has to compare
    // what is inside to notice it.
    const ToolRun edited = run_tool("--check " + quoted());
    EXPECT_EQ(edited.status, 1) << edited.out;
    EXPECT_NE(edited.out.find("отличается: Итоги Eco-expert 21-06-2026.xlsx"), std::string::npos)
        << edited.out;
}

// Goes through the refusals one at a time. Each damaged file is removed before the next is made,
// so that every status 2 has a single cause.
TEST_F(EcoboardSheetsTest, BadFoldersAndDamagedFilesWriteNothing) {
    EXPECT_EQ(run_tool("'" + (folder_ / "нет такой").string() + "'").status, 2);
    EXPECT_EQ(run_tool("--check '" + (folder_ / "нет такой").string() + "'").status, 2);
    EXPECT_EQ(run_tool("").status, 2);

    // A journal damaged in its middle.
    const fs::path journal = file("Eco-expert Race1 Group1 21-06-2026 10-00.journal");
    std::string text = read_bytes(journal);
    // Flipping one bit keeps the length, so the damage can't pass for a last line cut short by a
    // power loss.
    text[text.size() / 2] ^= 0x01;
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    auto before = listing();
    ToolRun damaged = run_tool(quoted());
    EXPECT_EQ(damaged.status, 2) << damaged.out;
    EXPECT_NE(damaged.out.find("ничего не записано"), std::string::npos) << damaged.out;
    // The journal of 17 May is intact, yet its sheets are not written either: one bad journal
    // stops the whole run.
    EXPECT_EQ(listing(), before);
    // Leaves the folder with one good journal, so the next refusal comes from the season store.
    fs::remove(journal);

    // A season store that is no database.
    std::ofstream(file("season.sqlite"), std::ios::binary) << "настройки сезона";
    // Taken again because the folder has changed since the last listing.
    before = listing();
    damaged = run_tool(quoted());
    EXPECT_EQ(damaged.status, 2) << damaged.out;
    EXPECT_NE(damaged.out.find("База сезона"), std::string::npos) << damaged.out;
    // Checking refuses the same store too, with 2 and not the 1 of a difference.
    EXPECT_EQ(run_tool("--check " + quoted()).status, 2);
    EXPECT_EQ(listing(), before);
    fs::remove(file("season.sqlite"));

    // A race-day store that is no database: refused, not rebuilt.
    std::ofstream(file("race-day.sqlite"), std::ios::binary | std::ios::trunc) << "entries";
    before = listing();
    damaged = run_tool(quoted());
    EXPECT_EQ(damaged.status, 2) << damaged.out;
    // The sizes are compared too, so the seven bytes just written must still be there: a new store
    // in their place would show.
    EXPECT_EQ(listing(), before);
}

}  // namespace
