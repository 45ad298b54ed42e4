/*
 * Writes race results to a workbook, unpacks it with the unzip program and checks the cells by
 * their references. A small reader class turns the bytes into a map of cells once, in its
 * constructor, and each test must see its read flag set before trusting the map. Numbers and texts
 * are kept apart, so a number stored as text fails the comparison.
 */
#include "results/results_xlsx.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <string>
#include <vector>

#include "../protocol/golden_race.h"
#include "../support/nasty_names.h"
#include "results/results_csv.h"

namespace {

// One cell as the spreadsheet stores it: a number, or a text.
struct Cell {
    bool text = false;
    QString value;
    // Both members count, so the text "1" and the number "1" differ.
    bool operator==(const Cell&) const = default;
    friend void PrintTo(const Cell& c, std::ostream* out) {
        *out << (c.text ? "text " : "number ") << c.value.toStdString();
    }
};

// The value is the number as written in the XML, not its numeric value: "362.2" does not equal
// "362.20".
Cell number(const char* v) {
    return {false, QString::fromUtf8(v)};
}
Cell text(const char* v) {
    return {true, QString::fromUtf8(v)};
}

// The first sheet's cells by reference ("B2"), read from the workbook's own XML with unzip.
class Workbook {
  public:
    // Any failure on the way leaves read false instead of throwing or failing the test by itself.
    explicit Workbook(const QByteArray& bytes) {
        if (!dir_.isValid()) return;
        const QString path = dir_.filePath("race.xlsx");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return;
        // Closing flushes the bytes to disk, where unzip, another process, can see them.
        file.close();
        // Text cells hold only an index into this list, so it has to be loaded before the sheet.
        const std::vector<QString> strings = shared_strings(member(path, "xl/sharedStrings.xml"));
        QXmlStreamReader sheet(member(path, "xl/worksheets/sheet1.xml"));
        QString ref;
        bool is_text = false;
        while (!sheet.atEnd()) {
            sheet.readNext();
            // The reference and type stand on the cell element and its value in a child, so both
            // are remembered until the value arrives.
            if (sheet.isStartElement() && sheet.name() == u"c") {
                ref = sheet.attributes().value("r").toString();
                is_text = sheet.attributes().value("t") == u"s";
            } else if (sheet.isStartElement() && sheet.name() == u"v") {
                const QString v = sheet.readElementText();
                // A cell without a value never gets here, so it is missing from the map. An index
                // outside the list makes at() throw.
                cells[ref] = is_text ? Cell{true, strings.at(v.toULongLong())} : Cell{false, v};
            }
        }
        read = !sheet.hasError() && !cells.empty();
    }

    bool read = false;
    std::map<QString, Cell> cells;

  private:
    // Needs unzip on the path. With -p it writes the member to standard output; if it cannot run,
    // the result is empty, the sheet yields no cells and read stays false.
    static QByteArray member(const QString& zip, const char* name) {
        QProcess unzip;
        unzip.start("unzip", {"-p", zip, QString::fromUtf8(name)});
        unzip.waitForFinished(10'000);
        return unzip.readAllStandardOutput();
    }
    // Each t element takes one position, so the indices fit only while every shared string
    // consists of a single run of text.
    static std::vector<QString> shared_strings(const QByteArray& xml) {
        std::vector<QString> strings;
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"t") {
                strings.push_back(reader.readElementText());
            }
        }
        return strings;
    }

    QTemporaryDir dir_;
};

// Class, heat, group and date of the golden race, as the first column repeats them on the lap
// rows.
const char* const race = "Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30";

TEST(ResultsXlsx, HoldsTheTablesRowsWithItsNumbersAsNumbers) {
    const Workbook book(results::results_xlsx(golden::input()));
    ASSERT_TRUE(book.read);
    // Row 1 has the headings, rows 2 to 13 racer 1's twelve laps and rows 14 to 16 racer 2's
    // three. Column F adds up: 35.12 + 100.25 = 135.37, and 34.80 more makes 170.17.
    const std::map<QString, Cell> expected_rows{
        {"A1", text("Гонка")},
        {"B1", text("Гонщик")},
        {"C1", text("Место")},
        {"D1", text("Круг")},
        {"E1", text("Время круга, с")},
        {"F1", text("Время от старта, с")},
        // Racer 1's first and last laps, racer 2's slow one and its last.
        {"A2", text(race)},
        {"B2", number("1")},
        {"C2", number("1")},
        {"D2", number("1")},
        {"E2", number("31.25")},
        {"F2", number("31.25")},
        {"D13", number("12")},
        {"E13", number("30.12")},
        {"F13", number("362.2")},
        {"B15", number("2")},
        {"C15", number("2")},
        {"E15", number("100.25")},
        {"F15", number("135.37")},
        {"A16", text(race)},
        {"F16", number("170.17")},
    };
    for (const auto& [ref, cell] : expected_rows) {
        ASSERT_TRUE(book.cells.count(ref)) << ref.toStdString();
        EXPECT_EQ(book.cells.at(ref), cell) << ref.toStdString();
    }
    EXPECT_FALSE(book.cells.count("A17")) << "one row per lap, no more";
}

TEST(ResultsXlsx, ARaceTextLikeAFormatMarkerIsKeptVerbatim) {
    for (const char* nasty : test_support::nasty_names) {
        protocol::ProtocolInput in = golden::input();
        in.class_text = nasty;
        in.heat_text = nasty;
        const Workbook book(results::results_xlsx(in));
        ASSERT_TRUE(book.read) << nasty;
        const QString race = QString::fromUtf8(nasty) + ", " + QString::fromUtf8(nasty) +
                             QStringLiteral(", Группа 2, 05-07-2007 14-30");
        EXPECT_EQ(book.cells.at("A2"), (Cell{true, race})) << nasty;
        // The last number of the sheet shows that the odd text did not disturb the rows after it.
        EXPECT_EQ(book.cells.at("F16"), number("170.17")) << nasty;
    }
}

TEST(ResultsXlsx, ARacerWithoutLapsHasItsPlaceAndNoTimes) {
    protocol::ProtocolInput in = golden::input();
    // The added racer comes after the fifteen lap rows and the heading, so in row 17.
    in.racer_count = 3;
    in.racers[3] = {};
    in.racers[3].place = 3;
    const Workbook book(results::results_xlsx(in));
    ASSERT_TRUE(book.read);
    EXPECT_EQ(book.cells.at("B17"), number("3"));
    EXPECT_EQ(book.cells.at("C17"), number("3"));
    // The cells must have no value at all; a zero would read as a lap time.
    for (const char* ref : {"D17", "E17", "F17"}) EXPECT_FALSE(book.cells.count(ref)) << ref;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
