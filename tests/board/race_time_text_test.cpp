// Times typed into and shown by the lap sheet, and the correction messages.
#include "board/race_time_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace board {
namespace {

// Checks the three-way trade between typed times, milliseconds after the start and the text shown
// for them. A typed string goes through parse_race_time, which gives either a value or an error
// text, and the two tables hold inputs that must be taken and inputs that must be refused. The
// display tests go the other way, from milliseconds to text, and one of them feeds the shown text
// back into the parser. The last test gives parse_race_times several times in one string, where
// one bad piece voids the whole list.
struct GoodTime {
    const char* name;
    const char* typed;
    int32_t ms;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoodTime; without it a failure would list the raw bytes of the struct.
void PrintTo(const GoodTime& c, std::ostream* os) {
    *os << c.name;
}

class TypedTimeRead : public ::testing::TestWithParam<GoodTime> {};

TEST_P(TypedTimeRead, GivesTheRaceTime) {
    const TypedTime t = parse_race_time(QString::fromUtf8(GetParam().typed));
    // The fatal check has to come first, because the next line dereferences the optional.
    ASSERT_TRUE(t.after_start_ms.has_value()) << t.error.toStdString();
    EXPECT_EQ(*t.after_start_ms, GetParam().ms);
    EXPECT_TRUE(t.error.isEmpty());
}

// Minutes count 60'000 ms each, so 12:34,56 is 720'000 + 34'000 + 560 = 754'560. A lone digit
// after the comma is tenths: ",5" adds 500 ms, not 50.
INSTANTIATE_TEST_SUITE_P(Cases, TypedTimeRead,
                         ::testing::Values(GoodTime{"minutes_seconds", "12:34", 754'000},
                                           GoodTime{"with_hundredths", "12:34,56", 754'560},
                                           GoodTime{"one_digit_of_tenths", "0:05,5", 5'500},
                                           GoodTime{"point_for_comma", "01:02.03", 62'030},
                                           GoodTime{"spaces_around", "  03:10,00 ", 190'000},
                                           GoodTime{"past_99_minutes", "100:00", 6'000'000},
                                           GoodTime{"zero", "00:00", 0}),
                         [](const ::testing::TestParamInfo<GoodTime>& info) {
                             // The name becomes part of the test's own name, so it may hold only
                             // letters, digits and underscores and must be unique within the
                             // table.
                             return std::string(info.param.name);
                         });

struct BadTime {
    const char* name;
    const char* typed;
    const char* says;  // a part of the message
};

void PrintTo(const BadTime& c, std::ostream* os) {
    *os << c.name;
}

class TypedTimeRefused : public ::testing::TestWithParam<BadTime> {};

TEST_P(TypedTimeRefused, SaysWhy) {
    const TypedTime t = parse_race_time(QString::fromUtf8(GetParam().typed));
    EXPECT_FALSE(t.after_start_ms.has_value());
    // Only a fragment is compared, so the rest of the wording can change without touching the
    // table.
    EXPECT_TRUE(t.error.contains(QString::fromUtf8(GetParam().says))) << t.error.toStdString();
}

// The messages tell shape from range: "1:5" lacks a second digit and is not understood, while
// "00:60" is well formed but over 59. Three fraction digits get a message of their own, since
// hundredths are the finest step accepted.
INSTANTIATE_TEST_SUITE_P(Cases, TypedTimeRefused,
                         ::testing::Values(BadTime{"empty", "", "Введите время"},
                                           BadTime{"blank", "   ", "Введите время"},
                                           BadTime{"letters", "ab:cd", "не понято"},
                                           BadTime{"letter_in_seconds", "12:3a", "не понято"},
                                           BadTime{"seconds_only", "75", "не понято"},
                                           BadTime{"one_digit_seconds", "1:5", "не понято"},
                                           BadTime{"four_digit_minutes", "1000:00", "не понято"},
                                           BadTime{"negative", "-00:05", "отрицательным"},
                                           BadTime{"ninety_nine_both", "99:99", "не больше 59"},
                                           BadTime{"sixty_seconds", "00:60", "не больше 59"},
                                           BadTime{"thousandths", "01:02,345", "до сотых"},
                                           BadTime{"empty_fraction", "01:02,", "не понято"}),
                         [](const ::testing::TestParamInfo<BadTime>& info) {
                             return std::string(info.param.name);
                         });

TEST(RaceTimeText, MinutesSecondsAndHundredthsCut) {
    EXPECT_EQ(race_time_text(0), QStringLiteral("00:00,00"));
    // The last 9 ms are cut, not rounded: 754'569 shows as 12:34,56, where rounding would give
    // 12:34,57.
    EXPECT_EQ(race_time_text(754'569), QStringLiteral("12:34,56"));
    // Rounding here would carry into the next minute; cutting keeps the text at 59,99.
    EXPECT_EQ(race_time_text(59'999), QStringLiteral("00:59,99"));
    EXPECT_EQ(race_time_text(6'000'000), QStringLiteral("100:00,00"));
    // What the sheet shows reads back as the same hundredth.
    EXPECT_EQ(parse_race_time(race_time_text(754'569)).after_start_ms, 754'560);
}

// Zeros at the end of the fraction are dropped, and the comma with them when nothing is left, so
// 5'000 gives "5". Unlike race_time_text, thousandths are kept: 12'345 gives "12,345".
TEST(SecondsText, OnlyTheDigitsThatMatter) {
    EXPECT_EQ(seconds_text(370), QStringLiteral("0,37 с"));
    EXPECT_EQ(seconds_text(5'000), QStringLiteral("5 с"));
    EXPECT_EQ(seconds_text(5'500), QStringLiteral("5,5 с"));
    EXPECT_EQ(seconds_text(12'345), QStringLiteral("12,345 с"));
}

TEST(RaceTimes, SeveralApartBySemicolonsOrSpacesOrTheFirstError) {
    struct Case {
        const char* typed;
        std::vector<int32_t> want;
        const char* error_part;  // in the error, when nothing is taken
    };
    // Empty pieces between separators are skipped, as ";;" shows, and a point works like a comma.
    // In "00:10; 00:61" the first time is good, yet the expected list is empty: one error discards
    // the times already read.
    const Case cases[] = {
        {"03:20,00; 03:55,1", {200'000, 235'100}, ""},
        {" 00:10  00:12.5;;00:14 ", {10'000, 12'500, 14'000}, ""},
        {"00:10", {10'000}, ""},
        {"00:10; 00:61", {}, "59"},
        {"00:10; x", {}, "«x»"},
        {" ; ", {}, "Введите"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const TypedTimes got = parse_race_times(QString::fromUtf8(c.typed));
        EXPECT_EQ(got.after_start_ms, c.want);
        // Times and an error exclude each other: the error is empty exactly in the rows that
        // expect times.
        EXPECT_EQ(got.error.isEmpty(), c.want.size() > 0);
        EXPECT_TRUE(got.error.contains(QString::fromUtf8(c.error_part))) << got.error.toStdString();
    }
}

}  // namespace
}  // namespace board
