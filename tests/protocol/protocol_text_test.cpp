/*
 * Checks the text of a protocol, from single time and date texts up to the whole encoded file. A
 * race record becomes a ProtocolInput through protocol_snapshot(), which also works out the
 * places, and protocol_lines() turns that input into lines. Two tests compare the encoded result
 * with golden bytes; the others start from the golden data, change a few fields and look at single
 * lines. The helpers find lines by their exact text or label, so a changed wording or line order
 * in the protocol shows up in many tests at once.
 */
#include "protocol/protocol_text.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "../support/nasty_names.h"
#include "golden_race.h"

namespace {

// Table rows print as their names.
template <typename Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype((void)c.name, os) {
    // The trailing return type removes this overload for types without a name member; TimeCase and
    // DateCase therefore keep GoogleTest's own printing.
    return os << c.name;
}

using protocol::ProtocolInput;
using protocol::ProtocolRacer;

// Each line, the last included, ends in CR LF, and the UTF-8 text is converted to windows-1251 to
// match the golden bytes.
QByteArray encode_file(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    QStringEncoder to1251("windows-1251");
    return to1251(QString::fromStdString(text));
}

// Needs the whole line to match, so racer 1 is not mistaken for racer 10. A missing line records a
// failure and gives lines.size(), which leaves the loops in grid_of() and section_value() nothing
// to read.
std::size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) return i;
    }
    ADD_FAILURE() << "no line \"" << line << "\"";
    return lines.size();
}

// The lap grid of racer k: from its first rule to the empty line after it.
std::vector<std::string> grid_of(const std::vector<std::string>& lines, int k) {
    // The grid's first rule stands two lines below the racer's number line.
    std::size_t i = index_of(lines, "Номер гонщика: " + std::to_string(k)) + 2;
    std::vector<std::string> grid;
    while (i < lines.size() && !lines[i].empty()) grid.push_back(lines[i++]);
    return grid;
}

// The value of "Label: value" within racer k's section.
std::string section_value(const std::vector<std::string>& lines, int k, const std::string& label) {
    // The search starts at the racer's number line because the sections repeat the same labels.
    // The first line beginning with the label wins, and its value keeps any trailing blanks.
    for (std::size_t i = index_of(lines, "Номер гонщика: " + std::to_string(k)); i < lines.size();
         ++i) {
        if (lines[i].rfind(label, 0) == 0) return lines[i].substr(label.size());
    }
    ADD_FAILURE() << "racer " << k << " has no line " << label;
    return {};
}

// Keeps the golden headings but blanks racers 1 to racer_count, so a test sets only the fields it
// is about. Racer numbers start at 1.
ProtocolInput race_of(int32_t racer_count) {
    ProtocolInput in = golden::input();
    in.racer_count = racer_count;
    for (int32_t k = 1; k <= racer_count; ++k) in.racers[k] = ProtocolRacer{};
    return in;
}

// --- The worked example, byte for byte --------------------------------------

TEST(ProtocolGolden, TwoRacerExampleComesOutByteForByte) {
    const QByteArray expected = golden::file_bytes();
    const QByteArray actual = encode_file(protocol::protocol_lines(golden::input()));
    // Without this check, an empty golden file would match an empty result.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(actual, expected) << "got:\n" << actual.toStdString();
}

TEST(ProtocolGolden, SnapshotOfTheConfirmedRaceGivesTheSameFile) {
    // The same file must come out when the input is taken from a race record, so fill_race() and
    // golden::input() have to describe the same race.
    engine::RaceData race;
    golden::fill_race(race);
    EXPECT_EQ(encode_file(protocol::protocol_lines(protocol::protocol_snapshot(race))),
              golden::file_bytes());
}

