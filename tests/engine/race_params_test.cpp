/*
 * Checks how the choices of a race dialog become race settings. The first part feeds texts to
 * parse_min_lap_ms alone; the rest builds a ParamSelection, converts it with
 * settings_from_selection and compares tokens, display texts, lengths and counts. Good selections
 * go through settings_of, which also demands that no fault is reported, while bad indices call the
 * conversion directly, because there the fault is the expected result. The single-list tests
 * change one index and leave the other fields at their defaults, so those defaults must be valid
 * rows.
 */
#include "engine/race_params.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace {

using engine::parse_min_lap_ms;

struct MinLapCase {
    const char* name;
    std::string text;
    int32_t expected_ms;
};
// gtest finds this by argument-dependent lookup and prints the row's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const MinLapCase& c, std::ostream* out) {
    *out << c.name;
}

class MinLapText : public testing::TestWithParam<MinLapCase> {};

TEST_P(MinLapText, Converts) {
    // The quotes in the message make leading and trailing blanks visible when a row fails.
    EXPECT_EQ(parse_min_lap_ms(GetParam().text), GetParam().expected_ms)
        << '"' << GetParam().text << '"';
}

// A text counts when it is an optional single sign followed by digits to its end; its seconds are
// multiplied by 1000. Other text, the empty one included, gives 5000. Products outside int32_t
// saturate: 2147483 gives 2147483000, which fits, while 2147484 would give 2147484000, past
// 2147483647, and so becomes INT32_MAX. The form is judged on the whole text, so fifty nines and
// an x give 5000 and not INT32_MAX. Length alone does not saturate either: eighty zeros and 12
// give 12000.
INSTANTIATE_TEST_SUITE_P(
    Texts, MinLapText,
    testing::Values(MinLapCase{"seven", "7", 7000}, MinLapCase{"zero", "0", 0},
                    MinLapCase{"negative", "-3", -3000}, MinLapCase{"plus_sign", "+4", 4000},
                    MinLapCase{"minus_zero", "-0", 0}, MinLapCase{"leading_zeros", "007", 7000},
                    MinLapCase{"two_digits", "45", 45000}, MinLapCase{"empty", "", 5000},
                    MinLapCase{"letters", "abc", 5000}, MinLapCase{"digit_then_letter", "5x", 5000},
                    MinLapCase{"fraction", "1.5", 5000}, MinLapCase{"comma_fraction", "1,5", 5000},
                    MinLapCase{"leading_blank", " 5", 5000},
                    MinLapCase{"trailing_blank", "5 ", 5000},
                    MinLapCase{"sign_only_minus", "-", 5000},
                    MinLapCase{"sign_only_plus", "+", 5000}, MinLapCase{"two_signs", "+-5", 5000},
                    MinLapCase{"sign_after_digits", "5-", 5000},
                    MinLapCase{"inner_blank", "1 2", 5000}, MinLapCase{"cyrillic", "пять", 5000},
                    MinLapCase{"last_fitting_positive", "2147483", 2147483000},
                    MinLapCase{"first_saturating_positive", "2147484", INT32_MAX},
                    MinLapCase{"last_fitting_negative", "-2147483", -2147483000},
                    MinLapCase{"first_saturating_negative", "-2147484", INT32_MIN},
                    MinLapCase{"int32_max_seconds", "2147483647", INT32_MAX},
                    MinLapCase{"huge_positive", std::string(400, '9'), INT32_MAX},
                    MinLapCase{"huge_negative", "-" + std::string(400, '9'), INT32_MIN},
                    MinLapCase{"huge_with_zeros", "1" + std::string(60, '0'), INT32_MAX},
                    MinLapCase{"many_leading_zeros", std::string(80, '0') + "12", 12000},
                    MinLapCase{"huge_then_letter", std::string(50, '9') + "x", 5000}),
    [](const testing::TestParamInfo<MinLapCase>& info) { return std::string(info.param.name); });

// The settings of a selection every list of which has its row.
engine::RaceSettings settings_of(const engine::ParamSelection& selection,
                                 const platform::LocalDateTime& accepted_at) {
    const engine::SettingsFromSelection result =
        engine::settings_from_selection(selection, accepted_at);
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a function returning void. After a
    // fault the caller's own comparisons therefore still run, on the settings as they came back.
    EXPECT_TRUE(result.ok());
    return result.settings;
}

// A token as a test name: "Eco-team" becomes "Eco_team".
std::string token_name(const char* token) {
    std::string name(token);
    for (char& c : name) {
        // gtest allows just letters, digits and underscores in a parameter's test name, so a
        // hyphen would be rejected.
        if (c == '-') c = '_';
    }
    return name;
}

