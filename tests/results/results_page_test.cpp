/*
 * Renders the results page and its SVG charts from race snapshots, parses the output into an
 * element tree and checks what a reader would see there. The parameterised page tests share a
 * fixture that goes from race data to snapshot to page bytes to tree, and they take their expected
 * numbers from the protocol's own text, read back, with the snapshot's milliseconds where that
 * text gives no time. The remaining tests start from the golden example or from small races built
 * out of lap lists, and change one thing at a time. Chart checks recognise a racer by the series
 * colour, so they depend on those colours being distinct. A Qt GUI application has to exist before
 * the tests run.
 */
#include "results/results_page.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "../protocol/golden_race.h"
#include "../support/nasty_names.h"
#include "protocol/protocol_text.h"
#include "protocol_reading.h"
#include "results/results_charts.h"
#include "twelve_racers.h"
#include "xml_tree.h"

namespace {

using xml::Node;

// Takes direct children only and skips anything but td, so an index into the result counts data
// cells, not header cells.
std::vector<QString> cells_of(const Node& row) {
    std::vector<QString> cells;
    for (const auto& c : row.children) {
        if (c->name == "td") cells.push_back(c->text);
    }
    return cells;
}

// The whole class attribute must equal cls; a table with a second class beside it is not found.
// The pointer belongs to the tree and lives as long as root does.
const Node* table_of_class(const Node& root, const QString& cls) {
    for (const Node* t : root.all("table")) {
        if (t->attribute("class") == cls) return t;
    }
    return nullptr;
}

// Only rows inside a tbody count, which keeps column headings out of the comparison.
std::vector<std::vector<QString>> body_rows(const Node& table) {
    std::vector<std::vector<QString>> rows;
    for (const Node* body : table.all("tbody")) {
        for (const Node* tr : body->all("tr")) rows.push_back(cells_of(*tr));
    }
    return rows;
}

// The title may sit at any depth in the svg, as a chart's own or as one on a shape within it. The
// first svg with a match wins.
const Node* chart_titled(const Node& root, const QString& title) {
    for (const Node* svg : root.all("svg")) {
        for (const Node* t : svg->all("title")) {
            if (t->text == title) return svg;
        }
    }
    return nullptr;
}

// Counts groups separated by spaces, so it relies on each point being written as one "x,y" group:
// "0,0 5,3 9,1" gives 3.
int point_count(const Node& polyline) {
    return static_cast<int>(polyline.attribute("points").split(' ', Qt::SkipEmptyParts).size());
}

// The longest line drawn in the colour, 0 when none.
int longest_line(const Node& svg, const QColor& colour) {
    int most = 0;
    for (const Node* p : svg.all("polyline")) {
        // The stroke may come from an enclosing group. Taking the maximum lets shorter lines in
        // the same colour, such as a legend sample, pass without disturbing the result.
        if (QColor(p->inherited("stroke")) == colour) most = std::max(most, point_count(*p));
    }
    return most;
}

// Looks at leaf elements only, since a group that merely carries a colour draws nothing. Text is
// left out, so a coloured label does not count as a drawn series.
bool drawn_in(const Node& svg, const QColor& colour) {
    bool found = false;
    svg.each([&](const Node& n) {
        if (n.children.empty() && n.name != "text" &&
            (QColor(n.inherited("stroke")) == colour || QColor(n.inherited("fill")) == colour))
            found = true;
    });
    return found;
}

// Compares the whole text of an element, not a part of it.
bool has_text(const Node& svg, const QString& text) {
    for (const Node* t : svg.all("text")) {
        if (t->text == text) return true;
    }
    return false;
}

// The exact match matters here: a search for part of the text would find racer 1 in "Гонщик 12".
// It fits charts drawn without racer names.
bool legend_names(const Node& svg, int k) {
    return has_text(svg, QStringLiteral("Гонщик %1").arg(k));
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct RaceCase {
    const char* name;
    void (*fill)(engine::RaceData&);
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultsPage : public testing::TestWithParam<RaceCase> {
  protected:
    // The order is fixed: the snapshot is taken from the filled race, and the page is made from
    // the snapshot. A failed assertion here keeps GoogleTest from running the test body, so the
    // bodies may use root_ without a null check.
    void SetUp() override {
        GetParam().fill(race_);
        input_ = protocol::protocol_snapshot(race_);
        page_ = results::results_page(input_);
        QString error;
        root_ = xml::parse(page_, &error);
        ASSERT_TRUE(root_) << error.toStdString();
    }

    // Returns void because the ASSERT macros need it. A fatal failure inside leaves only this
    // method, and the caller goes on to the next layout.
    void expect_charts(const Node& laps_figure, const Node& race_figure);

    engine::RaceData race_;
    protocol::ProtocolInput input_;
    QByteArray page_;
    // Owns every node; the raw pointers the tests collect are borrowed from it.
    std::unique_ptr<Node> root_;
};

TEST_P(ResultsPage, IsWellFormedAndSelfContained) {
    // The parser puts the document element under a nameless root, so html is the root's one child.
    ASSERT_EQ(root_->children.size(), 1u);
    const Node& html = *root_->children[0];
    EXPECT_EQ(html.name, "html");
    EXPECT_EQ(html.attribute("lang"), "ru");
    bool utf8 = false;
    for (const Node* meta : html.all("meta")) utf8 |= meta->attribute("charset") == "utf-8";
    EXPECT_TRUE(utf8);
    // Bytes that are not valid UTF-8 decode to replacement characters, which encode back to
    // different bytes, so the round trip exposes them.
    EXPECT_EQ(QString::fromUtf8(page_).toUtf8(), page_) << "valid UTF-8 throughout";
    // The page must work as one file, so no element that could pull in or run something else is
    // allowed, in HTML or in SVG.
    for (const char* outside :
         {"script", "link", "img", "iframe", "object", "embed", "image", "use"})
        EXPECT_TRUE(html.all(outside).empty()) << outside;
    html.each([](const Node& n) {
        for (const auto& [key, value] : n.attributes) {
            // Attribute names keep their prefix in the tree, so the ending also catches
            // "xlink:href".
            EXPECT_FALSE(key == "src" || key.endsWith("href")) << key.toStdString();
        }
    });
    for (const Node* style : html.all("style")) {
        EXPECT_FALSE(style->text.contains("url(")) << "no outside fonts or pictures";
        EXPECT_FALSE(style->text.contains("@import"));
        EXPECT_TRUE(style->text.contains("size: A4"));
    }
}

TEST_P(ResultsPage, HoldsBothChartsWithOneSeriesPerRacerWithLaps) {
    // Two charts times two layouts.
    EXPECT_EQ(root_->all("svg").size(), 4u) << "each chart wide and narrow";
    for (const char* layout : {"wide", "narrow"}) {
        SCOPED_TRACE(layout);
        const Node* figures = root_.get();
        std::vector<const Node*> of_layout;
        // Nodes are found in document order, so the figure of lap times must come before the race
        // figure in each layout; the call below passes them by position.
        for (const Node* f : figures->all("figure")) {
            if (f->attribute("class") == QString::fromUtf8(layout)) of_layout.push_back(f);
        }
        ASSERT_EQ(of_layout.size(), 2u);
        expect_charts(*of_layout[0], *of_layout[1]);
    }
}

void ResultsPage::expect_charts(const Node& laps_figure, const Node& race_figure) {
    const Node* laps_chart = chart_titled(laps_figure, "Время кругов");
    const Node* race_chart = chart_titled(race_figure, "Ход гонки");
    ASSERT_TRUE(laps_chart);
    ASSERT_TRUE(race_chart);
    EXPECT_TRUE(has_text(*laps_chart, "Время круга, с"));
    EXPECT_TRUE(has_text(*laps_chart, "Круг"));
    EXPECT_TRUE(has_text(*race_chart, "Время гонки, мин"));
    EXPECT_TRUE(has_text(*race_chart, "Круги"));

    // Racers are numbered from 1, and so are the entries of the snapshot and the series styles.
    for (int k = 1; k <= input_.racer_count; ++k) {
        SCOPED_TRACE("racer " + std::to_string(k));
        const int laps = input_.racers[k].laps;
        const QColor colour = results::series_style(k).colour;
        EXPECT_EQ(legend_names(*laps_chart, k), laps > 0);
        EXPECT_EQ(legend_names(*race_chart, k), laps > 0);
        // This works in both directions: a racer without laps must leave no trace of the colour,
        // so axes and grid may not use a series colour either.
        EXPECT_EQ(drawn_in(*laps_chart, colour), laps > 0);
        EXPECT_EQ(drawn_in(*race_chart, colour), laps > 0);
        if (laps == 0) continue;
        // A line through every lap, from the start in the race chart.
        EXPECT_EQ(longest_line(*race_chart, colour), laps + 1);
        // A racer with a single lap has just one point in this chart, and no line is demanded for
        // it. The race chart still has two points then, the start and the lap.
        if (laps > 1) {
            EXPECT_EQ(longest_line(*laps_chart, colour), laps);
        }
    }
}

TEST_P(ResultsPage, StandingsAndLapTablesHoldTheProtocolsNumbers) {
    // The expected values come from the protocol's printed lines, so page and protocol are
    // compared as a reader would compare them. The result is keyed by racer number.
    const auto said = reading::read_protocol(protocol::protocol_lines(input_));
    const Node* standings = table_of_class(*root_, "standings");
    ASSERT_TRUE(standings);
    const auto rows = body_rows(*standings);
    ASSERT_EQ(rows.size(), said.size());
    int last_place = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 7u);
        // Works because this page is made without names: the cell is the bare number, whereas "2 —
        // name" would convert to 0.
        const int k = row[1].toInt();
        SCOPED_TRACE("racer " + std::to_string(k));
        const reading::ProtocolRacerText& p = said.at(k);
        EXPECT_EQ(row[0].toInt(), p.place);
        // Equal neighbours are allowed because tied racers may share a place.
        EXPECT_GE(p.place, last_place) << "in order of places";
        last_place = p.place;
        EXPECT_EQ(row[2].toInt(), p.laps);
        // Empty when the protocol text yields no time. The snapshot's milliseconds then decide,
        // with the last digit dropped, not rounded: 99'999 ms becomes 9999 hundredths.
        const auto finish = reading::protocol_hundredths(p.finish);
        // Zero milliseconds stands for no finish.
        if (input_.racers[k].finish_ms == 0) {
            EXPECT_EQ(row[5], "без финиша");
        } else {
            EXPECT_EQ(reading::result_hundredths(row[5]),
                      finish ? *finish : input_.racers[k].finish_ms / 10);
        }
        // Without laps there is no best lap and no total, so both cells hold a dash and the
        // remaining checks would have nothing to read.
        if (p.laps == 0) {
            EXPECT_EQ(row[3], "—");
            EXPECT_EQ(row[6], "—");
            continue;
        }
        int64_t total_ms = 0;
        // Summing milliseconds first and dropping the last digit once is what the page must do.
        // Laps of 99'998, 99'999 and 100'250 ms give 300'247 ms, so 30024 hundredths; cutting each
        // lap first would give 30023.
        for (int i = 1; i <= input_.racers[k].laps; ++i) total_ms += input_.racers[k].lap_ms[i];
        const QStringList m_s = row[6].split(':');
        ASSERT_EQ(m_s.size(), 2);
        // Minutes are turned into hundredths: "6:02,20" is 6 * 6000 + 220 = 36220, which matches
        // 362'200 ms.
        EXPECT_EQ(m_s[0].toLongLong() * 6000 + reading::result_hundredths(m_s[1]), total_ms / 10);
        EXPECT_EQ(row[4].toInt(), p.best_no);
        const auto best = reading::protocol_hundredths(p.best);
        EXPECT_EQ(reading::result_hundredths(row[3]),
                  best ? *best : input_.racers[k].best_lap_ms / 10);
    }

    // One section per racer, in order of racer number rather than of places; sections[k - 1] below
    // rests on that and on numbers running from 1 without gaps.
    std::vector<const Node*> sections;
    for (const Node* s : root_->all("section")) sections.push_back(s);
    ASSERT_EQ(sections.size(), said.size());
    for (const auto& [k, p] : said) {
        SCOPED_TRACE("racer " + std::to_string(k));
        const Node& section = *sections[k - 1];
        const QString heading = section.all("h3").at(0)->text;
        EXPECT_TRUE(heading.startsWith(QStringLiteral("Гонщик %1:").arg(k)));
        EXPECT_EQ(heading.endsWith(", без финиша"), input_.racers[k].finish_ms == 0)
            << heading.toStdString();
        std::vector<QString> shown;
        for (const Node* td : section.all("td")) {
            // Empty cells only fill up the table. With them gone, entry i is lap i + 1.
            if (!td->text.isEmpty()) shown.push_back(td->text);
        }
        ASSERT_EQ(shown.size(), p.cells.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // A lap whose time cannot be read from the protocol is checked against the snapshot:
            // 100'250 ms must show as 10025 hundredths.
            const auto printed = reading::protocol_hundredths(p.cells[i]);
            EXPECT_EQ(reading::result_hundredths(shown[i]),
                      printed ? *printed : input_.racers[k].lap_ms[i + 1] / 10)
                << "lap " << i + 1;
        }
    }
}

TEST_P(ResultsPage, HeaderNamesTheRace) {
    std::vector<QString> terms, values;
    for (const Node* dt : root_->all("dt")) terms.push_back(dt->text);
    for (const Node* dd : root_->all("dd")) values.push_back(dd->text);
    EXPECT_EQ(terms, (std::vector<QString>{"Дата и время гонки", "Гонка в классе", "Заезд",
                                           "Группа", "Количество участников"}));
    // The same for both races, because the twelve-racer race starts from the golden one and
    // replaces the racers and their count.
    EXPECT_EQ(values, (std::vector<QString>{"05-07-2007 14-30", "Эксперт, 6 мин", "Заезд 1",
                                            "Группа 2", QString::number(input_.racer_count)}));
}

INSTANTIATE_TEST_SUITE_P(Races, ResultsPage,
                         testing::Values(RaceCase{"two_racer_example", golden::fill_race},
                                         RaceCase{"twelve_racers", twelve::fill_race}),
                         [](const testing::TestParamInfo<RaceCase>& info) {
                             // The case's name replaces the default numeric suffix, so a failure
                             // says which race it was.
                             return std::string(info.param.name);
                         });

TEST(ResultsPageExample, ShowsTheExamplesNumbers) {
    QString error;
    const auto root = xml::parse(results::results_page(golden::input()), &error);
    ASSERT_TRUE(root) << error.toStdString();
    const Node* standings = table_of_class(*root, "standings");
    ASSERT_TRUE(standings);
    // Written out by hand, so that an error shared by the page and the protocol reader cannot
    // hide. The cells are place, racer, laps, best time, best lap, finish and total; racer 2's
    // total is 35,12 + 100,25 + 34,80 = 170,17 s, shown as 2:50,17.
    EXPECT_EQ(body_rows(*standings), (std::vector<std::vector<QString>>{
                                         {"1", "1", "12", "29,87", "2", "12,34", "6:02,20"},
                                         {"2", "2", "3", "34,80", "3", "без финиша", "2:50,17"}}));
    const auto sections = root->all("section");
    ASSERT_EQ(sections.size(), 2u);
    std::vector<QString> racer2;
    for (const Node* td : sections[1]->all("td")) {
        if (!td->text.isEmpty()) racer2.push_back(td->text);
    }
    EXPECT_EQ(racer2, (std::vector<QString>{"35,12", "100,25", "34,80"}));
    // Runs over all the cells, empty ones too, so the mark must be on the best lap and nowhere
    // else.
    for (const Node* td : sections[1]->all("td")) {
        EXPECT_EQ(td->attribute("class").contains("best"), td->text == "34,80")
            << "best lap marked";
    }
}

TEST(ResultsPageExample, NamesTheRacersTheEntriesKnow) {
    results::RacerNames names;
    // Only racer 2 gets a name, and one full of markup characters. If they were not escaped, the
    // page would fail to parse or the name would come back changed.
    names[2] = "<Пётр> & \"Ко\"";
    QString error;
    const auto root = xml::parse(results::results_page(golden::input(), names), &error);
    ASSERT_TRUE(root) << error.toStdString();
    const Node* standings = table_of_class(*root, "standings");
    ASSERT_TRUE(standings);
    const auto rows = body_rows(*standings);
    ASSERT_EQ(rows.size(), 2u);
    // A racer without a name keeps the bare number, with no dash after it.
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[1][1], QString::fromUtf8("2 — <Пётр> & \"Ко\""));
    const auto headings = root->all("h3");
    ASSERT_EQ(headings.size(), 2u);
    EXPECT_TRUE(headings[1]->text.startsWith(QString::fromUtf8("Гонщик 2 — <Пётр>")));
}

