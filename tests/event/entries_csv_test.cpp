/*
 * Checks that an entry list survives the trip through CSV text in both directions. Two
 * parameterised suites feed raw bytes to parse_entries_csv: one expects an exact list of entries,
 * the other expects a refusal whose message begins with a given text. The remaining tests run
 * entries_csv and parse the result again, so writer and reader are held to the same format. The
 * sample rows are shared string constants, and their order of joining decides which line number a
 * fault must name.
 */
#include "event/entries_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace event {
namespace {

// The UTF-8 byte order mark, kept apart so that a case can put it in front zero, one or several
// times.
const std::string bom = "\xEF\xBB\xBF";

// One accepted file. The bytes go to the parser as they stand, so separators, line ends and marks
// in them are part of the case.
struct GoodFile {
    std::string name;
    std::string bytes;
    std::vector<Entry> entries;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoodFile. Without it a failure would print the parameter as a raw dump instead of its name.
void PrintTo(const GoodFile& c, std::ostream* os) {
    *os << c.name;
}

class GoodFileTest : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodFileTest, Imports) {
    const EntriesImport read = parse_entries_csv(GetParam().bytes);
    // An assertion that stops here: after a refusal, the fault text says more than a comparison of
    // lists would.
    ASSERT_TRUE(read.ok()) << read.fault;
    EXPECT_EQ(read.entries, GetParam().entries);
}

// Expected entries hold the stored form, not the file's spelling: «Группа 1» becomes Group1,
// eco-hydro becomes Eco-hydro, " 1 " becomes 1 and " 1a " becomes 1A. Columns are matched by
// header name, so they may come in another order, an unknown one is skipped, and a missing club,
// start number or transponder gives an empty string. The case name becomes part of the test name,
// so it must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, GoodFileTest,
    ::testing::Values(
        GoodFile{"CommaWithBom",
                 bom + "Класс,Группа,Номер,Участник,Клуб,Стартовый номер\r\n"
                       "\"Эксперт, 6 мин\",Группа 1,3,Иван Петров,Клуб А,17\r\n",
                 {{"Eco-expert", "Group1", 3, "Иван Петров", "Клуб А", "17"}}},
        GoodFile{"SemicolonShortNamesAnyOrder",
                 "Участник;Номер;Группа;Класс\n"
                 "Анна;12;Финал;Моно\n"
                 "\n"
                 "Пётр; 1 ;Group2;eco-hydro\n",
                 {{"Eco-mono", "Final", 12, "Анна", "", ""},
                  {"Eco-hydro", "Group2", 1, "Пётр", "", ""}}},
        GoodFile{"QuotedLineBreakAndExtraColumn",
                 "Класс,Группа,Номер,Участник,Примечание\n"
                 "Eco-standard,Группа 8,5,\"Двойная \"\"фамилия\"\"\nвторая строка\",x\n",
                 {{"Eco-standard", "Group8", 5, "Двойная \"фамилия\"\nвторая строка", "", ""}}},
        GoodFile{"HeaderOnly", "Класс,Группа,Номер,Участник\n", {}},
        // Saved again by a program that put its own mark before the one already there.
        GoodFile{"DoubledBom",
                 bom + bom + "Класс;Группа;Номер;Участник\r\nЭксперт;Группа 1;2;Ира\r\n",
                 {{"Eco-expert", "Group1", 2, "Ира", "", ""}}},
        // A file written before the transponders, or by hand without them, reads as it did.
        GoodFile{"TransponderColumnAnyCase",
                 "Транспондер;Класс;Группа;Номер;Участник\n"
                 " 1a ;Эксперт;Группа 1;1;Анна\n"
                 ";Эксперт;Группа 1;2;Борис\n"
                 "00ff;Эксперт;Группа 2;1;Вера\n",
                 {{"Eco-expert", "Group1", 1, "Анна", "", "", "1A"},
                  {"Eco-expert", "Group1", 2, "Борис", "", "", ""},
                  {"Eco-expert", "Group2", 1, "Вера", "", "", "00FF"}}},
        GoodFile{"ThreeBoms",
                 bom + bom + bom + "Класс,Группа,Номер,Участник\nМоно,Финал,1,Ян\n",
                 {{"Eco-mono", "Final", 1, "Ян", "", ""}}}),
    [](const auto& info) { return info.param.name; });

struct BadFile {
    std::string name;
    std::string bytes;
    std::string fault;  // the start of the message
};

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, RefusedNamingTheLine) {
    const EntriesImport read = parse_entries_csv(GetParam().bytes);
    EXPECT_FALSE(read.ok());
    // A refusal is total: even when good_row was read before the faulty line, no entry may come
    // back.
    EXPECT_TRUE(read.entries.empty());
    // Only the beginning is compared, so the tail of a message can change freely. A message
    // shorter than the expected text still fails, since substr stops at its end.
    EXPECT_EQ(read.fault.substr(0, GetParam().fault.size()), GetParam().fault) << read.fault;
}

