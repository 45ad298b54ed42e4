/*
 * Checks which transponder texts an entry may carry, first for one entry alone and then across the
 * entries of a list. Both tables compare the whole fault text, where an empty one means accepted,
 * and take nearly all their entries from one helper. The closing test covers the two conversions
 * beside them: typed text to the form the list keeps, and that form to a number.
 */
#include "event/entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace event {
namespace {

// Class and name are fixed, so calls that leave the group out give entries of one class and group,
// which is where a shared transponder is refused.
Entry carrying(std::string transponder, int32_t number = 1, std::string group = "Group1") {
    return {"Eco-expert", std::move(group), number, "Анна", "", "", std::move(transponder)};
}

struct TransponderCase {
    std::string name;
    std::string transponder;
    std::string fault;  // empty when the entry stands
};
// GoogleTest finds this by the argument's namespace, so it must stay in the namespace of the type;
// without it a failing case is printed as raw bytes.
void PrintTo(const TransponderCase& c, std::ostream* os) {
    *os << c.name;
}

class EntryTransponder : public ::testing::TestWithParam<TransponderCase> {};

TEST_P(EntryTransponder, StandsOnlyAsTheDecoderWritesIt) {
    EXPECT_EQ(entry_fault(carrying(GetParam().transponder)), GetParam().fault);
}

// FFFFFFFF is the longest text accepted. 123456789 holds nothing but hex digits, so its length
// alone refuses it. The names given by the lambda become part of the test names and must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryTransponder,
    ::testing::Values(
        TransponderCase{"None", "", ""}, TransponderCase{"OneDigit", "7", ""},
        TransponderCase{"Letters", "1A", ""}, TransponderCase{"EightDigits", "FFFFFFFF", ""},
        TransponderCase{"NineDigits", "123456789", "транспондер «123456789» длиннее 8 цифр"},
        TransponderCase{"NotHex", "1G",
                        "транспондер «1G» — не шестнадцатеричный номер (цифры 0-9 и буквы A-F)"},
        // The import and the window upper-case what they read; the list keeps one text for one.
        TransponderCase{"LowerCase", "1a",
                        "транспондер «1a» — не шестнадцатеричный номер (цифры 0-9 и буквы A-F)"},
        TransponderCase{"Space", "1 A",
                        "транспондер «1 A» — не шестнадцатеричный номер (цифры 0-9 и буквы A-F)"},
        TransponderCase{"Sign", "-1",
                        "транспондер «-1» — не шестнадцатеричный номер (цифры 0-9 и буквы A-F)"},
        TransponderCase{"HexPrefix", "0x1A",
                        "транспондер «0x1A» — не шестнадцатеричный номер (цифры 0-9 и буквы A-F)"}),
    [](const auto& info) { return info.param.name; });

struct ListCase {
    std::string name;
    std::vector<Entry> entries;
    std::string fault;
};
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class EntriesTransponders : public ::testing::TestWithParam<ListCase> {};

TEST_P(EntriesTransponders, OneCompetitorOfAGroupPerTransponder) {
    EXPECT_EQ(entries_fault(GetParam().entries), GetParam().fault);
}

// A transponder is taken when class, group and number all agree. 001A and 1A are both 26, so row 3
// is refused and row 2 named as the holder; rows count from 1 and include those without a
// transponder.
INSTANTIATE_TEST_SUITE_P(
    Table, EntriesTransponders,
    ::testing::Values(
        ListCase{"Different", {carrying("1A", 1), carrying("1B", 2)}, ""},
        ListCase{"SeveralWithout", {carrying("", 1), carrying("", 2), carrying("", 3)}, ""},
        // Groups race apart: one boat's transponder may go round in each.
        ListCase{"SameInTwoGroups", {carrying("1A", 1, "Group1"), carrying("1A", 1, "Group2")}, ""},
        ListCase{"SameInTwoClasses",
                 {carrying("1A", 1), {"Eco-mono", "Group1", 1, "Борис", "", "", "1A"}},
                 ""},
        ListCase{"SameInAGroup",
                 {carrying("1A", 1), carrying("2B", 2), carrying("1A", 3)},
                 "Строка 3: транспондер 1A уже у участника строки 1 в этой группе"},
        ListCase{"LeadingZeroIsTheSameTransponder",
                 {carrying("", 1), carrying("001A", 2), carrying("1A", 3)},
                 "Строка 3: транспондер 1A уже у участника строки 2 в этой группе"},
        ListCase{"RowOfTheBadOneNamed",
                 {carrying("1A", 1), carrying("xyz", 2)},
                 "Строка 2: транспондер «xyz» — не шестнадцатеричный номер (цифры 0-9 и буквы "
                 "A-F)"}),
    [](const auto& info) { return info.param.name; });

TEST(TransponderOfText, TrimmedAndUpperCasedWhenHex) {
    EXPECT_EQ(transponder_of_text(" 1a\t"), "1A");
    EXPECT_EQ(transponder_of_text("abcdef09"), "ABCDEF09");
    EXPECT_EQ(transponder_of_text("   "), "");
    // Left as typed for the fault to name it.
    EXPECT_EQ(transponder_of_text("1g"), "1g");
    EXPECT_EQ(transponder_number("001A"), 0x1Au);
    // Eight digits fill all 32 bits of the number.
    EXPECT_EQ(transponder_number("FFFFFFFF"), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace event
