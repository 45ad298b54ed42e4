/*
 * Checks how race journals become the day's races: judge_journal takes one journal's name and
 * bytes and gives a race, a note or neither, and read_folder_races picks the journals of a folder,
 * reads them within size limits and gathers both results. One confirmed journal, built at
 * start-up, is the source of the good, cut and altered inputs alike. The folder tests write it
 * under several names and ages, then look at which names come back as races and which as notes.
 */
#include "event/day_races.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "race_journals.h"

namespace event {
namespace {

using testing::confirmed_journal;
using testing::race_settings;

const engine::RaceSettings heat = race_settings("Eco-expert", "Group1", "Race1", 3);
// Must stay below heat, as variables at namespace scope are initialised here from top to bottom.
// The pairs are laps and finish milliseconds for boats 1, 2 and 3.
const std::string whole = confirmed_journal(heat, {{12, 3450}, {11, 0}, {0, 0}}, 1'000'000);

TEST(JudgeJournal, ConfirmedRaceGivesEachBoatsLapsAndSeconds) {
    const JournalVerdict v = judge_journal("a.journal", whole);
    ASSERT_TRUE(v.race.has_value());
    EXPECT_FALSE(v.note.has_value());
    EXPECT_EQ(v.race->settings.heat_token, "Race1");
    // Boats are indexed by number, from 1, so the first pair {12, 3450} is found at boats[1].
    EXPECT_EQ(v.race->boats[1].laps, 12);
    EXPECT_EQ(v.race->boats[1].finish_ms, 3450);
    EXPECT_EQ(v.race->boats[2].laps, 11);
    EXPECT_EQ(v.race->boats[2].finish_ms, 0);
    EXPECT_EQ(v.race->boats[3].laps, 0);
    EXPECT_EQ(v.race->armed_wall_ms, 1'000'000);
}

TEST(JudgeJournal, RaceNotConfirmedIsNeitherTakenNorNoted) {
    // The last argument, false, leaves the race unconfirmed. This and an empty journal are
    // ordinary outcomes and bring no note, unlike the damaged ones below.
    const JournalVerdict v =
        judge_journal("b.journal", confirmed_journal(heat, {{3, 100}}, 5, false));
    EXPECT_FALSE(v.race.has_value());
    EXPECT_FALSE(v.note.has_value());
    const JournalVerdict empty = judge_journal("e.journal", "");
    EXPECT_FALSE(empty.race.has_value());
    EXPECT_FALSE(empty.note.has_value());
}

struct Damage {
    std::string name;
    std::string bytes;
};

class DamagedJournal : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedJournal, LeftOutWithANote) {
    const JournalVerdict v = judge_journal("c.journal", GetParam().bytes);
    EXPECT_FALSE(v.race.has_value());
    // ASSERT, since the lines below read through the optional.
    ASSERT_TRUE(v.note.has_value());
    EXPECT_EQ(v.note->journal_name, "c.journal");
    EXPECT_TRUE(v.note->text.starts_with("Заезд не учтён: ")) << v.note->text;
}

std::string flipped(std::string bytes, std::size_t at) {
    // Changes the lowest bit of one byte in its own copy; the length stays the same, so size can't
    // give the damage away.
    bytes[at] ^= 0x01;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Journals, DamagedJournal,
                         ::testing::Values(Damage{"Torn", whole.substr(0, whole.size() - 3)},
                                           Damage{"ByteFlippedInALap",
                                                  flipped(whole, whole.size() / 2)},
                                           Damage{"NoJournal", "hello\nworld\n"},
                                           Damage{"Junk", std::string(4096, '\xFF') + "\n"}),
                         [](const auto& info) { return info.param.name; });

TEST(ReadFolderRaces, TakesTheJournalsOnlyAndNotesTheDamaged) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "day_races_folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / utf8_path(name), std::ios::binary) << bytes;
    };
    put("Eco-expert Race1 Group1 17-05-2026 10-00.journal", whole);
    put("Eco-expert Race2 Group1 17-05-2026 10-30.journal", whole.substr(0, whole.size() / 2));
    put("Eco-expert Race1 Group1 17-05-2026 09-00.journal.restored", whole);
    put("Участники 17-05-2026.csv", "x");
    // Four files were put: a whole journal, one cut to half, a whole one whose name goes on after
    // .journal, and a table. The first gives the race, the second the note, and the last two give
    // neither.
    const FolderRaces read = read_folder_races(folder);
    ASSERT_EQ(read.races.size(), 1u);
    EXPECT_EQ(read.races[0].journal_name, "Eco-expert Race1 Group1 17-05-2026 10-00.journal");
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_EQ(read.notes[0].journal_name, "Eco-expert Race2 Group1 17-05-2026 10-30.journal");
    std::filesystem::remove_all(folder);
}

// Past the total the older journals are left unread, each named; the newest are the day's.
TEST(ReadFolderRaces, ReadsTheNewestWithinTheTotalAndNamesTheRest) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "day_races_total";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto now = std::filesystem::file_time_type::clock::now();
    // Named against their age, so that the order of names cannot stand in for the newest.
    const std::vector<std::string> newest_first = {"a.journal", "d.journal", "b.journal",
                                                   "c.journal"};
    for (std::size_t i = 0; i < newest_first.size(); ++i) {
        const std::filesystem::path path = folder / newest_first[i];
        std::ofstream(path, std::ios::binary) << whole;
        // Index i is the age in hours, so a is the newest and c the oldest.
        std::filesystem::last_write_time(path, now - std::chrono::hours(i));
    }
    // The file limit equals one journal exactly, which is still allowed. The total is two and a
    // half journals: a and d use two, and b would make three, so b and c are left unread.
    const JournalLimits limits{.file = whole.size(), .total = whole.size() * 2 + whole.size() / 2};
    const FolderRaces read = read_folder_races(folder, limits);
    ASSERT_EQ(read.races.size(), 2u);
    EXPECT_EQ(read.races[0].journal_name, "a.journal");
    EXPECT_EQ(read.races[1].journal_name, "d.journal");
    ASSERT_EQ(read.notes.size(), 2u);
    EXPECT_EQ(read.notes[0].journal_name, "b.journal");
    EXPECT_EQ(read.notes[1].journal_name, "c.journal");
    EXPECT_NE(read.notes[0].text.find("вместе больше"), std::string::npos) << read.notes[0].text;
    // One past the file's limit is a note of its own and leaves the total to the others.
    std::ofstream(folder / "e.journal", std::ios::binary) << whole << '\n';
    // One byte over the file limit and newer than the rest. Were it charged to the total, about
    // one and a half journals would remain and d would drop out.
    std::filesystem::last_write_time(folder / "e.journal", now + std::chrono::hours(1));
    const FolderRaces again = read_folder_races(folder, limits);
    ASSERT_EQ(again.races.size(), 2u);
    EXPECT_EQ(again.races[0].journal_name, "a.journal");
    ASSERT_EQ(again.notes.size(), 3u);
    // Its note comes last though the file is the newest, so notes don't follow age.
    EXPECT_EQ(again.notes[2].journal_name, "e.journal");
    EXPECT_NE(again.notes[2].text.find("больше"), std::string::npos) << again.notes[2].text;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace event