class ResultsPageNastyName : public testing::TestWithParam<const char*> {};

// A name or race text holding "%1" and the like stays as it is, and the numbers beside it stay
// the racer's own.
TEST_P(ResultsPageNastyName, ShowsItVerbatimBesideTheRightNumbers) {
    const std::string nasty = GetParam();
    const QString name = QString::fromUtf8(nasty);
    results::RacerNames names;
    names[1] = nasty;
    // The added " 2" tells the racers apart, so a swap of the two names would show.
    names[2] = nasty + " 2";
    protocol::ProtocolInput in = golden::input();
    in.class_text = nasty;
    in.heat_text = nasty;
    in.group_text = nasty;
    QString error;
    const auto root = xml::parse(results::results_page(in, names), &error);
    ASSERT_TRUE(root) << error.toStdString();
    const auto headings = root->all("h3");
    ASSERT_EQ(headings.size(), 2u);
    // The whole heading is compared: if the name went through a later placeholder substitution, a
    // marker inside it would swallow the place or the lap count.
    EXPECT_EQ(headings[0]->text, QStringLiteral("Гонщик 1 — ") + name + ": место 1, кругов 12");
    EXPECT_EQ(headings[1]->text,
              QStringLiteral("Гонщик 2 — ") + name + " 2: место 2, кругов 3, без финиша");
    const Node* standings = table_of_class(*root, "standings");
    ASSERT_TRUE(standings);
    const auto rows = body_rows(*standings);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], QStringLiteral("1 — ") + name);
    EXPECT_EQ(rows[1][1], QStringLiteral("2 — ") + name + " 2");
    std::vector<QString> values;
    for (const Node* dd : root->all("dd")) values.push_back(dd->text);
    EXPECT_EQ(values, (std::vector<QString>{"05-07-2007 14-30", name, name, name, "2"}));
}