const std::string header = "Класс,Группа,Номер,Участник\n";
const std::string good_row = "Эксперт,Группа 1,1,Иван\n";
const std::string header_t = "Класс,Группа,Номер,Участник,Транспондер\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFile{"MissingColumn", "Класс,Группа,Участник\nЭксперт,Группа 1,Иван\n",
                "Строка 1: нет столбца «Номер»"},
        BadFile{"TwiceTheColumn", "Класс,Группа,Номер,Участник,Номер\n", "Строка 1: столбец"},
        BadFile{"UnknownClass", header + good_row + "Супер,Группа 1,2,Пётр\n",
                "Строка 3: неизвестный класс «Супер»"},
        BadFile{"UnknownGroup", header + good_row + "Эксперт,Группа 9,2,Пётр\n",
                "Строка 3: неизвестная группа «Группа 9»"},
        BadFile{"NumberZero", header + "Эксперт,Группа 1,0,Иван\n", "Строка 2: номер «0» вне 1-12"},
        BadFile{"NumberThirteen", header + good_row + "Эксперт,Группа 1,13,Пётр\n",
                "Строка 3: номер «13» вне 1-12"},
        BadFile{"NumberNotANumber", header + "Эксперт,Группа 1,3a,Иван\n", "Строка 2: номер «3a»"},
        BadFile{"TwoOnOneNumber",
                header + good_row + "Моно,Группа 1,1,Пётр\n" + "Эксперт,Группа 1,1,Олег\n",
                "Строка 4: номер 1 в этой группе уже занят"},
        BadFile{"EmptyName", header + good_row + "Эксперт,Группа 1,2,  \n",
                "Строка 3: пустое имя участника"},
        BadFile{"TransponderNotHex", header_t + "Эксперт,Группа 1,1,Иван,1G\n",
                "Строка 2: транспондер «1G» — не шестнадцатеричный"},
        BadFile{"TransponderTooLong", header_t + "Эксперт,Группа 1,1,Иван,123456789\n",
                "Строка 2: транспондер «123456789» длиннее 8 цифр"},
        // A blank line between: the file's lines are named, not the list's rows.
        BadFile{"OneTransponderTwiceInAGroup",
                header_t + "Эксперт,Группа 1,1,Иван,1a\n\nЭксперт,Группа 2,1,Ян,1A\n" +
                    "Эксперт,Группа 1,2,Пётр,1A\n",
                "Строка 5: транспондер 1A уже у участника строки 2 в этой группе"},
        BadFile{"Windows1251", header + good_row + "Эксперт,Группа 1,2,\xCF\xE5\xF2\xF0\n",
                "Строка 3: текст не в кодировке UTF-8"},
        BadFile{"UnclosedQuote", header + "Эксперт,Группа 1,2,\"Иван\n",
                "Строка 2: кавычка не закрыта"},
        BadFile{"Empty", "", "Строка 1: файл пуст"},
        BadFile{"TenMegabytesOfJunk", std::string(10 << 20, '\x01'), "Файл больше 2 МБ"}),
    [](const auto& info) { return info.param.name; });

TEST(EntriesExport, ReadsBackAsItWas) {
    // Values picked to strain the round trip: leading formula characters, quotes, a line break
    // with a comma, a long name and an eight-digit transponder, the longest allowed. "'=уже"
    // already starts with an apostrophe, which must come back and not be taken for something the
    // export added.
    const std::vector<Entry> entries = {
        {"Eco-expert", "Group1", 1, "=SUM(A1:A9)", "+7 (999)", "-3", "1A"},
        {"Eco-expert", "Final", 12, "@home", "<b>Клуб</b> & \"друзья\"", ""},
        {"Eco-team", "Group8", 7, "Строка\nвторая, с запятой", "", "'=уже"},
        {"Eco-mono", "Group2", 4, std::string(10000, 'x'), "", "", "FFFFFFFF"},
    };
    const std::string csv = entries_csv(entries);
    // Fixes the start of the export: one mark, comma separators, the column order and a CRLF line
    // end.
    EXPECT_TRUE(
        csv.starts_with(bom + "Класс,Группа,Номер,Участник,Клуб,Стартовый номер,Транспондер\r\n"));
    // No field a spreadsheet reads as a formula.
    for (const char* formula : {",=", ",+", ",-", ",@", "\n=", "\n+"}) {
        // Each pattern is a separator or line break followed directly by a formula character. The
        // values above would produce such pairs if written out bare.
        EXPECT_EQ(csv.find(formula), std::string::npos) << formula;
    }
    const EntriesImport read = parse_entries_csv(csv);
    ASSERT_TRUE(read.ok()) << read.fault;
    // Whatever the export does to defuse formulas, the import has to undo exactly, or names would
    // change with each save.
    EXPECT_EQ(read.entries, entries);
}

// A table exported before the transponders, as that version wrote it: the same list, none
// carrying one; written again, it gains the column and reads back the same.
TEST(EntriesExport, AnExportWithoutTheColumnReadsAsBefore) {
    const std::string old = bom +
                            "Класс,Группа,Номер,Участник,Клуб,Стартовый номер\r\n"
                            "\"Эксперт, 6 мин\",Группа 1,1,Анна,Клуб,7\r\n"
                            "\"Моно, 6 мин\",Финал,12,Ян,,\r\n";
    const EntriesImport read = parse_entries_csv(old);
    ASSERT_TRUE(read.ok()) << read.fault;
    // The seventh field is left out of these initialisers, so both entries expect an empty
    // transponder.
    const std::vector<Entry> expected = {{"Eco-expert", "Group1", 1, "Анна", "Клуб", "7"},
                                         {"Eco-mono", "Final", 12, "Ян", "", ""}};
    EXPECT_EQ(read.entries, expected);
    const std::string again = entries_csv(read.entries);
    // The comma after 7 is the new column: an empty transponder still gets its field, so the row
    // matches the header's seven columns.
    EXPECT_NE(again.find("Анна,Клуб,7,\r\n"), std::string::npos) << again;
    // No separate check for a fault is needed, because a refused file gives an empty list, which
    // differs from the two entries expected.
    EXPECT_EQ(parse_entries_csv(again).entries, expected);
}

}  // namespace
}  // namespace event