// A text holding line breaks stays on its own line: no line of the file comes from it.
TEST(ProtocolLines, ALineBreakInATextStartsNoLine) {
    ProtocolInput in = golden::input();
    // Counted before the texts are changed; a break that got through would raise this number.
    const std::size_t lines = protocol::protocol_lines(in).size();
    // The three texts cover CR LF, LF and CR alone, at the start and in the middle of a text.
    in.class_text += "\r\nЗаезд 9";
    in.heat_text = "Заезд 1\nГруппа: подделка";
    in.group_text = "\rГруппа 2";
    const std::vector<std::string> out = protocol::protocol_lines(in);
    EXPECT_EQ(out.size(), lines);
    for (const std::string& line : out) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    EXPECT_TRUE(std::none_of(out.begin(), out.end(),
                             [](const std::string& line) { return line == "Группа: подделка"; }));
}

TEST(ProtocolLines, ATextLikeAFormatMarkerIsWrittenAsItIs) {
    for (const char* nasty : test_support::nasty_names) {
        ProtocolInput in = golden::input();
        in.class_text = nasty;
        in.heat_text = nasty;
        in.group_text = nasty;
        const std::vector<std::string> out = protocol::protocol_lines(in);
        // Three texts feed four labels, and each label must be followed by the text unchanged.
        for (const char* label : {"Гонка в классе: ", "Тип гонки: ", "Заезд: ", "Группа: "}) {
            EXPECT_NE(std::find(out.begin(), out.end(), label + std::string(nasty)), out.end())
                << label << nasty;
        }
        // A line with a number in a racer's section must also come out right, whatever the
        // headings held.
        EXPECT_NE(std::find(out.begin(), out.end(), "Количество кругов: 12"), out.end()) << nasty;
    }
}

// --- Text forms ---------------------------------------------------------------

struct TimeCase {
    int32_t ms;
    const char* text;
};

class ProtocolTimeText : public testing::TestWithParam<TimeCase> {};

TEST_P(ProtocolTimeText, GivesFiveCharacters) {
    EXPECT_EQ(protocol::protocol_time_text(GetParam().ms), GetParam().text);
}

