/*
 * Builds a day of races in memory and checks the sheets made of it: CSV text, HTML page and xlsx
 * workbook. The races and the day book go through day_sheet, and its result goes to the writers,
 * whose output is read back by a CSV reader, an XML parser or the unzip program and compared cell
 * by cell or searched for texts. Penalties and left-out races point to a race by its journal name,
 * so the names in the books must match those that race() puts together. Tests that write files
 * work in a folder of their own under the test temp directory.
 */
#include "event/sheet_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "../results/xml_tree.h"
#include "../support/nasty_names.h"
#include "event/csv_text.h"
#include "event/sheet_columns.h"
#include "event/sheet_csv.h"
#include "event/sheet_page.h"
#include "event/sheet_texts.h"
#include "race_journals.h"

namespace event {
namespace {

const Day may17{2026, 5, 17};
// One name with a formula's first character, markup, quotes, a comma and a line break, so a single
// row tries the quoting and escaping of each format.
const std::string nasty = "=HYPERLINK(\"x\")<script>alert(1)</script>, \"q\"\nвторая";
const std::string long_name(10000, 'w');

// Boats are numbered from 1 by their place in the list, and the journal is named group plus heat,
// as in Group1Race3.journal.
ConfirmedRace race(const std::string& group, const std::string& heat, int64_t wall,
                   std::vector<testing::Boat> boats) {
    ConfirmedRace r;
    r.settings =
        testing::race_settings("Eco-expert", group, heat, static_cast<int32_t>(boats.size()));
    r.journal_name = group + heat + ".journal";
    r.armed_wall_ms = wall;
    for (std::size_t b = 0; b < boats.size(); ++b) {
        r.boats[b + 1] = {boats[b].laps, boats[b].finish_ms};
    }
    return r;
}

// Heat 2 of the group is left out, so heat numbers and column positions differ: heat 3 is the
// second heat shown.
std::vector<ConfirmedRace> sample_races() {
    return {
        race("Group1", "Race1", 1, {{10, 1234}, {11, 0}, {4, 0}}),
        race("Group1", "Race3", 2, {{12, 999}, {9, 50}, {5, 0}}),
        race("Final", "Race1", 3, {{7, 10}}),
    };
}

// Boat 3 of the group has no entry, which makes its row fall back to a name built from number and
// group. The penalty takes one lap from boat 1 in heat 3.
DayBook sample_book() {
    DayBook book;
    book.entries = {{"Eco-expert", "Group1", 1, nasty, "+клуб", ""},
                    {"Eco-expert", "Group1", 2, long_name, "-", ""},
                    {"Eco-expert", "Final", 1, "@финалист", "", ""}};
    book.penalties = {{1, "Group1Race3.journal", 1, "<b>буй</b>"}};
    return book;
}

DaySheet sample_day() {
    return day_sheet(may17, sample_races(), {}, sample_book());
}

// Binary mode keeps the bytes as they are on disk for an exact comparison. A file that cannot be
// opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SheetCsv, RowsAreTheRankingUnderTheSheetsColumns) {
    const DaySheet sheet = sample_day();
    const std::string csv = ranking_csv(sheet.classes.at(0).qualifying);
    ASSERT_TRUE(csv.starts_with(utf8_bom));
    const CsvRead table = read_csv(std::string_view(csv).substr(utf8_bom.size()), ',');
    ASSERT_TRUE(table.fault.empty()) << table.fault;
    // The headings and three boats; the final has a ranking of its own.
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].fields, sheet_columns({1, 3}));
    // Place, name, club, group and number come first, so index 5 is the first heat's laps.
    EXPECT_EQ(table.rows[0].fields[5], "Заезд 1, круги");
    // Best two of heats 1 and 3, boat 1 losing a lap in heat 3: 10 + 11 = 21, 1.23 + 0.99 s.
    const std::vector<std::vector<std::string>> expected = {
        {"1", nasty, "+клуб", "Группа 1", "1", "10", "1.23", "12", "0.99", "1", "21", "2.22"},
        {"2", "(long)", "-", "Группа 1", "2", "11", "0.00", "9", "0.05", "0", "20", "0.05"},
        {"3", "Гонщик 3, Группа 1", "", "Группа 1", "3", "4", "0.00", "5", "0.00", "0", "9",
         "0.00"},
    };
    // Seconds are cut to hundredths before they are added: 1234 ms gives 1.23 and 999 ms gives
    // 0.99, in all 2.22, where the sum of 2233 ms would have given 2.23. The lap cell keeps the 12
    // laps driven, and the penalty shows in its own column and in the total.
    for (std::size_t r = 0; r < expected.size(); ++r) {
        std::vector<std::string> fields;
        for (const std::string& f : table.rows[r + 1].fields) {
            fields.push_back(f == long_name ? "(long)" : csv_untext(f));
        }
        EXPECT_EQ(fields, expected[r]) << "row " << r + 1;
    }
}