struct ClassCase {
    int index;
    const char* item;
    int32_t duration_ms;
    const char* token;
};

class ClassSelection : public testing::TestWithParam<ClassCase> {};

TEST_P(ClassSelection, GivesLengthTokenAndText) {
    engine::ParamSelection selection;
    selection.class_index = GetParam().index;
    const engine::RaceSettings settings = settings_of(selection, {});
    EXPECT_EQ(settings.race_duration_ms, GetParam().duration_ms);
    EXPECT_EQ(settings.class_token, GetParam().token);
    EXPECT_EQ(settings.class_text, GetParam().item);
}

// The length agrees with the minutes in the text: 18 min is 18 * 60 * 1000 = 1080000 ms. Index 4
// is the last row; BadIndex expects 5 to be refused, so a new class changes both tables.
INSTANTIATE_TEST_SUITE_P(AllClasses, ClassSelection,
                         testing::Values(ClassCase{0, "Стандарт, 8 мин", 480000, "Eco-standard"},
                                         ClassCase{1, "Эксперт, 6 мин", 360000, "Eco-expert"},
                                         ClassCase{2, "Моно, 6 мин", 360000, "Eco-mono"},
                                         ClassCase{3, "Гидро, 5 мин", 300000, "Eco-hydro"},
                                         ClassCase{4, "Эко-Тим, 18 мин", 1080000, "Eco-team"}),
                         [](const testing::TestParamInfo<ClassCase>& info) {
                             return token_name(info.param.token);
                         });

struct NamedCase {
    int index;
    const char* item;
    const char* token;
};

// Names the row by its token, which must be unique within a list because gtest refuses two tests
// of the same name.
std::string named_case_name(const testing::TestParamInfo<NamedCase>& info) {
    return token_name(info.param.token);
}

class HeatSelection : public testing::TestWithParam<NamedCase> {};

TEST_P(HeatSelection, GivesTokenAndText) {
    engine::ParamSelection selection;
    selection.heat_index = GetParam().index;
    const engine::RaceSettings settings = settings_of(selection, {});
    EXPECT_EQ(settings.heat_token, GetParam().token);
    EXPECT_EQ(settings.heat_text, GetParam().item);
}

// Heats are numbered from one and indices from zero, so heat n sits at index n - 1.
INSTANTIATE_TEST_SUITE_P(
    AllHeats, HeatSelection,
    testing::Values(NamedCase{0, "Заезд 1", "Race1"}, NamedCase{1, "Заезд 2", "Race2"},
                    NamedCase{2, "Заезд 3", "Race3"}, NamedCase{3, "Заезд 4", "Race4"},
                    NamedCase{4, "Заезд 5", "Race5"}, NamedCase{5, "Заезд 6", "Race6"},
                    NamedCase{6, "Заезд 7", "Race7"}, NamedCase{7, "Заезд 8", "Race8"}),
    named_case_name);

class GroupSelection : public testing::TestWithParam<NamedCase> {};

TEST_P(GroupSelection, GivesTokenAndText) {
    engine::ParamSelection selection;
    selection.group_index = GetParam().index;
    const engine::RaceSettings settings = settings_of(selection, {});
    EXPECT_EQ(settings.group_token, GetParam().token);
    EXPECT_EQ(settings.group_text, GetParam().item);
}

// Row 0 is the final, which shifts the rest so that group n sits at index n, unlike the heats.
INSTANTIATE_TEST_SUITE_P(
    AllGroups, GroupSelection,
    testing::Values(NamedCase{0, "Финал", "Final"}, NamedCase{1, "Группа 1", "Group1"},
                    NamedCase{2, "Группа 2", "Group2"}, NamedCase{3, "Группа 3", "Group3"},
                    NamedCase{4, "Группа 4", "Group4"}, NamedCase{5, "Группа 5", "Group5"},
                    NamedCase{6, "Группа 6", "Group6"}, NamedCase{7, "Группа 7", "Group7"},
                    NamedCase{8, "Группа 8", "Group8"}),
    named_case_name);

// The list runs downwards: index 0 gives 12 racers and index 11 gives 1. The formula holds for a
// list of exactly twelve rows.
TEST(CountSelection, IndexGivesTwelveDownToOne) {
    for (int index = 0; index < engine::count_items; ++index) {
        engine::ParamSelection selection;
        selection.count_index = index;
        EXPECT_EQ(settings_of(selection, {}).racer_count, 12 - index) << "index " << index;
    }
}

