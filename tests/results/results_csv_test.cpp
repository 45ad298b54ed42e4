/*
 * Checks the race table as CSV text: single fields, single times and whole tables. The small tests
 * compare csv_field, seconds_text and the two-racer race with expected texts written out here.
 * TwelveRacers takes one snapshot of a larger race, sends it through both the protocol writer and
 * the CSV writer, reads the two texts back and compares places, laps and times. parse_csv turns
 * the CSV text back into rows and fields for that comparison.
 */
#include "results/results_csv.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../protocol/golden_race.h"
#include "../support/nasty_names.h"
#include "protocol/protocol_text.h"
#include "protocol_reading.h"
#include "results/race_figures.h"
#include "twelve_racers.h"

namespace {

namespace col = results::csv_column;

// Table rows print as their names.
template <typename Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype((void)c.name, os) {
    // The decltype in the return type removes this overload for types without a name member, so
    // those keep their usual printing.
    return os << c.name;
}

// The two-racer race of the protocol's golden file, as a spreadsheet reads it.
const std::string golden_csv =
    "\xEF\xBB\xBF"
    "Гонка,Гонщик,Место,Круг,\"Время круга, с\",\"Время от старта, с\"\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,1,31.25,31.25\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,2,29.87,61.12\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,3,30.41,91.53\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,4,30.02,121.55\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,5,29.95,151.50\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,6,30.11,181.61\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,7,29.99,211.60\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,8,30.20,241.80\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,9,30.05,271.85\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,10,29.93,301.78\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,11,30.30,332.08\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",1,1,12,30.12,362.20\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",2,2,1,35.12,35.12\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",2,2,2,100.25,135.37\r\n"
    "\"Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30\",2,2,3,34.80,170.17\r\n";

// The whole text is compared, so the byte order mark, line ends, quoting and row order are all
// fixed here. The last column is the running sum of the laps: for racer 2, 35.12 + 100.25 =
// 135.37, then 135.37 + 34.80 = 170.17.
TEST(ResultsCsv, TwoRacerExampleByteForByte) {
    EXPECT_EQ(results::results_csv(golden::input()), golden_csv);
}

// One name in the map is enough to add the third column. Racer 2 has no entry and gets an empty
// field there, seen as the two commas after its number.
TEST(ResultsCsv, NamedRacersGetAColumnOfTheirName) {
    results::RacerNames names;
    names[1] = "=Анна, \"А\"";
    const std::string csv = results::results_csv(golden::input(), names);
    EXPECT_TRUE(
        csv.starts_with("\xEF\xBB\xBFГонка,Гонщик,Участник,Место,Круг,\"Время круга, с\",\"Время "
                        "от старта, с\"\r\n"));
    // The name begins with =, so it gets an apostrophe in front, and its comma and quotes put the
    // field in quotes with the inner ones doubled. The match also ties the name to racer 1's first
    // lap.
    EXPECT_NE(csv.find(",1,\"'=Анна, \"\"А\"\"\",1,1,31.25,31.25\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",2,,2,1,35.12,35.12\r\n"), std::string::npos) << csv;
    // Without names the table is as it always was.
    EXPECT_EQ(results::results_csv(golden::input(), results::RacerNames{}), golden_csv);
}

class CsvNastyName : public testing::TestWithParam<const char*> {};

// A name or race text that looks like a format marker reaches its field as it is, beside the
// racer's own numbers.
TEST_P(CsvNastyName, KeptVerbatimBesideTheRightNumbers) {
    const std::string nasty = GetParam();
    results::RacerNames names;
    names[1] = nasty;
    names[2] = nasty + " 2";
    protocol::ProtocolInput in = golden::input();
    in.class_text = nasty;
    const std::string csv = results::results_csv(in, names);
    // The race field is quoted whatever the name is, since the text after it has commas. The
    // name's own field is expected bare, so this test holds only for names without a comma, quote,
    // line break or leading formula sign.
    const std::string race = "\"" + nasty + ", Заезд 1, Группа 2, 05-07-2007 14-30\"";
    EXPECT_NE(csv.find("\r\n" + race + ",1," + nasty + ",1,1,31.25,31.25\r\n"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n" + race + ",2," + nasty + " 2,2,3,34.80,170.17\r\n"),
              std::string::npos)
        << csv;
}

INSTANTIATE_TEST_SUITE_P(Names, CsvNastyName, testing::ValuesIn(test_support::nasty_names),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only ASCII letters, digits and underscores in
                             // these names, so the index is used, not the text.
                             return "name" + std::to_string(info.index);
                         });

struct FieldCase {
    const char* name;
    std::string text, field;
};

class CsvField : public testing::TestWithParam<FieldCase> {};

// A comma, quote or line break puts the field in quotes. A leading =, +, -, @, tab or carriage
// return also brings an apostrophe, which keeps a spreadsheet from taking the cell as a formula.
// The text a=1-2 stays bare because its signs are not in front.
TEST_P(CsvField, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(results::csv_field(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CsvField,
    testing::Values(FieldCase{"plain", "Заезд 1", "Заезд 1"}, FieldCase{"empty", "", ""},
                    FieldCase{"comma", "Эксперт, 6 мин", "\"Эксперт, 6 мин\""},
                    FieldCase{"quote", "a \"b\"", "\"a \"\"b\"\"\""},
                    FieldCase{"line_break", "a\r\nb", "\"a\r\nb\""},
                    FieldCase{"lone_newline", "a\nb", "\"a\nb\""},
                    FieldCase{"formula", "=1+1", "\"'=1+1\""}, FieldCase{"plus", "+7", "\"'+7\""},
                    FieldCase{"minus", "-A1", "\"'-A1\""},
                    FieldCase{"at", "@SUM(A1)", "\"'@SUM(A1)\""},
                    FieldCase{"tab", "\t=1", "\"'\t=1\""},
                    FieldCase{"carriage_return", "\r=1", "\"'\r=1\""},
                    FieldCase{"formula_and_quote", "=\"x\"", "\"'=\"\"x\"\"\""},
                    FieldCase{"sign_inside", "a=1-2", "a=1-2"}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

struct SecondsCase {
    const char* name;
    int64_t ms;
    std::string text;
};

class SecondsText : public testing::TestWithParam<SecondsCase> {};

// Milliseconds are cut to hundredths, not rounded: 987 gives 0.98. The cut goes toward zero, so
// -1'234 gives -1.23 and not -1.24. Times past 99.99 keep their full number, as 100.25 shows.
TEST_P(SecondsText, TruncatesToHundredthsWithoutLimit) {
    EXPECT_EQ(results::seconds_text(GetParam().ms, '.'), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, SecondsText,
                         testing::Values(SecondsCase{"zero", 0, "0.00"},
                                         SecondsCase{"five_ms", 5, "0.00"},
                                         SecondsCase{"under_a_second", 987, "0.98"},
                                         SecondsCase{"truncated", 12'345, "12.34"},
                                         SecondsCase{"last_below_limit", 99'998, "99.99"},
                                         SecondsCase{"limit", 99'999, "99.99"},
                                         SecondsCase{"over_limit", 100'250, "100.25"},
                                         SecondsCase{"a_whole_race", 1'080'009, "1080.00"},
                                         SecondsCase{"negative", -1'234, "-1.23"}),
                         [](const testing::TestParamInfo<SecondsCase>& info) {
                             return std::string(info.param.name);
                         });

// A table reader after RFC 4180, enough for the tests.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // This has to be tested before the single quote, or the first half of a doubled quote
            // would end the field. The extra step of i skips the second half.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // No comma follows the last field, so the line end stores it before the row. A CR or
            // LF alone outside quotes does not get here and stays in the field.
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.empty() && row.empty()) << "the last row ends with CR LF";
    return rows;
}

class TwelveRacers : public testing::Test {
  protected:
    void SetUp() override {
        twelve::fill_race(race_);
        input_ = protocol::protocol_snapshot(race_);
        protocol_ = reading::read_protocol(protocol::protocol_lines(input_));
        const std::string csv = results::results_csv(input_);
        // Checked before the cut: substr(3) throws on a text shorter than three bytes, and any
        // other start would lose real characters.
        ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
        rows_ = parse_csv(csv.substr(3));
        ASSERT_FALSE(rows_.empty());
    }

    engine::RaceData race_;
    protocol::ProtocolInput input_;
    std::map<int, reading::ProtocolRacerText> protocol_;
    std::vector<std::vector<std::string>> rows_;
};

TEST_F(TwelveRacers, EveryRowHasEveryColumn) {
    for (const auto& row : rows_) ASSERT_EQ(row.size(), col::count) << row.at(0);
    EXPECT_EQ(rows_[0], std::vector<std::string>(results::results_csv_columns.begin(),
                                                 results::results_csv_columns.end()));
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        EXPECT_EQ(rows_[i][col::race], "Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30");
    }
}

TEST_F(TwelveRacers, HoldsTheProtocolsPlacesAndLaps) {
    ASSERT_EQ(protocol_.size(), 12u);
    std::map<int, std::vector<std::vector<std::string>>> by_racer;
    // Row 0 is the header. Rows keep the table's order within a racer, so index i below means lap
    // i + 1.
    for (std::size_t i = 1; i < rows_.size(); ++i)
        by_racer[std::stoi(rows_[i][col::racer])].push_back(rows_[i]);
    ASSERT_EQ(by_racer.size(), 12u) << "every racer has rows, the one without laps too";

    for (const auto& [k, said] : protocol_) {
        SCOPED_TRACE("racer " + std::to_string(k));
        const auto& rows = by_racer[k];
        for (const auto& row : rows) EXPECT_EQ(std::stoi(row[col::place]), said.place);
        // A racer without laps still has one row, with the place filled and the lap fields empty.
        if (said.laps == 0) {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][col::lap], "");
            EXPECT_EQ(rows[0][col::lap_time], "");
            EXPECT_EQ(rows[0][col::from_start], "");
            continue;
        }
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(said.laps));
        ASSERT_EQ(said.cells.size(), rows.size());
        // Summed in milliseconds and cut once per crossing. Adding cut laps would drift: two laps
        // of 12'345 ms make 24.69 s, but 12.34 + 12.34 is 24.68.
        int64_t sum_ms = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i][col::lap], std::to_string(i + 1));
            const int64_t lap =
                reading::result_hundredths(QString::fromStdString(rows[i][col::lap_time]));
            // Empty where the protocol prints >99 in place of a time; the lap is then checked
            // against the race plan.
            const auto printed = reading::protocol_hundredths(said.cells[i]);
            if (printed) {
                EXPECT_EQ(lap, *printed) << "lap " << i + 1;
            } else {
                EXPECT_GE(lap, 9'999) << "the protocol's >99 is a number here, lap " << i + 1;
                EXPECT_EQ(lap, twelve::plans()[k - 1].laps[i] / 10);
            }
            sum_ms += twelve::plans()[k - 1].laps[i];
            EXPECT_EQ(reading::result_hundredths(QString::fromStdString(rows[i][col::from_start])),
                      sum_ms / 10)
                << "crossing of lap " << i + 1;
        }
    }
}

TEST_F(TwelveRacers, TiesShareTheirPlaceInTheTable) {
    // The racer's first row is enough, because the test above expects the same place in all rows
    // of a racer. A racer without rows gives an empty string.
    auto place_of = [&](int k) {
        for (const auto& row : rows_) {
            if (row[col::racer] == std::to_string(k)) return row[col::place];
        }
        return std::string();
    };
    EXPECT_EQ(place_of(1), place_of(2));
    EXPECT_EQ(place_of(7), place_of(8));
    EXPECT_NE(place_of(1), place_of(12)) << "a millisecond apart";
    EXPECT_EQ(place_of(4), "1");
}

}  // namespace