TEST(SheetCsv, NoFieldAFormula) {
    const std::string csv = ranking_csv(sample_day().classes.at(0).qualifying);
    const CsvRead table = read_csv(std::string_view(csv).substr(utf8_bom.size()), ',');
    // Fields are looked at as written, without csv_untext, since a spreadsheet goes by the first
    // character it reads.
    for (const CsvRow& row : table.rows) {
        for (const std::string& f : row.fields) {
            ASSERT_FALSE(f.empty() == false && std::string("=+-@").find(f[0]) != std::string::npos)
                << f;
        }
    }
}

TEST(SheetPage, WellFormedWithTheTextsAsText) {
    const DaySheet sheet = sample_day();
    const std::string page = class_page(sheet, sheet.classes.at(0));
    QString error;
    const std::unique_ptr<xml::Node> root = xml::parse(QByteArray::fromStdString(page), &error);
    ASSERT_TRUE(root) << error.toStdString();
    // Unescaped, the name and the penalty's reason would turn into elements here. This also means
    // the page cannot use script or b elements of its own while these checks stand.
    EXPECT_TRUE(root->all("script").empty());
    EXPECT_TRUE(root->all("b").empty());
    const std::vector<const xml::Node*> tables = root->all("table");
    ASSERT_EQ(tables.size(), 2u);  // the final above the groups
    // A row of headings and the one finalist; the groups' table has its headings and three boats.
    EXPECT_EQ(tables[0]->all("tr").size(), 2u);
    const std::vector<const xml::Node*> rows = tables[1]->all("tr");
    ASSERT_EQ(rows.size(), 4u);
    // The competitor's name, line break and all, in its cell.
    const QString name = rows[1]->all("td").at(1)->text;
    // Compared up to the line break only, so the test does not fix how the page carries the break
    // itself.
    EXPECT_TRUE(name.startsWith(QString::fromStdString(nasty.substr(0, nasty.find('\n')))))
        << name.toStdString();
    // Two counted heats a row, laps and seconds each marked.
    int counted = 0;
    tables[1]->each([&](const xml::Node& n) {
        if (n.name == "td" && n.attribute("class").contains("counted")) ++counted;
    });
    // Only two heats were run, so both count for each of the three boats, giving 12 marked cells.
    EXPECT_EQ(counted, 3 * 2 * 2);
    // Searched in the raw page, because parsing would turn the escapes back into plain characters.
    EXPECT_NE(page.find("минус круг — &lt;b&gt;буй&lt;/b&gt;"), std::string::npos);
}

