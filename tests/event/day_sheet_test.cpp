/*
 * Checks how day_sheet turns a day's confirmed races and the day's book into rankings per class:
 * the book supplies names, heat overrides, penalties, races left out and the number of heats that
 * count. The helpers build races without a journal file and flatten a ranking to short strings in
 * row order. The groups go into one qualifying ranking and the final into another, while
 * sheet.races says what became of each race. entry_name, checked last, looks up one boat of one
 * heat in the same book.
 */
#include "event/day_sheet.h"

#include <gtest/gtest.h>

#include "race_journals.h"

namespace event {
namespace {

using testing::race_settings;

const Day may17{2026, 5, 17};

// boats holds laps and finish milliseconds, the first pair for boat 1. wall orders the races in
// time, and at says which day they belong to.
ConfirmedRace race(const std::string& group, const std::string& heat, int64_t wall,
                   std::vector<testing::Boat> boats,
                   platform::LocalDateTime at = {2026, 5, 17, 10, 0, 0}) {
    ConfirmedRace r;
    r.settings = race_settings("Eco-expert", group, heat, static_cast<int32_t>(boats.size()), at);
    // The book refers to races by this name, so wall is part of it: two runs of one heat must not
    // share a name.
    r.journal_name = group + " " + heat + " " + std::to_string(wall) + ".journal";
    r.armed_wall_ms = wall;
    for (std::size_t b = 0; b < boats.size(); ++b)
        r.boats[b + 1] = {boats[b].laps, boats[b].finish_ms};
    return r;
}

// The rows of a ranking as "name:place:laps" for a readable comparison.
std::vector<std::string> rows_of(const Ranking& ranking) {
    std::vector<std::string> out;
    for (const SheetRow& row : ranking.rows) {
        out.push_back(row.name + ":" + std::to_string(row.place) + ":" +
                      std::to_string(row.total_laps));
    }
    return out;
}

// Group2 has no entry for boat 2, which gives the unnamed case below.
DayBook two_groups() {
    DayBook book;
    book.entries = {{"Eco-expert", "Group1", 1, "Анна", "Волна", ""},
                    {"Eco-expert", "Group1", 2, "Борис", "", ""},
                    {"Eco-expert", "Group2", 1, "Вера", "", ""},
                    {"Eco-expert", "Final", 1, "Анна", "Волна", ""}};
    return book;
}

TEST(DaySheet, GroupsAreOneRankingAndUnnamedBoatsNamedByGroup) {
    const std::vector<ConfirmedRace> races = {
        race("Group1", "Race1", 1, {{10, 100}, {12, 0}}),
        race("Group2", "Race1", 2, {{11, 500}, {9, 0}}),
        race("Group1", "Race2", 3, {{13, 0}, {12, 0}}),
    };
    const DaySheet sheet = day_sheet(may17, races, {}, two_groups());
    ASSERT_EQ(sheet.classes.size(), 1u);
    const ClassSheet& expert = sheet.classes[0];
    EXPECT_TRUE(expert.final_ranking.rows.empty());
    // The leader has 12 + 12 = 24 laps, the next 10 + 13 = 23. Boat 2 of Group2 has no entry, so
    // its row is named from boat and group.
    EXPECT_EQ(rows_of(expert.qualifying),
              (std::vector<std::string>{"Борис:1:24", "Анна:2:23", "Вера:3:11",
                                        "Гонщик 2, Группа 2:4:9"}));
    EXPECT_EQ(expert.qualifying.heats, (std::vector<int32_t>{1, 2}));
    const SheetRow& anna = expert.qualifying.rows[1];
    EXPECT_EQ(anna.club, "Волна");
    // heats is indexed by heat number. A finish of 100 ms is 10 centiseconds.
    EXPECT_EQ(anna.heats[1].centiseconds, 10);
    EXPECT_FALSE(anna.heats[3].raced);
}

TEST(DaySheet, FinalRankedApartFromTheGroups) {
    const std::vector<ConfirmedRace> races = {
        race("Group1", "Race1", 1, {{10, 0}, {12, 0}}),
        race("Final", "Race1", 2, {{5, 0}}),
    };
    const DaySheet sheet = day_sheet(may17, races, {}, two_groups());
    ASSERT_EQ(sheet.classes.size(), 1u);
    // The finalist also stands in the qualifying ranking, but the 5 laps here and the 10 there are
    // not added up.
    EXPECT_EQ(rows_of(sheet.classes[0].final_ranking), (std::vector<std::string>{"Анна:1:5"}));
    EXPECT_TRUE(sheet.classes[0].final_ranking.final);
    EXPECT_EQ(rows_of(sheet.classes[0].qualifying),
              (std::vector<std::string>{"Борис:1:12", "Анна:2:10"}));
}

TEST(DaySheet, HeatConfirmedAgainCountsTheLaterOnce) {
    // The later run is listed first, so it is the armed time that decides, not the order given:
    // the race armed at 20 counts with 3 and 4 laps, and the one at 10 is replaced.
    const std::vector<ConfirmedRace> races = {
        race("Group1", "Race1", 20, {{3, 0}, {4, 0}}),
        race("Group1", "Race1", 10, {{9, 0}, {1, 0}}),
    };
    const DaySheet sheet = day_sheet(may17, races, {}, two_groups());
    EXPECT_EQ(rows_of(sheet.classes[0].qualifying),
              (std::vector<std::string>{"Борис:1:4", "Анна:2:3"}));
    ASSERT_EQ(sheet.races.size(), 2u);
    EXPECT_EQ(sheet.races[0].journal_name, races[1].journal_name);  // armed first
    EXPECT_EQ(sheet.races[0].use, RaceUse::replaced);
    EXPECT_EQ(sheet.races[1].use, RaceUse::counted);
}

TEST(DaySheet, RaceLeftOutCountsNotAndTheEarlierComesBack) {
    const std::vector<ConfirmedRace> races = {
        race("Group1", "Race1", 10, {{9, 0}, {1, 0}}),
        race("Group1", "Race1", 20, {{3, 0}, {4, 0}}),
    };
    DayBook book = two_groups();
    // With the later run out, the one armed at 10 is no longer replaced, and its 9 and 1 laps
    // count.
    book.left_out = {races[1].journal_name};
    const DaySheet sheet = day_sheet(may17, races, {}, book);
    EXPECT_EQ(rows_of(sheet.classes[0].qualifying),
              (std::vector<std::string>{"Анна:1:9", "Борис:2:1"}));
    EXPECT_EQ(sheet.races[0].use, RaceUse::counted);
    EXPECT_EQ(sheet.races[1].use, RaceUse::left_out);
}

TEST(DaySheet, PenaltyComesOffItsHeatAndCanChangeWhichCounts) {
    const std::vector<ConfirmedRace> races = {
        race("Group1", "Race1", 1, {{10, 0}, {9, 0}}),
        race("Group1", "Race2", 2, {{9, 700}, {9, 0}}),
    };
    DayBook book = two_groups();
    book.best_of = 1;
    // Both penalties fall on boat 1 in the first heat: 10 - 2 = 8 laps is less than the 9 of heat
    // 2, so heat 2 counts, with 700 ms as 70 centiseconds. Boat 2 also has 9 laps, with 0
    // centiseconds, and goes first.
    book.penalties = {{1, races[0].journal_name, 1, "буй"},
                      {2, races[0].journal_name, 1, "фальстарт"}};
    const DaySheet sheet = day_sheet(may17, races, {}, book);
    const Ranking& q = sheet.classes[0].qualifying;
    EXPECT_EQ(rows_of(q), (std::vector<std::string>{"Борис:1:9", "Анна:2:9"}));
    const SheetRow& anna = q.rows[1];
    EXPECT_FALSE(anna.heats[1].counted);
    EXPECT_TRUE(anna.heats[2].counted);
    EXPECT_EQ(anna.heats[1].laps, 10);  // as confirmed
    EXPECT_EQ(anna.heats[1].penalties.size(), 2u);
    // Includes the laps taken in a heat that does not count.
    EXPECT_EQ(anna.penalty_laps, 2);
    EXPECT_EQ(anna.total_centiseconds, 70);
}

TEST(DaySheet, OverrideGivesTheHeatsBoatToAnotherEntry) {
    // In heat 2 Анна (number 1) races on boat 2 and Борис on boat 1.
    const std::vector<ConfirmedRace> races = {
        race("Group1", "Race1", 1, {{10, 0}, {5, 0}}),
        race("Group1", "Race2", 2, {{6, 0}, {11, 0}}),
    };
    DayBook book = two_groups();
    // An override gives the boat first, then the entry number. Entry 1 gets 10 + 11 = 21 laps and
    // entry 2 gets 5 + 6 = 11.
    book.overrides = {{"Eco-expert", "Group1", "Race2", 2, 1},
                      {"Eco-expert", "Group1", "Race2", 1, 2}};
    const DaySheet sheet = day_sheet(may17, races, {}, book);
    EXPECT_EQ(rows_of(sheet.classes[0].qualifying),
              (std::vector<std::string>{"Анна:1:21", "Борис:2:11"}));
    // Only one side of a swap entered: the boat left without its entry races unnamed.
    book.overrides.pop_back();
    // Entry 1 still has boat 2 in heat 2, so boat 1's 6 laps go to no entry, and entry 2 keeps
    // just the 5 of its first heat.
    const DaySheet half = day_sheet(may17, races, {}, book);
    EXPECT_EQ(rows_of(half.classes[0].qualifying),
              (std::vector<std::string>{"Анна:1:21", "Гонщик 1, Группа 1:2:6", "Борис:3:5"}));
}

TEST(DaySheet, OnlyTheDaysRacesAndTheDaysListed) {
    const std::vector<ConfirmedRace> races = {
        race("Group1", "Race1", 1, {{10, 0}}),
        race("Group1", "Race1", 2, {{3, 0}}, {2026, 5, 18, 9, 0, 0}),
    };
    // The newest day comes first. The armed times are 1 and 2 ms, so the day can't come from them
    // but from the local time given to race().
    EXPECT_EQ(race_days(races), (std::vector<Day>{{2026, 5, 18}, may17}));
    const DaySheet sheet = day_sheet(may17, races, {}, two_groups());
    EXPECT_EQ(rows_of(sheet.classes[0].qualifying), (std::vector<std::string>{"Анна:1:10"}));
    EXPECT_EQ(sheet.races.size(), 1u);
}

TEST(EntryName, OfTheArmedRacesBoat) {
    DayBook book = two_groups();
    book.overrides = {{"Eco-expert", "Group1", "Race2", 2, 1}};
    const engine::RaceSettings heat1 = race_settings("Eco-expert", "Group1", "Race1", 3);
    const engine::RaceSettings heat2 = race_settings("Eco-expert", "Group1", "Race2", 3);
    EXPECT_EQ(entry_name(book, heat1, 1), "Анна");
    EXPECT_EQ(entry_name(book, heat1, 3), "");
    EXPECT_EQ(entry_name(book, heat2, 2), "Анна");
    // Entry 1 was moved to boat 2 for this heat, so boat 1 has nobody. An empty string says so
    // here, where the sheet would make up a name.
    EXPECT_EQ(entry_name(book, heat2, 1), "");
}

}  // namespace
}  // namespace event