INSTANTIATE_TEST_SUITE_P(Names, ResultsPageNastyName, testing::ValuesIn(test_support::nasty_names),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // The names hold characters that a test name may not contain, so the
                             // index stands in for them.
                             return "name" + std::to_string(info.index);
                         });

TEST(ResultsPageExample, AnInterruptedRaceSaysWhenAndWhichLapsSpanIt) {
    protocol::ProtocolInput in = golden::input();
    const QByteArray plain = results::results_page(in);
    // The class name must be missing from the bytes altogether, so it may not appear in the page's
    // style rules either when there was no interruption.
    EXPECT_FALSE(plain.contains("interruptions")) << "a race never interrupted shows none";
    // Racer 2's second lap runs from 35,12 s to 135,37 s.
    in.interruptions = {{60'000, 95'500}};
    QString error;
    const auto root = xml::parse(results::results_page(in), &error);
    ASSERT_TRUE(root) << error.toStdString();
    std::vector<QString> items;
    for (const Node* ul : root->all("ul")) {
        if (ul->attribute("class") != "interruptions") continue;
        for (const Node* li : ul->all("li")) items.push_back(li->text);
    }
    ASSERT_EQ(items.size(), 1u);
    // The bounds are given in milliseconds and shown as minutes and seconds: 60'000 is 1:00,00 and
    // 95'500 is 1:35,50.
    EXPECT_TRUE(items[0].contains(QStringLiteral("С 1:00,00 до 1:35,50")))
        << items[0].toStdString();
    EXPECT_TRUE(items[0].contains(QStringLiteral("гонщик 2 — круг 2"))) << items[0].toStdString();
    // Racer 1's second lap ends at 31,25 + 29,87 = 61,12 s, after the interruption began but
    // before it ended, so neither it nor the next lap spans the whole of it.
    EXPECT_FALSE(items[0].contains(QStringLiteral("гонщик 1 —"))) << items[0].toStdString();
}

