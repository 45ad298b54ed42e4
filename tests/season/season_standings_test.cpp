/*
 * Builds day sheets by hand and follows them through the season: standings, then the CSV and the
 * page made from them. row() and day() make the input, and two_days() gives settings where the
 * second day counts double. The tests check how a day's final and groups merge into one order,
 * when two spellings become one competitor, which days a default season takes, and how cells are
 * escaped. Expected points come from the default table, where the first six places give 100, 90,
 * 82, 74, 66 and 60.
 */
#include "season/season_standings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "season/season_sheet.h"

namespace {

using season::Person;

// With named false the row is a boat that has no entry; its text is only a label, and it gets no
// place in the season.
event::SheetRow row(int32_t place, const std::string& name, const std::string& club,
                    bool named = true) {
    event::SheetRow r;
    r.place = place;
    r.name = name;
    r.club = club;
    r.named = named;
    return r;
}

// A day with a single class. Without final_rows the groups alone give the day's places.
event::DaySheet day(event::Day d, std::vector<event::SheetRow> qualifying,
                    std::vector<event::SheetRow> final_rows = {},
                    const std::string& token = "Eco-expert") {
    event::DaySheet s;
    s.day = d;
    event::ClassSheet c;
    c.class_token = token;
    c.qualifying.rows = std::move(qualifying);
    // Set even when there are no final rows, so the standings have to cope with an empty final.
    c.final_ranking.final = true;
    c.final_ranking.rows = std::move(final_rows);
    s.classes.push_back(std::move(c));
    return s;
}

season::SeasonSettings two_days() {
    season::SeasonSettings s;
    s.year = 2026;
    // Each day is its date, a folder and a weight; an empty folder is used throughout these tests.
    s.days = {{{2026, 5, 17}, "", 1}, {{2026, 6, 21}, "", 2}};
    return s;
}

// The finalists take the first places, the others follow in the groups' order; a boat without
// an entry is nobody of the season.
TEST(SeasonStandingsTest, FinalFirstThenGroups) {
    const std::vector<event::DaySheet> sheets = {
        day({2026, 5, 17},
            {row(1, "Анна", "Парус"), row(2, "Борис", "Волна"), row(3, "Вера", "Парус"),
             row(3, "Гена", "Волна"), row(5, "Гонщик 5, Группа 1", "", false),
             row(6, "Дина", "Парус")},
            {row(1, "Борис", "Волна"), row(2, "Анна", "Парус")}),
        day({2026, 6, 21}, {row(1, "Вера", "Парус"), row(2, "Анна", "Парус")}),
    };
    // The empty last argument means no decisions on who is the same person.
    const season::SeasonStandings st = season::season_standings(two_days(), sheets, {});
    ASSERT_EQ(st.classes.size(), 1u);
    const season::ClassStandings& c = st.classes[0];
    // Six rows went in on the first day; the one without an entry is left out.
    ASSERT_EQ(c.competitors.size(), 5u);
    std::vector<std::string> places;
    // Turns each row into one line, "place name day-places = points", so a failure shows the whole
    // table at once. A day not raced adds nothing, which is why Борис has one place in his line.
    for (const season::SeasonRow& r : c.rows) {
        std::string text = std::to_string(r.place) + " " + c.competitors[r.competitor].name;
        for (const season::DayScore& d : r.days) text += " " + std::to_string(d.place);
        places.push_back(text + " = " + std::to_string(r.points));
    }
    // Day 1: Борис 1, Анна 2, Вера 3, Гена 3 (shared in the groups), Дина 5; day 2 weighs 2.
    const std::vector<std::string> expected = {
        "1 Вера 3 1 = 282",  // 82 + 200
        "2 Анна 2 2 = 270",  // 90 + 180
        "3 Борис 1 = 100",  "4 Гена 3 = 82", "5 Дина 5 = 66",
    };
    EXPECT_EQ(places, expected);
}

TEST(SeasonStandingsTest, SamePersonOnlyByDecision) {
    const std::vector<event::DaySheet> sheets = {
        day({2026, 5, 17}, {row(1, "Петров Иван", "Парус"), row(2, "Сидоров", "Волна")}),
        day({2026, 6, 21}, {row(1, "Петров И.", "Парус"), row(2, "Сидоров", "Волна")}),
    };
    // Undecided, the two spellings of Петров stay two competitors next to Сидоров, and the pair is
    // offered once for a decision.
    const season::SeasonStandings apart = season::season_standings(two_days(), sheets, {});
    EXPECT_EQ(apart.classes[0].competitors.size(), 3u);
    ASSERT_EQ(apart.offers.size(), 1u);
    EXPECT_EQ(apart.offers[0].first, (Person{"Петров Иван", "Парус"}));
    EXPECT_EQ(apart.offers[0].second, (Person{"Петров И.", "Парус"}));

    // The decision names the pair the other way round from the offer, and must still join them.
    const season::SeasonStandings merged = season::season_standings(
        two_days(), sheets, {{{"Петров И.", "Парус"}, {"Петров Иван", "Парус"}, true}});
    ASSERT_EQ(merged.classes[0].competitors.size(), 2u);
    EXPECT_TRUE(merged.offers.empty());
    const season::SeasonRow& first = merged.classes[0].rows[0];
    // Shown under the name first seen.
    EXPECT_EQ(merged.classes[0].competitors[first.competitor].name, "Петров Иван");
    // First on both days under two spellings: 100 + 2 x 100.
    EXPECT_EQ(first.points, 300);

    // A "no" keeps them apart just as no decision does, but the pair is not offered again.
    const season::SeasonStandings refused = season::season_standings(
        two_days(), sheets, {{{"Петров Иван", "Парус"}, {"Петров И.", "Парус"}, false}});
    EXPECT_EQ(refused.classes[0].competitors.size(), 3u);
    EXPECT_TRUE(refused.offers.empty());
}

TEST(SeasonStandingsTest, DefaultSeasonIsEveryDayOfTheYear) {
    // Only the date is set. The races are out of order, two share a day and one is from another
    // year, so sorting, merging and filtering are all needed to end with two days.
    std::vector<event::ConfirmedRace> races(4);
    races[0].settings.event_datetime = {2026, 6, 21, 10, 0, 0};
    races[1].settings.event_datetime = {2026, 5, 17, 10, 0, 0};
    races[2].settings.event_datetime = {2025, 9, 1, 10, 0, 0};
    races[3].settings.event_datetime = {2026, 5, 17, 12, 0, 0};
    const season::SeasonSettings s = season::default_season(2026, races);
    ASSERT_EQ(s.days.size(), 2u);
    EXPECT_EQ(s.days[0].day, (event::Day{2026, 5, 17}));
    EXPECT_EQ(s.days[1].day, (event::Day{2026, 6, 21}));
    EXPECT_EQ(s.days[0].weight, 1);
    EXPECT_EQ(s.best_of, 0);
    EXPECT_EQ(s.min_days, 0);
    EXPECT_EQ(s.points, season::default_points_table());
    // Years come newest first, each once.
    EXPECT_EQ(season::season_years(races), (std::vector<int32_t>{2026, 2025}));
}

TEST(SeasonCsvTest, HeaderAndCells) {
    season::SeasonSettings s = two_days();
    // Goes between the two others to keep the days in date order. Its columns must be missing from
    // the Eco-expert sheet and be the only ones in the Eco-mono sheet.
    s.days.insert(s.days.begin() + 1, {{2026, 6, 1}, "", 1});  // a day the class did not race
    s.min_days = 2;
    // The names and the club carry what a CSV must escape: a leading "=", a comma and double
    // quotes.
    const std::vector<event::DaySheet> sheets = {
        day({2026, 5, 17}, {row(1, "=Анна", "Парус, СПб"), row(2, "Борис \"Б\"", "Волна")}),
        day({2026, 6, 1}, {row(1, "Вера", "Парус")}, {}, "Eco-mono"),
        day({2026, 6, 21}, {row(1, "Борис \"Б\"", "Волна"), row(2, "=Анна", "Парус, СПб")}),
    };
    const season::SeasonStandings st = season::season_standings(s, sheets, {});
    ASSERT_EQ(st.classes.size(), 2u);
    // Picked by token, so the test does not depend on the order of the classes.
    const season::ClassStandings& expert =
        st.classes[0].class_token == "Eco-expert" ? st.classes[0] : st.classes[1];
    // Борис has 90 + 2 x 100 = 290 and Анна 100 + 2 x 90 = 280. The file opens with a UTF-8 byte
    // order mark and its lines end in CRLF.
    EXPECT_EQ(season::season_csv(st.settings, expert),
              "\xEF\xBB\xBF"
              "Место,Участник,Клуб,\"17-05-2026, место\",\"17-05-2026, очки\","
              "\"21-06-2026, место\",\"21-06-2026, очки\",Очки\r\n"
              "1,\"Борис \"\"Б\"\"\",Волна,2,90,1,200,290\r\n"
              "2,'=Анна,\"Парус, СПб\",1,100,2,180,280\r\n");
    const season::ClassStandings& mini =
        st.classes[0].class_token == "Eco-mono" ? st.classes[0] : st.classes[1];
    // One day of the two needed: listed without a place.
    EXPECT_EQ(season::season_csv(st.settings, mini),
              "\xEF\xBB\xBF"
              "Место,Участник,Клуб,\"01-06-2026, место\",\"01-06-2026, очки\",Очки\r\n"
              ",Вера,Парус,1,100,100\r\n");
    EXPECT_EQ(season::season_base_name("Eco-expert", 2026), "Сезон Eco-expert 2026");
}

// The page shows names as text, marks the days not counted and the weighted ones.
TEST(SeasonPageTest, NamesAsTextAndDroppedDaysStruck) {
    season::SeasonSettings s = two_days();
    // Two wins give 100 and, doubled, 200; with one day counted, the first is dropped and must
    // appear struck out.
    s.best_of = 1;
    const std::vector<event::DaySheet> sheets = {
        day({2026, 5, 17}, {row(1, "<b>Анна</b> & Co", "Парус")}),
        day({2026, 6, 21}, {row(1, "<b>Анна</b> & Co", "Парус")}),
    };
    const season::SeasonStandings st = season::season_standings(s, sheets, {});
    const std::string page = season::season_page(st.settings, st.classes.at(0));
    // The raw tag may not reach the page, or a name typed into an entry would become markup.
    EXPECT_EQ(page.find("<b>Анна"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;Анна&lt;/b&gt; &amp; Co"), std::string::npos);
    EXPECT_NE(page.find("<del class=\"x\">100</del>"), std::string::npos);  // the first day
    EXPECT_NE(page.find("<b>200</b>"), std::string::npos);                  // the double day
    EXPECT_NE(page.find("коэффициент 2"), std::string::npos);
}

}  // namespace