TEST(Selection, UnchangedDialogGivesTheFirstRowOfEveryTable) {
    // Six different numbers, so two swapped fields of the time cannot pass unnoticed.
    const platform::LocalDateTime accepted{2007, 5, 1, 14, 30, 59};
    const engine::RaceSettings settings = settings_of(engine::ParamSelection{}, accepted);
    EXPECT_EQ(settings.group_token, "Final");
    EXPECT_EQ(settings.race_duration_ms, 480000);
    EXPECT_EQ(settings.class_token, "Eco-standard");
    EXPECT_EQ(settings.racer_count, 12);
    EXPECT_EQ(settings.heat_token, "Race1");
    EXPECT_EQ(settings.min_lap_ms, 5000);
    EXPECT_EQ(settings.event_datetime.year, 2007);
    EXPECT_EQ(settings.event_datetime.month, 5);
    EXPECT_EQ(settings.event_datetime.day, 1);
    EXPECT_EQ(settings.event_datetime.hour, 14);
    EXPECT_EQ(settings.event_datetime.minute, 30);
    EXPECT_EQ(settings.event_datetime.second, 59);
}

TEST(Selection, CombinesIndependentLists) {
    engine::ParamSelection selection;
    // Each index picks a row other than the default one, so a list that is ignored shows up at
    // once.
    selection.group_index = 3;
    selection.class_index = 1;
    selection.count_index = 11;
    selection.heat_index = 7;
    // A negative minimum passes through as it is: -12 becomes -12000, with no clamping to zero.
    selection.min_lap_text = "-12";
    const engine::RaceSettings settings = settings_of(selection, {});
    EXPECT_EQ(settings.group_text, "Группа 3");
    EXPECT_EQ(settings.class_text, "Эксперт, 6 мин");
    EXPECT_EQ(settings.racer_count, 1);
    EXPECT_EQ(settings.heat_text, "Заезд 8");
    EXPECT_EQ(settings.min_lap_ms, -12000);
}

struct BadIndexCase {
    const char* name;
    engine::ParamSelection selection;
    engine::SelectionFault fault;
};
void PrintTo(const BadIndexCase& c, std::ostream* out) {
    *out << c.name;
}

engine::ParamSelection with(int group, int race_class, int count, int heat) {
    engine::ParamSelection selection;
    selection.group_index = group;
    selection.class_index = race_class;
    selection.count_index = count;
    selection.heat_index = heat;
    return selection;
}

class BadIndex : public testing::TestWithParam<BadIndexCase> {};

TEST_P(BadIndex, IsAFaultRatherThanAReadPastTheTableOrAnException) {
    // Declared outside the macro, whose statement runs in a block of its own, so the checks below
    // can still read it.
    engine::SettingsFromSelection result;
    EXPECT_NO_THROW(result = engine::settings_from_selection(GetParam().selection, {}));
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.fault, GetParam().fault);
}

TEST(BadIndexes, NameTheFirstListWithoutARow) {
    // With several bad indices the earliest list is the one named: group wins over the other
    // three, and below class 7 wins over heat 99.
    EXPECT_EQ(engine::settings_from_selection(with(-1, -1, -1, -1), {}).fault,
              engine::SelectionFault::group);
    EXPECT_EQ(engine::settings_from_selection(with(0, 7, 0, 99), {}).fault,
              engine::SelectionFault::race_class);
    EXPECT_EQ(engine::settings_from_selection(with(0, 0, 0, 0), {}).fault,
              engine::SelectionFault::none);
}

// Both edges of each list are tried: -1, and the first index past the last row, which is 9 for
// groups, 5 for classes, 12 for counts and 8 for heats. The other three indices stay at 0, so the
// fault can have one cause.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, BadIndex,
    testing::Values(
        BadIndexCase{"group_none", with(-1, 0, 0, 0), engine::SelectionFault::group},
        BadIndexCase{"group_past_end", with(9, 0, 0, 0), engine::SelectionFault::group},
        BadIndexCase{"class_none", with(0, -1, 0, 0), engine::SelectionFault::race_class},
        BadIndexCase{"class_past_end", with(0, 5, 0, 0), engine::SelectionFault::race_class},
        BadIndexCase{"count_none", with(0, 0, -1, 0), engine::SelectionFault::count},
        BadIndexCase{"count_past_end", with(0, 0, 12, 0), engine::SelectionFault::count},
        BadIndexCase{"heat_none", with(0, 0, 0, -1), engine::SelectionFault::heat},
        BadIndexCase{"heat_past_end", with(0, 0, 0, 8), engine::SelectionFault::heat}),
    [](const testing::TestParamInfo<BadIndexCase>& info) { return std::string(info.param.name); });

}  // namespace