// Names, clubs and reasons that look like format markers come out as they are, beside their
// boat's own numbers.
TEST(SheetTexts, LikeFormatMarkersAreKeptAsTheyAre) {
    // The loop's name hides the constant nasty of the same namespace.
    for (const char* nasty : test_support::nasty_names) {
        const std::string text = nasty;
        DayBook book;
        book.entries = {{"Eco-expert", "Group1", 1, text, text + " клуб", ""},
                        {"Eco-expert", "Group1", 2, text + " 2", "", ""}};
        book.penalties = {{1, "Group1Race1.journal", 2, text + " буй"}};
        const DaySheet sheet =
            day_sheet(may17, {race("Group1", "Race1", 1, {{10, 1234}, {11, 0}})}, {}, book);
        const std::string csv = ranking_csv(sheet.classes.at(0).qualifying);
        const CsvRead table = read_csv(std::string_view(csv).substr(utf8_bom.size()), ',');
        ASSERT_TRUE(table.fault.empty()) << table.fault;
        ASSERT_EQ(table.rows.size(), 3u) << nasty;
        const std::vector<std::string>& first = table.rows[1].fields;
        const std::vector<std::string>& second = table.rows[2].fields;
        ASSERT_GE(first.size(), 6u);
        ASSERT_GE(second.size(), 6u);
        // Boat 2: 11 laps, one taken off by the penalty; the names stay beside their boats.
        EXPECT_EQ(csv_untext(first[1]), text + " 2");
        // The cell shows the laps driven, before the penalty. With it both boats come to 10 laps,
        // and boat 2 stands first with no time after the finish against 1234 ms.
        EXPECT_EQ(first[5], "11");
        EXPECT_EQ(csv_untext(second[1]), text);
        EXPECT_EQ(csv_untext(second[2]), text + " клуб");
        EXPECT_EQ(second[5], "10");
        const std::string page = class_page(sheet, sheet.classes.at(0));
        QString error;
        const std::unique_ptr<xml::Node> root = xml::parse(QByteArray::fromStdString(page), &error);
        ASSERT_TRUE(root) << error.toStdString();
        const std::vector<const xml::Node*> rows = root->all("table").at(0)->all("tr");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1]->all("td").at(1)->text.toStdString(), text + " 2");
        EXPECT_EQ(rows[2]->all("td").at(1)->text.toStdString(), text);
        // The reason is looked for unescaped in the raw page, so a name with angle brackets added
        // to nasty_names would fail here.
        EXPECT_NE(page.find("минус круг — " + text + " буй"), std::string::npos) << page;
    }
}

// Returns what unzip prints for one member of the archive, and an empty string when it prints
// nothing. A caller that checks for the absence of a text should first make sure it got some. The
// path goes to the shell in single quotes and must not contain one.
std::string unzipped(const std::filesystem::path& file, const char* member) {
    const std::string command = "unzip -p '" + file.string() + "' " + member;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    return out;
}

// The folder carries the running test's name, so tests run side by side do not touch each other's
// files.
class SheetFiles : public ::testing::Test {
  protected:
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) /
        ("sheet_files_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left.
    void SetUp() override {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

// The page and the workbook hold the final together with the groups, while the CSV, being one
// table, gets a second file for it.
TEST_F(SheetFiles, NamedByClassAndDayAndWrittenWhole) {
    const std::vector<std::string> failed = write_day_sheet(folder, sample_day());
    EXPECT_TRUE(failed.empty());
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        names.push_back(path_utf8(item.path().filename()));
    }
    // A directory is listed in no set order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "Итоги Eco-expert 17-05-2026.csv", "Итоги Eco-expert 17-05-2026.html",
                  "Итоги Eco-expert 17-05-2026.xlsx", "Итоги Eco-expert Final 17-05-2026.csv"}));
    EXPECT_EQ(read_file(folder / utf8_path("Итоги Eco-expert Final 17-05-2026.csv")),
              ranking_csv(sample_day().classes[0].final_ranking));
}

TEST_F(SheetFiles, OneFileFailingLeavesTheOthersWritten) {
    // A directory stands where the CSV should go, and the one inside it keeps it from being
    // removed as empty, so this write must fail.
    std::filesystem::create_directories(folder / utf8_path("Итоги Eco-expert 17-05-2026.csv") /
                                        "x");
    const std::vector<std::string> failed = write_day_sheet(folder, sample_day());
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("Итоги Eco-expert 17-05-2026.csv"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / utf8_path("Итоги Eco-expert 17-05-2026.html")));
    // Nor may the failed write leave its partial file behind.
    EXPECT_FALSE(
        std::filesystem::exists(folder / utf8_path("Итоги Eco-expert 17-05-2026.csv.part")));
}