// Hundredths are cut, not rounded: 987 ms gives 98 hundredths and 12'345 ms gives "12,34". Seconds
// do not roll over into minutes, so 60'000 is "60,00". The last time shown in digits is 99'998;
// from 99'999 on the text is " >99 ".
INSTANTIATE_TEST_SUITE_P(Values, ProtocolTimeText,
                         testing::Values(TimeCase{0, "00,00"}, TimeCase{5, "00,00"},
                                         TimeCase{987, "00,98"}, TimeCase{1'000, "01,00"},
                                         TimeCase{12'345, "12,34"}, TimeCase{60'000, "60,00"},
                                         TimeCase{99'998, "99,99"}, TimeCase{99'999, " >99 "},
                                         TimeCase{100'000, " >99 "}, TimeCase{86'399'999, " >99 "}),
                         [](const testing::TestParamInfo<TimeCase>& info) {
                             // The name is made from the value, so two cases with the same
                             // milliseconds would clash.
                             return "ms_" + std::to_string(info.param.ms);
                         });

// Only the width is fixed for negative times, since a longer text would push the grid's bars out
// of line. INT_MIN is included because its magnitude does not fit in an int32_t.
TEST(ProtocolTimeTextNegative, KeepsTheCellWidth) {
    for (int32_t ms : {-1, -99'999, -123'456, INT_MIN}) {
        EXPECT_EQ(protocol::protocol_time_text(ms).size(), 5u) << ms;
    }
}

struct DateCase {
    // Year, month, day, hour, minute, second. The seconds are left out of the text and do not
    // round the minute up.
    platform::LocalDateTime at;
    const char* text;
};

class ProtocolDateText : public testing::TestWithParam<DateCase> {};

TEST_P(ProtocolDateText, IsDayMonthYearHourMinute) {
    EXPECT_EQ(protocol::protocol_date_text(GetParam().at), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, ProtocolDateText,
                         testing::Values(DateCase{{2007, 7, 5, 14, 30, 59}, "05-07-2007 14-30"},
                                         DateCase{{2024, 1, 9, 9, 5, 0}, "09-01-2024 09-05"},
                                         DateCase{{1999, 12, 31, 0, 0, 0}, "31-12-1999 00-00"},
                                         DateCase{{2010, 10, 10, 23, 59, 1}, "10-10-2010 23-59"}),
                         [](const testing::TestParamInfo<DateCase>& info) {
                             // "05-07-2007 14-30" becomes "at_05_07_2007_14_30".
                             std::string name = std::string("at_") + info.param.text;
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so dashes and blanks are replaced.
                             for (char& c : name) {
                                 if (c == '-' || c == ' ') c = '_';
                             }
                             return name;
                         });

TEST(ProtocolBaseName, JoinsTokensAndMinute) {
    engine::RaceData race;
    golden::fill_race(race);
    EXPECT_EQ(protocol::protocol_base_name(race), "Eco-expert Race1 Group2 05-07-2007 14-30.txt");

    // Changing all three tokens and the time shows that each part of the name is read from the
    // settings.
    race.settings.class_token = "Eco-standard";
    race.settings.heat_token = "Race3";
    race.settings.group_token = "Final";
    race.settings.event_datetime = {2024, 1, 9, 9, 5, 44};
    EXPECT_EQ(protocol::protocol_base_name(race), "Eco-standard Race3 Final 09-01-2024 09-05.txt");
}

// --- One racer's summary row and section ------------------------------------

// Lap i lasts i s and 470 ms, so from lap 100 on it is over the limit.
int32_t lap_value(int32_t lap) {
    // Each lap gets a different time, so a cell in the wrong place is noticed, and lap 1 is the
    // shortest.
    return lap * 1'000 + 470;
}
// Builds the expected cell without calling the code under test: lap 7 gives "07,47". Laps 1 to 99
// stay five characters wide.
std::string lap_cell(int32_t lap) {
    if (lap_value(lap) >= 99'999) return " >99 ";
    char text[16];
    std::snprintf(text, sizeof text, "%02d,47", lap);
    return text;
}

struct RacerCase {
    const char* name;
    int32_t laps;
    int32_t finish_ms;
    // Grid rows, laps / 10 + 1: 9 laps need 1, 10 laps need 2 and 120 laps need 13.
    int32_t rows;
    // Ends in the five-character finish time, which the section test cuts off and reuses.
    const char* summary_row;
    const char* best_line;
};

class ProtocolRacerSection : public testing::TestWithParam<RacerCase> {
  protected:
    // Builds a one-racer protocol from the current case.
    std::vector<std::string> lines() const {
        const RacerCase& c = GetParam();
        ProtocolInput in = race_of(1);
        ProtocolRacer& r = in.racers[1];
        r.laps = c.laps;
        r.finish_ms = c.finish_ms;
        for (int32_t i = 1; i <= c.laps; ++i) r.lap_ms[i] = lap_value(i);
        // Without laps the best lap keeps its defaults, which the "no_laps" case expects as
        // "00,00" on lap 0.
        if (c.laps > 0) {
            r.best_lap_ms = lap_value(1);
            r.best_lap_no = 1;
        }
        r.place = 1;
        return protocol::protocol_lines(in);
    }
};

TEST_P(ProtocolRacerSection, SummaryRowPutsTheTimeSixBlanksAfterTheLaps) {
    const std::vector<std::string> l = lines();
    // The first rule of 28 underscores closes the table's heading, so the line after it is racer
    // 1's row.
    EXPECT_EQ(l[index_of(l, std::string(28, '_')) + 1], GetParam().summary_row);
}

TEST_P(ProtocolRacerSection, GridHasOneRowPerTenLapsAndOneMore) {
    const RacerCase& c = GetParam();
    const std::vector<std::string> grid = grid_of(lines(), 1);
    // Each row is a rule followed by a line of cells, and one more rule closes the grid: 13 rows
    // give 27 lines. The check is fatal because the loop indexes by this size.
    ASSERT_EQ(grid.size(), static_cast<std::size_t>(2 * c.rows + 1));
    for (int32_t row = 0; row < c.rows; ++row) {
        EXPECT_EQ(grid[2 * row], " " + std::string(59, '_'));
        const std::string& cells = grid[2 * row + 1];
        // Ten cells of a bar and five characters make 60, and the closing bar makes 61.
        ASSERT_EQ(cells.size(), 61u) << "row " << row + 1;
        for (int32_t col = 0; col < 10; ++col) {
            // Laps run left to right from 1: row 1, column 0 is lap 11. Cells past the racer's
            // last lap hold five blanks.
            const int32_t lap = row * 10 + col + 1;
            EXPECT_EQ(cells[col * 6], '|');
            EXPECT_EQ(cells.substr(col * 6 + 1, 5), lap <= c.laps ? lap_cell(lap) : "     ")
                << "lap " << lap;
        }
        EXPECT_EQ(cells.back(), '|');
    }
    EXPECT_EQ(grid.back(), " " + std::string(59, '_'));
}

TEST_P(ProtocolRacerSection, SectionStatesLapsSecondsAndBestLap) {
    const RacerCase& c = GetParam();
    const std::vector<std::string> l = lines();
    EXPECT_EQ(section_value(l, 1, "Количество кругов: "), std::to_string(c.laps));
    const std::string row = c.summary_row;
    EXPECT_EQ(section_value(l, 1, "Суммарное время на финише: "),
              row.substr(row.size() - 5) + " сек. ");
    // The best lap stands two lines below the lap count. There is one racer, so the first matching
    // count line is the right one.
    EXPECT_EQ(l[index_of(l, "Количество кругов: " + std::to_string(c.laps)) + 2], c.best_line);
}

// The lap counts lie on both sides of the points where a row is added, 9 and 10 or 119 and 120.
// The lap number is not padded, so a longer one moves the time to the right; the gap stays six
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Laps, ProtocolRacerSection,
    testing::Values(RacerCase{"no_laps", 0, 0, 1, " 01     01      0      00,00",
                              "Лучшее время: 00,00 сек.  показано на круге: 0"},
                    RacerCase{"nine_laps", 9, 3'019, 1, " 01     01      9      03,01",
                              "Лучшее время: 01,47 сек.  показано на круге: 1"},
                    RacerCase{"ten_laps", 10, 0, 2, " 01     01      10      00,00",
                              "Лучшее время: 01,47 сек.  показано на круге: 1"},
                    RacerCase{"eleven_laps", 11, 59'990, 2, " 01     01      11      59,99",
                              "Лучшее время: 01,47 сек.  показано на круге: 1"},
                    RacerCase{"over_limit_laps", 101, 99'999, 11, " 01     01      101       >99 ",
                              "Лучшее время: 01,47 сек.  показано на круге: 1"},
                    RacerCase{"hundred_nineteen_laps", 119, 7, 12, " 01     01      119      00,00",
                              "Лучшее время: 01,47 сек.  показано на круге: 1"},
                    RacerCase{"hundred_twenty_laps", 120, 1'234, 13,
                              " 01     01      120      01,23",
                              "Лучшее время: 01,47 сек.  показано на круге: 1"}),
    [](const testing::TestParamInfo<RacerCase>& info) { return std::string(info.param.name); });

TEST(ProtocolGrid, LapsJustBelowAndAtTheLimit) {
    ProtocolInput in = race_of(1);
    ProtocolRacer& r = in.racers[1];
    r.laps = 3;
    // 99'998 is the last value written in digits and 99'999 the first written as " >99 ". 99'990
    // shows that the limit applies to milliseconds, not to the shortened text "99,99".
    r.lap_ms[1] = 99'998;
    r.lap_ms[2] = 99'999;
    r.lap_ms[3] = 99'990;
    const std::vector<std::string> grid = grid_of(protocol::protocol_lines(in), 1);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_EQ(grid[1], "|99,99| >99 |99,99|     |     |     |     |     |     |     |");
}

TEST(ProtocolGrid, CountOutsideTheArraysStaysInside) {
    ProtocolInput in = race_of(1);
    in.racers[1].laps = 500;
    // 500 laps are cut down to the 13 rows that 120 laps fill, 2 * 13 + 1 lines; a negative count
    // gives the single empty row of a racer without laps.
    EXPECT_EQ(grid_of(protocol::protocol_lines(in), 1).size(), 27u);
    in.racers[1].laps = -3;
    EXPECT_EQ(grid_of(protocol::protocol_lines(in), 1).size(), 3u);
}

// --- Several racers -----------------------------------------------------------

TEST(ProtocolRacers, NumberedTwoDigitsInTheTableAndPlainInTheSections) {
    ProtocolInput in = race_of(12);
    for (int32_t k = 1; k <= 12; ++k) {
        in.racers[k].laps = k;
        in.racers[k].place = 13 - k;  // sections stay in number order, not in place order
    }
    const std::vector<std::string> l = protocol::protocol_lines(in);
    // The heading and its rule come first. After that each racer takes two lines, a row and a
    // rule, so racer k is at first_row + 2 * (k - 1).
    const std::size_t first_row = index_of(l, "Номер  Место  Кругов  Секунд") + 2;
    for (int32_t k = 1; k <= 12; ++k) {
        char row[64];
        std::snprintf(row, sizeof row, " %02d     %02d      %d      00,00", k, 13 - k, k);
        EXPECT_EQ(l[first_row + 2 * (k - 1)], row);
        EXPECT_EQ(l[first_row + 2 * (k - 1) + 1], std::string(28, '_'));
    }
    // Twelve racers take 24 lines, so the double rule that ends the table comes next.
    EXPECT_EQ(l[first_row + 24], std::string(61, '='));

    // Each section must begin below the one before it, although the places run the other way.
    std::size_t previous = 0;
    for (int32_t k = 1; k <= 12; ++k) {
        const std::size_t at = index_of(l, "Номер гонщика: " + std::to_string(k));
        EXPECT_GT(at, previous) << "racer " << k;
        previous = at;
        char place[16];
        std::snprintf(place, sizeof place, "%02d", 13 - k);
        EXPECT_EQ(section_value(l, k, "Место в гонке: "), place);
        // The number of participants is repeated two lines above each racer's number line.
        EXPECT_EQ(l[at - 2], "Количество участников: 12");
    }
}

// protocol_lines() writes the places it is given and does not rank; the ranking belongs to
// protocol_snapshot(), tested below.
TEST(ProtocolRacers, TiedRacersShowTheSamePlaceEverywhere) {
    ProtocolInput in = race_of(3);
    in.racers[1].place = 1;
    in.racers[2].place = 1;
    in.racers[3].place = 2;
    const std::vector<std::string> l = protocol::protocol_lines(in);
    const std::size_t first_row = index_of(l, "Номер  Место  Кругов  Секунд") + 2;
    EXPECT_EQ(l[first_row], " 01     01      0      00,00");
    EXPECT_EQ(l[first_row + 2], " 02     01      0      00,00");
    EXPECT_EQ(l[first_row + 4], " 03     02      0      00,00");
    EXPECT_EQ(section_value(l, 1, "Место в гонке: "), "01");
    EXPECT_EQ(section_value(l, 2, "Место в гонке: "), "01");
    EXPECT_EQ(section_value(l, 3, "Место в гонке: "), "02");
}

// --- The snapshot and its places -----------------------------------------------

struct SnapshotRacer {
    int32_t laps;
    int32_t finish_ms;
    // Time of the last crossing, which must not affect the place.
    int32_t last_pass_ms;
};

struct PlacesCase {
    const char* name;
    std::vector<SnapshotRacer> racers;
    // Expected places in order of racer number, one for each entry in racers.
    std::vector<int32_t> places;
};

class ProtocolSnapshotPlaces : public testing::TestWithParam<PlacesCase> {};

TEST_P(ProtocolSnapshotPlaces, RanksByLapsThenSecondsDensely) {
    const PlacesCase& c = GetParam();
    engine::RaceData race;
    golden::fill_race(race);
    race.race_start_ms = 30'000;
    race.racer_count = static_cast<int32_t>(c.racers.size());
    for (std::size_t i = 0; i < c.racers.size(); ++i) {
        engine::TRacer& r = race.racers[i + 1];
        // Clears what the golden race left in this record, so only the values of the case count.
        r = engine::TRacer{};
        r.laps = c.racers[i].laps;
        r.finish_ms = c.racers[i].finish_ms;
        r.prev_pass_ms = r.last_pass_ms = c.racers[i].last_pass_ms;
        // Crossings are stored by lap number, and a racer without laps has none to store.
        if (r.laps > 0) r.pass_ms[r.laps] = c.racers[i].last_pass_ms;
    }
    const ProtocolInput in = protocol::protocol_snapshot(race);
    ASSERT_EQ(in.racer_count, static_cast<int32_t>(c.places.size()));
    for (std::size_t i = 0; i < c.places.size(); ++i) {
        EXPECT_EQ(in.racers[i + 1].place, c.places[i]) << "racer " << i + 1;
    }
}

// More laps rank first, then fewer seconds after the finish. In the first case 11 laps take place
// 1, 10 laps with 0 ms place 2, and the two with 4'200 ms share place 3. Places are dense: in the
// last case two racers share place 2 and the next one gets 3, not 4.
INSTANTIATE_TEST_SUITE_P(
    Confirmed, ProtocolSnapshotPlaces,
    testing::Values(
        PlacesCase{
            "equal_results_share_and_the_next_place_follows",
            {{10, 4'200, 500'000}, {10, 0, 490'000}, {11, 12'000, 520'000}, {10, 4'200, 510'000}},
            {3, 2, 1, 3}},
        // Ranked by seconds after the finish, not by the time of the last crossing.
        PlacesCase{"seconds_decide_not_the_crossing_time",
                   {{10, 1'000, 40'000}, {10, 500, 60'000}},
                   {2, 1}},
        PlacesCase{"no_crossing_after_the_finish_ranks_first_and_ties",
                   {{7, 0, 70'000}, {7, 300, 65'000}, {7, 0, 90'000}},
                   {1, 2, 1}},
        PlacesCase{"no_laps_at_all", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1, 1, 1}},
        PlacesCase{"laps_before_seconds",
                   {{3, 0, 0}, {4, 9'000, 0}, {4, 8'000, 0}, {2, 0, 0}, {4, 9'000, 0}},
                   {3, 2, 1, 4, 2}}),
    [](const testing::TestParamInfo<PlacesCase>& info) { return std::string(info.param.name); });

TEST(ProtocolSnapshot, CopiesTheRecordsOfTheRacersInTheRace) {
    engine::RaceData race;
    golden::fill_race(race);
    race.racers[3].laps = 5;  // not in this race
    const ProtocolInput in = protocol::protocol_snapshot(race);
    ASSERT_EQ(in.racer_count, 2);
    EXPECT_EQ(in.class_text, "Эксперт, 6 мин");
    EXPECT_EQ(in.heat_text, "Заезд 1");
    EXPECT_EQ(in.group_text, "Группа 2");
    EXPECT_EQ(protocol::protocol_date_text(in.event_datetime), "05-07-2007 14-30");
    for (int k = 1; k <= 2; ++k) {
        const engine::TRacer& r = race.racers[k];
        EXPECT_EQ(in.racers[k].laps, r.laps);
        EXPECT_EQ(in.racers[k].finish_ms, r.finish_ms);
        EXPECT_EQ(in.racers[k].best_lap_ms, r.best_lap_ms);
        EXPECT_EQ(in.racers[k].best_lap_no, r.best_lap_no);
        EXPECT_EQ(in.racers[k].lap_ms, r.lap_ms);
    }
    // The five laps set above belong to a racer beyond racer_count, so the snapshot must leave
    // that record blank.
    EXPECT_EQ(in.racers[3].laps, 0);
    EXPECT_TRUE(race.racers_lock.try_lock()) << "the lock must be released";
    // The successful try_lock() above took the lock, so it is given back here.
    race.racers_lock.unlock();
}

}  // namespace