// Each chart must also parse without the page around it, with svg as its document element.
TEST(ResultsCharts, AreSvgDocumentsOfTheirOwn) {
    for (const QByteArray& chart :
         {results::lap_time_chart(golden::input()), results::race_chart(golden::input())}) {
        QString error;
        const auto root = xml::parse(chart, &error);
        ASSERT_TRUE(root) << error.toStdString();
        ASSERT_EQ(root->children.size(), 1u);
        EXPECT_EQ(root->children[0]->name, "svg");
        EXPECT_FALSE(root->children[0]->attribute("viewBox").isEmpty());
    }
}

TEST(ResultsCharts, TwelveRacersLookApartInBlackAndWhite) {
    std::set<std::pair<int, int>> looks;
    std::set<QRgb> colours;
    for (int k = 1; k <= 12; ++k) {
        const results::SeriesStyle s = results::series_style(k);
        // Only line style and marker go into the pair, so two racers that differ in colour alone
        // would make the set smaller than 12.
        looks.insert({static_cast<int>(s.line), static_cast<int>(s.marker)});
        // Distinct colours also matter to the chart tests above, which pick out a racer's line by
        // its colour.
        colours.insert(s.colour.rgb());
    }
    EXPECT_EQ(looks.size(), 12u) << "line style and marker";
    EXPECT_EQ(colours.size(), 12u);
}