TEST_F(SheetFiles, SpreadsheetHoldsNumbersAndTextsNoFormulas) {
    ASSERT_TRUE(write_day_sheet(folder, sample_day()).empty());
    const std::filesystem::path xlsx = folder / utf8_path("Итоги Eco-expert 17-05-2026.xlsx");
    const std::string cells = unzipped(xlsx, "xl/worksheets/sheet1.xml");
    const std::string strings = unzipped(xlsx, "xl/sharedStrings.xml");
    // Without this the search for formulas below would pass on an empty text.
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.find("<f>"), std::string::npos);
    // The second's total of the groups' winner, and a counted heat's seconds, as numbers.
    EXPECT_NE(cells.find("<v>2.22</v>"), std::string::npos);
    // A text cell holds an index into the shared strings in this place, so a decimal value shows
    // that the cell is a number.
    EXPECT_NE(cells.find("<v>1.23</v>"), std::string::npos);
    // The leading equals sign stays as typed: a shared string is text to a spreadsheet and is not
    // evaluated.
    EXPECT_NE(strings.find("=HYPERLINK(\"x\")&lt;script&gt;"), std::string::npos)
        << strings.substr(0, 300);
    EXPECT_NE(strings.find("Заезд 3, секунды"), std::string::npos);
    EXPECT_NE(strings.find("@финалист"), std::string::npos);
}

// The cells of a sheet of the workbook, row by row, the shared strings put in.
std::vector<std::vector<QString>> sheet_cells(const std::filesystem::path& xlsx,
                                              const char* member) {
    QString error;
    const auto strings =
        xml::parse(QByteArray::fromStdString(unzipped(xlsx, "xl/sharedStrings.xml")), &error);
    const auto cells = xml::parse(QByteArray::fromStdString(unzipped(xlsx, member)), &error);
    std::vector<std::vector<QString>> out;
    // Reported as a failure here; the caller gets no rows and goes on.
    if (!strings || !cells) {
        ADD_FAILURE() << error.toStdString();
        return out;
    }
    std::vector<QString> shared;
    // Cells refer to these by position, so the document's order must be kept.
    for (const xml::Node* si : strings->all("si")) shared.push_back(si->text);
    for (const xml::Node* row : cells->all("row")) {
        std::vector<QString> line;
        for (const xml::Node* c : row->all("c")) {
            // Turns the letters of a reference into a column number from 1 and passes over the row
            // digits: AB7 gives 1 * 26 + 2 = 28.
            int column = 0;
            for (QChar ch : c->attribute("r")) {
                if (ch.isLetter()) column = column * 26 + (ch.unicode() - 'A' + 1);
            }
            // Fills columns the file skips with empty texts. It relies on cells coming in rising
            // column order, as a smaller size would cut off those already read.
            line.resize(static_cast<std::size_t>(column));
            const QString value = c->all("v").empty() ? QString() : c->all("v")[0]->text;
            line[static_cast<std::size_t>(column - 1)] =
                c->attribute("t") == "s" ? shared.at(value.toULongLong()) : value;
        }
        out.push_back(line);
    }
    return out;
}

std::vector<QString> texts(const std::vector<std::string>& utf8) {
    std::vector<QString> out;
    for (const std::string& t : utf8) out.push_back(QString::fromStdString(t));
    return out;
}

// What the page tells below its tables is in the workbook too, on a sheet of its own.
TEST_F(SheetFiles, WorkbookHoldsTheJurysNotes) {
    DayBook book = sample_book();
    book.left_out = {"Group1Race1.journal"};
    const std::vector<RaceNote> notes = {{"torn.journal", "Заезд не учтён: журнал оборван"}};
    const DaySheet day = day_sheet(may17, sample_races(), notes, book);
    ASSERT_TRUE(write_day_sheet(folder, day).empty());
    const std::filesystem::path xlsx = folder / utf8_path("Итоги Eco-expert 17-05-2026.xlsx");
    EXPECT_NE(unzipped(xlsx, "xl/workbook.xml").find("name=\"Примечания\""), std::string::npos);
    EXPECT_EQ(unzipped(xlsx, "xl/worksheets/sheet2.xml").find("<f>"), std::string::npos);
    const std::vector<std::vector<QString>> rows = sheet_cells(xlsx, "xl/worksheets/sheet2.xml");
    // Matches a whole row, its length included, so a further cell in the row would make it fail.
    const auto has = [&rows](const std::vector<std::string>& line) {
        return std::find(rows.begin(), rows.end(), texts(line)) != rows.end();
    };
    EXPECT_TRUE(has({nasty, "Группа 1", "1", "Заезд 3", "минус круг", "<b>буй</b>"}));
    ASSERT_FALSE(day.races.empty());
    // A left-out race is still listed among the day's races; its line is taken from there so that
    // the expected text follows race_line_text.
    const auto left = std::find_if(day.races.begin(), day.races.end(), [](const DayRaceLine& l) {
        return l.journal_name == "Group1Race1.journal";
    });
    ASSERT_NE(left, day.races.end());
    EXPECT_TRUE(has({race_line_text(*left), "не учитывается"}));
    EXPECT_TRUE(has({"torn.journal", "Заезд не учтён: журнал оборван"}));
    // The page says the same.
    const std::string page = read_file(folder / utf8_path("Итоги Eco-expert 17-05-2026.html"));
    EXPECT_NE(page.find(race_line_text(*left) + ": не учитывается"), std::string::npos);
}

