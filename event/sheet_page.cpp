/*
 * Builds a class's page as one string, appended from top to bottom: a head with the style sheet
 * inside it, the title, the rule, the final's table, the groups' table, then the list of what was
 * not counted. class_page drives this and add_ranking appends one table, so both rankings share
 * the same code and differ only in their title, columns and rows. Each cell's class joins what the
 * cell holds with its place in the row, and the style sheet uses the two for print and for phones.
 * Names, headings, reasons and notes pass through html_text on their way into the markup.
 */
#include "event/sheet_page.h"

#include <algorithm>

#include "event/entries.h"
#include "event/sheet_columns.h"
#include "event/sheet_texts.h"

namespace event {
namespace {

// The phone rules rely on the class names from fold_class and on the data-label that add_ranking
// writes, so a name changed here must change there too. The four main widths add up to 100% (14 +
// 46 + 16 + 24) and, with border-box sizing, fill the row exactly; order: 1 puts the fold cells
// after them, so they wrap below.
constexpr const char* style_sheet = R"(
@page { size: A4; margin: 14mm 12mm; }
body { font-family: sans-serif; color: #000; background: #fff; margin: 1em auto; max-width: 60em;
  padding: 0 0.5em; line-height: 1.35; }
h1 { font-size: 1.5em; margin: 0 0 0.3em; }
h2 { font-size: 1.2em; margin: 1.2em 0 0.4em; break-after: avoid; }
p.rule { font-size: 0.9em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #000; padding: 0.15em 0.4em; }
th { background: #e8e8e8; font-size: 0.85em; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
td.counted { font-weight: bold; text-decoration: underline; }
tr { break-inside: avoid; }
ul.notes { font-size: 0.9em; }
/* A phone: each row shows its place, competitor and totals, the rest folds under it, each piece
   named by its column's heading. */
@media screen and (max-width: 47.99em) {
  table.sheet { display: block; width: 100%; }
  table.sheet thead, table.sheet tbody { display: block; }
  table.sheet tr { display: flex; flex-wrap: wrap; border-bottom: 1px solid #000; }
  table.sheet thead tr { background: #e8e8e8; font-weight: bold; }
  table.sheet th, table.sheet td { border: none; box-sizing: border-box; }
  table.sheet th { background: none; text-align: left; }
  table.sheet .main { width: 14%; }
  table.sheet .main.who { width: 46%; overflow-wrap: anywhere; }
  table.sheet .main.laps { width: 16%; }
  table.sheet .main.time { width: 24%; }
  table.sheet .fold { order: 1; }
  table.sheet th.fold, table.sheet td.fold:empty { display: none; }
  table.sheet td.fold { flex: 0 1 auto; text-align: left; font-size: 0.85em; color: #333;
    padding-top: 0; margin-right: 0.6em; overflow-wrap: anywhere; }
  table.sheet td.fold[data-label]::before { content: attr(data-label) ": "; }
}
@media print {
  body { margin: 0; max-width: none; font-size: 9pt; }
  th { background: none; }
}
)";

// A column's part on a phone: "main" cells stay in the row, the others fold under it.
const char* fold_class(std::size_t column, std::size_t columns) {
    if (column == 0) return "main";
    if (column == 1) return "main who";
    // Counted from the end, since the columns are built from the ranking's heats and their number
    // can differ. With 10 columns, 0, 1, 8 and 9 stay in the row and 2 to 7 fold.
    if (column == columns - 2) return "main laps";
    if (column == columns - 1) return "main time";
    return "fold";
}

// "n" aligns right with digits of equal width, and "counted" adds bold and underline, which need
// no colour to show.
const char* cell_class(const SheetCell& cell) {
    switch (cell.kind) {
        case CellKind::entered:
        case CellKind::text:
            return "t";
        case CellKind::count:
        case CellKind::seconds:
            return cell.counted ? "n counted" : "n";
    }
    return "n";
}

// Seconds on the page read as the protocol writes them, with a decimal comma; the tables keep the
// point a spreadsheet reads.
std::string page_text(const SheetCell& cell) {
    // The point is replaced before the marks are joined, so the marks stay as they are: text 83.45
    // with the mark * becomes 83,45*.
    std::string text = cell.text;
    if (cell.kind == CellKind::seconds) std::replace(text.begin(), text.end(), '.', ',');
    return text + cell.marks;
}

void add_ranking(std::string& out, const std::string& class_token, const Ranking& ranking) {
    out += "<h2>" + html_text(ranking_title(class_token, ranking)) + "</h2>\n";
    const std::vector<SheetColumn> columns = sheet_table(ranking.heats);
    out += "<table class=\"sheet\">\n<thead><tr>";
    for (std::size_t c = 0; c < columns.size(); ++c) {
        out += std::string("<th class=\"") + fold_class(c, columns.size()) + "\">" +
               html_text(columns[c].heading) + "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    // Gathered during the same pass over the rows and put out after the table, as a list cannot
    // stand between table rows.
    std::string penalties;
    for (const SheetRow& row : ranking.rows) {
        out += "<tr>";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const SheetCell cell = columns[c].cell(row);
            // Held as a std::string so that the test against "fold" below compares characters, not
            // addresses.
            const std::string part = fold_class(c, columns.size());
            std::string td = "<td class=\"" + std::string(cell_class(cell)) + " " + part + "\"";
            // On a phone the headings of fold columns are hidden, so the cell carries its own.
            if (part == "fold") td += " data-label=\"" + html_text(columns[c].heading) + "\"";
            // Nothing, not even a space, may be added between the tags: a cell without text has to
            // match td.fold:empty, or a phone shows its label with no value.
            out += td + ">" + html_text(page_text(cell)) + "</td>";
        }
        out += "</tr>\n";
        // k is both the heat's number in the text and the index into the row's heats, so these
        // must reach the largest number in ranking.heats.
        for (int32_t k : ranking.heats) {
            const HeatCell& h = row.heats[k];
            for (const Penalty& p : h.penalties) {
                penalties += "<li>" +
                             html_text(row.name + ", " + "Заезд " + std::to_string(k) +
                                       ": минус круг — " + p.reason) +
                             "</li>\n";
            }
        }
    }
    out += "</tbody>\n</table>\n";
    out += "<p class=\"rule\">* — заезд засчитан.</p>\n";
    if (!penalties.empty()) out += "<p>Штрафы:</p>\n<ul class=\"notes\">\n" + penalties + "</ul>\n";
}

}  // namespace

std::string class_page(const DaySheet& sheet, const ClassSheet& standings) {
    const std::string title =
        "Итоги дня: " + class_text_of(standings.class_token) + ", " + day_text(sheet.day);
    // The xmlns and the self-closed meta tags keep the page well-formed as XML. The style sheet
    // goes in unescaped, so it must hold no < or &.
    std::string out =
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ru\">\n<head>\n"
        "<meta charset=\"utf-8\"/>\n<meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1\"/>\n<title>" +
        html_text(title) + "</title>\n<style>" + style_sheet + "</style>\n</head>\n<body>\n";
    out += "<h1>" + html_text(title) + "</h1>\n";
    out += "<p>Класс: " + html_text(class_text_of(standings.class_token)) +
           ". Дата: " + day_text(sheet.day) +
           ". Засчитываемых заездов (N): " + std::to_string(sheet.best_of) + ".</p>\n";
    out += "<p class=\"rule\">" + html_text(rule_line(sheet.best_of)) + "</p>\n";
    // A ranking without rows is left out whole, as it would otherwise leave a title and headings
    // over nothing.
    if (!standings.final_ranking.rows.empty())
        add_ranking(out, standings.class_token, standings.final_ranking);
    if (!standings.qualifying.rows.empty())
        add_ranking(out, standings.class_token, standings.qualifying);
    std::string aside;
    for (const DayRaceLine& line : sheet.races) {
        // A counted race has an empty race_use_text, so without this test its line would end at
        // the colon.
        if (line.settings.class_token != standings.class_token || line.use == RaceUse::counted)
            continue;
        aside +=
            "<li>" + html_text(race_line_text(line) + ": " + race_use_text(line.use)) + "</li>\n";
    }
    // Notes are added with no test of class, so pages of different classes made from the same day
    // list the same notes.
    for (const RaceNote& note : sheet.notes) {
        aside += "<li>" + html_text(note.journal_name + ": " + note.text) + "</li>\n";
    }
    if (!aside.empty()) out += "<h2>Не учтены</h2>\n<ul class=\"notes\">\n" + aside + "</ul>\n";
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace event