TEST(ResultsCharts, NoLapsAtAllGivesEmptyChartsWithAxes) {
    protocol::ProtocolInput in = golden::input();
    // The racers are emptied but the count stays 2, so the page still has to deal with both.
    for (int k = 1; k <= 2; ++k) in.racers[k] = protocol::ProtocolRacer{};
    QString error;
    const auto root = xml::parse(results::results_page(in), &error);
    ASSERT_TRUE(root) << error.toStdString();
    for (const Node* svg : root->all("svg")) {
        EXPECT_FALSE(legend_names(*svg, 1));
        EXPECT_FALSE(legend_names(*svg, 2));
        EXPECT_FALSE(svg->all("text").empty()) << "axes and labels stay";
    }
}

// The page's narrowest phone shows a chart 344 px wide (360 less the page's margins); the wide
// drawing stands from 768 px on (752 px of chart).
struct LetterCase {
    const char* name;
    results::ChartLayout layout;
    // Width in pixels at which the chart appears on the screen.
    double shown_width;
};

class ChartLetters : public testing::TestWithParam<LetterCase> {};

TEST_P(ChartLetters, ComeOutAtTwelvePixelsOrMore) {
    for (const QByteArray& chart : {results::lap_time_chart(golden::input(), GetParam().layout),
                                    results::race_chart(golden::input(), GetParam().layout)}) {
        QString error;
        const auto root = xml::parse(chart, &error);
        ASSERT_TRUE(root) << error.toStdString();
        const Node& svg = *root->children.at(0);
        const QStringList box = svg.attribute("viewBox").split(' ');
        ASSERT_EQ(box.size(), 4);
        // The third viewBox number is the width in drawing units. A drawing 688 units wide shown
        // at 344 px would have a scale of 0.5, and its letters would need a font size of 24.
        const double scale = GetParam().shown_width / box[2].toDouble();
        const auto texts = svg.all("text");
        ASSERT_FALSE(texts.empty());
        for (const Node* t : texts) {
            // The size may be set on an enclosing group. It must be a plain number: a missing
            // size, or one with a unit, converts to 0 and fails.
            EXPECT_GE(t->inherited("font-size").toDouble() * scale, 12.0) << t->text.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChartLetters,
    testing::Values(LetterCase{"narrow_on_a_phone", results::ChartLayout::narrow, 344},
                    LetterCase{"wide_at_its_narrowest", results::ChartLayout::wide, 752}),
    [](const auto& info) { return std::string(info.param.name); });

// Racers given as their laps in seconds.
protocol::ProtocolInput race_of(const std::vector<std::vector<double>>& racers) {
    // The golden race supplies the header fields; the count and the racers given are replaced.
    protocol::ProtocolInput in = golden::input();
    in.racer_count = static_cast<int32_t>(racers.size());
    for (std::size_t i = 0; i < racers.size(); ++i) {
        protocol::ProtocolRacer& r = in.racers[i + 1];
        // Clears the golden racer's times first, so no old lap, best time or finish is left
        // behind.
        r = {};
        r.laps = static_cast<int32_t>(racers[i].size());
        for (std::size_t lap = 0; lap < racers[i].size(); ++lap) {
            // Laps are stored from index 1. The cast cuts off fractions of a millisecond.
            r.lap_ms[lap + 1] = static_cast<int32_t>(racers[i][lap] * 1000);
        }
        // Places simply follow the order given, whatever the laps are.
        r.place = static_cast<int32_t>(i + 1);
    }
    return in;
}

std::vector<double> laps_of(int count, double seconds) {
    return std::vector<double>(static_cast<std::size_t>(count), seconds);
}

struct CapCase {
    const char* name;
    std::vector<std::vector<double>> racers;
    // Expected cap in seconds; 0 means the scale needs none.
    double cap;
};

class LapChartCap : public testing::TestWithParam<CapCase> {};

TEST_P(LapChartCap, StandsAtThreeMedianLapsOnlyWhenALapIsLonger) {
    EXPECT_DOUBLE_EQ(results::lap_chart_cap(race_of(GetParam().racers)), GetParam().cap);
}

// The cap is three times the median of the racers' median laps. In "a_boat_that_stopped" each
// median is 30, so the cap is 90 and the lap of 300 goes beyond it; a lap of exactly 90 does not.
// In "even_count_of_racers" the medians are 20, 40, 20 and 40, and the mean of the middle two, 30,
// gives 90; taking either middle value alone would give 60 or 120.
INSTANTIATE_TEST_SUITE_P(
    Races, LapChartCap,
    testing::Values(CapCase{"no_laps", {{}, {}}, 0},
                    CapCase{"every_lap_fits", {{30, 31, 80}, {29, 30}}, 0},
                    CapCase{"a_boat_that_stopped", {{30, 30, 300}, {29, 31}, {30}}, 90},
                    CapCase{"just_at_the_cap_fits", {{30, 30, 90}, {30}}, 0},
                    // Racer 1's many short laps count as one racer's median, not as most laps.
                    CapCase{"many_short_laps_weigh_one", {laps_of(100, 3), {30}, {30, 95}}, 90},
                    CapCase{"even_count_of_racers", {{20}, {40}, {20, 20, 100}, {40}}, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LapChart, MarksTheLapsBeyondItsScaleAndKeepsTheOthersReadable) {
    // The medians are all 30, so the cap is 90 s and only the lap of 300 s lies beyond it.
    const auto in = race_of({{30, 30, 300}, {29, 31}, {30, 30}});
    for (auto layout : {results::ChartLayout::wide, results::ChartLayout::narrow}) {
        QString error;
        const auto root = xml::parse(results::lap_time_chart(in, layout), &error);
        ASSERT_TRUE(root) << error.toStdString();
        EXPECT_TRUE(has_text(*root, "300,00")) << "the stopped lap's own time";
        // The scale ends at the cap: no tick above 90 s.
        for (const Node* t : root->all("text")) {
            bool number = false;
            const double v = QString(t->text).replace(',', '.').toDouble(&number);
            if (number && t->text != "300,00") {
                EXPECT_LE(v, 90.0) << t->text.toStdString();
            }
        }
        // The lap beyond the cap keeps its point in the line, so the line still has three.
        EXPECT_EQ(longest_line(*root, results::series_style(1).colour), 3) << "every lap drawn";
    }
    const QString page = QString::fromUtf8(results::results_page(in));
    EXPECT_TRUE(page.contains("Круги дольше 90,0 с")) << "the caption says so";
    // No lap here comes near three medians, so the note on longer laps must be absent.
    EXPECT_FALSE(QString::fromUtf8(results::results_page(race_of({{30, 31}, {29}})))
                     .contains("Круги дольше"));
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts for the charts' texts, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Reads the platform variable while it is constructed, so the variable has to be set before.
    // It must outlive the tests, which lay out text with fonts.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