// A day with nothing to tell keeps its workbook of one sheet.
TEST_F(SheetFiles, WorkbookWithoutNotesHasOneSheet) {
    ASSERT_TRUE(write_day_sheet(folder, day_sheet(may17, sample_races(), {}, DayBook{})).empty());
    const std::filesystem::path xlsx = folder / utf8_path("Итоги Eco-expert 17-05-2026.xlsx");
    const std::string workbook = unzipped(xlsx, "xl/workbook.xml");
    // Guards the check below, which an empty text would pass.
    ASSERT_FALSE(workbook.empty());
    EXPECT_EQ(workbook.find("Примечания"), std::string::npos);
}

// A day whose leader (boat 5) has a different value in each column, and a heat it did not race.
DaySheet distinct_day() {
    // Boat 5 has 20 laps in heat 1 and 15 in heat 3, less two penalties, so its total is 20 + 13 =
    // 33 laps. Heat 2 has three boats only, which leaves its cells for boat 5 empty.
    std::vector<ConfirmedRace> races = {
        race("Group1", "Race1", 1, {{10, 0}, {11, 0}, {4, 0}, {7, 0}, {20, 5678}}),
        race("Group1", "Race2", 2, {{3, 0}, {2, 0}, {1, 0}}),
        race("Group1", "Race3", 3, {{12, 0}, {9, 0}, {5, 0}, {6, 0}, {15, 4321}}),
    };
    DayBook book;
    book.entries = {{"Eco-expert", "Group1", 5, "Иванов <b>&", "=Волна", ""}};
    book.penalties = {{1, "Group1Race3.journal", 5, "срезал"},
                      {2, "Group1Race3.journal", 5, "буй"}};
    return day_sheet(may17, races, {}, book);
}

// What the sheet's table puts under each heading, the row's cells by heading.
using ByHeading = std::map<std::string, std::string>;

// Takes the cells of sheet_table as the measure and compares the CSV, the page and the workbook
// with them by heading, so a value written under the wrong heading is found whatever its position.
TEST(SheetColumns, EachWriterPutsUnderEachHeadingTheTablesCell) {
    const DaySheet sheet = distinct_day();
    const Ranking& ranking = sheet.classes.at(0).qualifying;
    ASSERT_EQ(ranking.heats, (std::vector<int32_t>{1, 2, 3}));
    const SheetRow& leader = ranking.rows.at(0);
    ASSERT_EQ(leader.number, 5);
    const std::vector<SheetColumn> columns = sheet_table(ranking.heats);
    EXPECT_EQ(sheet_columns(ranking.heats).size(), columns.size());
    // The fixture's worth: no two of the leader's cells alike, but the heat it did not race.
    std::set<std::string> seen;
    for (const SheetColumn& c : columns) {
        const SheetCell cell = c.cell(leader);
        // Laps and seconds of this heat are both empty and would count as a repeat below.
        if (c.heat == 2) {
            EXPECT_TRUE(cell.text.empty()) << c.heading;
            continue;
        }
        // The insert tells whether the text is new. Were two cells alike, a writer could swap
        // their columns unnoticed.
        EXPECT_TRUE(seen.insert(cell.text).second) << c.heading << ": " << cell.text;
    }
    // Five columns and two for each earlier heat put the laps of heat 3 at index 9; the marks tell
    // of the two laps taken off.
    EXPECT_EQ(columns.at(9).cell(leader).marks, " −2*");

    // The table.
    const std::string csv = ranking_csv(ranking);
    const CsvRead read = read_csv(std::string_view(csv).substr(utf8_bom.size()), ',');
    ASSERT_GE(read.rows.size(), 2u);
    ByHeading csv_cells;
    for (std::size_t c = 0; c < read.rows[0].fields.size(); ++c)
        csv_cells[read.rows[0].fields[c]] = csv_untext(read.rows[1].fields.at(c));

    // The page's table of the groups.
    const std::string page = class_page(sheet, sheet.classes.at(0));
    QString error;
    const std::unique_ptr<xml::Node> root = xml::parse(QByteArray::fromStdString(page), &error);
    ASSERT_TRUE(root) << error.toStdString();
    const std::vector<const xml::Node*> tables = root->all("table");
    // No final was run, so the groups' table is the first and only one, with the leader in the row
    // below the headings.
    ASSERT_EQ(tables.size(), 1u);
    const std::vector<const xml::Node*> headings = tables[0]->all("th");
    const std::vector<const xml::Node*> tds = tables[0]->all("tr").at(1)->all("td");
    ASSERT_EQ(headings.size(), tds.size());
    ByHeading page_cells;
    for (std::size_t c = 0; c < headings.size(); ++c)
        page_cells[headings[c]->text.toStdString()] = tds[c]->text.toStdString();

    // The workbook's first sheet: the row of the headings, the leader's under it.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "sheet_columns_by_heading";
    // This test has no fixture to clear its folder, so it does so itself, before writing and again
    // once the rows are in memory.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(write_day_sheet(folder, sheet).empty());
    const std::vector<std::vector<QString>> rows = sheet_cells(
        folder / utf8_path("Итоги Eco-expert 17-05-2026.xlsx"), "xl/worksheets/sheet1.xml");
    std::filesystem::remove_all(folder);
    // Found by its first cell, so lines above the headings do not matter.
    const auto header = std::find_if(rows.begin(), rows.end(), [](const std::vector<QString>& r) {
        return !r.empty() && r[0] == QStringLiteral("Место");
    });
    ASSERT_NE(header, rows.end());
    ASSERT_NE(header + 1, rows.end());
    ByHeading workbook_cells;
    for (std::size_t c = 0; c < header->size(); ++c) {
        const std::vector<QString>& under = *(header + 1);
        // A row read from the workbook ends at its last written cell and may be shorter than the
        // headings.
        workbook_cells[(*header)[c].toStdString()] = c < under.size() ? under[c].toStdString() : "";
    }

    for (const SheetColumn& c : columns) {
        const SheetCell cell = c.cell(leader);
        EXPECT_EQ(csv_cells[c.heading], cell.text) << c.heading;
        // The page writes seconds with the protocol's decimal comma, the table with a point.
        std::string on_page = cell.text;
        if (cell.kind == CellKind::seconds) {
            // A comma already in the table's text would make the replacement below prove nothing.
            EXPECT_EQ(on_page.find(','), std::string::npos) << c.heading;
            std::replace(on_page.begin(), on_page.end(), '.', ',');
        }
        // Only the page adds the marks to the text; the CSV and the workbook are compared with the
        // bare value.
        EXPECT_EQ(page_cells[c.heading], on_page + cell.marks) << c.heading;
        const std::string& held = workbook_cells[c.heading];
        if (cell.kind == CellKind::count || cell.kind == CellKind::seconds) {
            // An empty cell must stay empty in the workbook, not become 0, and std::stod would
            // throw on it.
            if (cell.text.empty()) {
                EXPECT_EQ(held, "") << c.heading;
            } else {
                // Compared as numbers, since the workbook may write the same value with other
                // digits.
                EXPECT_DOUBLE_EQ(std::stod(held), std::stod(cell.text)) << c.heading;
            }
        } else {
            EXPECT_EQ(held, cell.text) << c.heading;
        }
    }
    // A column added by one writer alone would make its map larger than the table, and two equal
    // headings would make it smaller.
    EXPECT_EQ(csv_cells.size(), columns.size());
    EXPECT_EQ(page_cells.size(), columns.size());
    EXPECT_EQ(workbook_cells.size(), columns.size());
}

}  // namespace
}  // namespace event
