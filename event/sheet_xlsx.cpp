/*
 * Writes a class's standings as a workbook through libxlsxwriter. write_class_xlsx makes the
 * workbook and its formats, then fills the first sheet downwards, with a running row number handed
 * from one block to the next; add_notes fills a second sheet with a row count of its own. The
 * library gathers the cells and writes the file in workbook_close, so whether the file was written
 * is known only there. Worksheets and formats belong to the workbook and are released with it,
 * never one by one.
 */
#include "event/sheet_xlsx.h"

#include <xlsxwriter.h>

#include <string>
#include <vector>

#include "event/entries.h"
#include "event/sheet_columns.h"
#include "event/sheet_texts.h"

namespace event {
namespace {

// Made once for a workbook and shared by its cells. A cell takes a single format, so the counted
// look, bold and underlined, needs a twin of each number format.
struct Formats {
    lxw_format* title;
    lxw_format* header;
    lxw_format* number;
    lxw_format* seconds;
    lxw_format* counted;
    lxw_format* counted_seconds;
};

// Returns the next free row.
lxw_row_t add_ranking(lxw_worksheet* ws, lxw_row_t row, const Formats& f,
                      const std::string& class_token, const Ranking& ranking) {
    worksheet_write_string(ws, row++, 0, ranking_title(class_token, ranking).c_str(), f.title);
    // The page takes its columns from the same sheet_table, so both show the same columns in the
    // same order.
    const std::vector<SheetColumn> columns = sheet_table(ranking.heats);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        worksheet_write_string(ws, row, static_cast<lxw_col_t>(c), columns[c].heading.c_str(),
                               f.header);
    }
    ++row;
    for (const SheetRow& r : ranking.rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const SheetCell cell = columns[c].cell(r);
            const auto col = static_cast<lxw_col_t>(c);
            // The cell's marks, which the page adds to the text, are not written here: a number
            // with a mark would be a text and drop out of a sum. The counted formats show the
            // counted heats instead.
            switch (cell.kind) {
                case CellKind::entered:
                case CellKind::text:
                    // Written as strings, never as formulas, whatever they start with.
                    worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr);
                    break;
                case CellKind::count:
                    // An empty text means there is no value, so the cell stays blank instead of
                    // showing its number.
                    if (!cell.text.empty())
                        worksheet_write_number(ws, row, col, cell.number,
                                               cell.counted ? f.counted : f.number);
                    break;
                case CellKind::seconds:
                    if (!cell.text.empty())
                        worksheet_write_number(ws, row, col, cell.number,
                                               cell.counted ? f.counted_seconds : f.seconds);
                    break;
            }
        }
        ++row;
    }
    // The row already stands past the last one, and one more leaves a blank line. With the title
    // in row 3, the headings in 4 and two competitors in 5 and 6, row is 7 here and 8 is returned.
    return row + 1;
}

// Fills one row from column 0 on, a text to a cell, all in the same format; a null format gives
// the default look.
void write_row(lxw_worksheet* ws, lxw_row_t row, const std::vector<std::string>& texts,
               lxw_format* format) {
    for (std::size_t c = 0; c < texts.size(); ++c) {
        worksheet_write_string(ws, row, static_cast<lxw_col_t>(c), texts[c].c_str(), format);
    }
}

// What the page tells beside the tables: each penalty with the jury's reason, each race of the
// class that does not count and why, each journal that could not be read. A sheet of its own,
// made only when there is something to tell.
void add_notes(lxw_workbook* wb, const Formats& f, const DaySheet& sheet,
               const ClassSheet& standings) {
    // Both lists are gathered before the sheet is added, as the library has no call to take a
    // sheet back.
    std::vector<std::vector<std::string>> penalties, aside;
    // The final comes first, as on the first sheet. The list holds pointers because a list of
    // rankings would copy them.
    for (const Ranking* ranking : {&standings.final_ranking, &standings.qualifying}) {
        for (const SheetRow& r : ranking->rows) {
            for (int32_t k : ranking->heats) {
                for (const Penalty& p : r.heats[k].penalties) {
                    penalties.push_back({r.name, group_text_of(r.group_token),
                                         std::to_string(r.number), "Заезд " + std::to_string(k),
                                         "минус круг", p.reason});
                }
            }
        }
    }
    for (const DayRaceLine& line : sheet.races) {
        // The same test as in class_page; the two must stay alike for the page and the spreadsheet
        // to name the same races.
        if (line.settings.class_token != standings.class_token || line.use == RaceUse::counted)
            continue;
        aside.push_back({race_line_text(line), race_use_text(line.use)});
    }
    for (const RaceNote& note : sheet.notes) aside.push_back({note.journal_name, note.text});
    if (penalties.empty() && aside.empty()) return;

    lxw_worksheet* ws = workbook_add_worksheet(wb, notes_sheet_name);
    // Rows start from 0 again, as this is another sheet.
    lxw_row_t row = 0;
    const std::string title =
        "Примечания: " + class_text_of(standings.class_token) + ", " + day_text(sheet.day);
    worksheet_write_string(ws, row++, 0, title.c_str(), f.title);
    ++row;
    if (!penalties.empty()) {
        worksheet_write_string(ws, row++, 0, "Штрафы", f.title);
        write_row(ws, row++, {"Участник", "Группа", "Номер", "Заезд", "Штраф", "Причина"},
                  f.header);
        // Written as strings, never as formulas, whatever they start with.
        for (const std::vector<std::string>& line : penalties) write_row(ws, row++, line, nullptr);
        ++row;
    }
    if (!aside.empty()) {
        worksheet_write_string(ws, row++, 0, "Не учтены", f.title);
        write_row(ws, row++, {"Заезд", "Почему"}, f.header);
        for (const std::vector<std::string>& line : aside) write_row(ws, row++, line, nullptr);
    }
    // Columns count from 0 and widths are in characters. Both tables share columns 0 and 1; column
    // 5 is used by the penalties alone, for the reason, and so gets the most room.
    worksheet_set_column(ws, 0, 0, 30, nullptr);
    worksheet_set_column(ws, 1, 1, 24, nullptr);
    worksheet_set_column(ws, 5, 5, 40, nullptr);
}

}  // namespace

std::string write_class_xlsx(const std::filesystem::path& path, const DaySheet& sheet,
                             const ClassSheet& standings) {
    // Made up front because two exits use it; it names the file without its folder.
    const std::string failed = "не удалось записать " + path_utf8(path.filename());
    lxw_workbook* wb = workbook_new(path_utf8(path).c_str());
    // There is nothing to close yet. A path that cannot be written does not show here but in
    // workbook_close.
    if (wb == nullptr) return failed;
    // A sheet's name: at most 31 characters, none of []:*?/\ — the class token has none.
    lxw_worksheet* ws = workbook_add_worksheet(wb, standings.class_token.substr(0, 31).c_str());
    Formats f{};
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    f.header = workbook_add_format(wb);
    format_set_bold(f.header);
    // Long headings wrap inside their cell, so the columns can stay narrow.
    format_set_text_wrap(f.header);
    format_set_border(f.header, LXW_BORDER_THIN);
    f.number = workbook_add_format(wb);
    format_set_num_format(f.number, "0");
    f.seconds = workbook_add_format(wb);
    // Rounds only what is shown: the cell keeps its full number for sums, and the spreadsheet
    // program picks the decimal sign by its locale.
    format_set_num_format(f.seconds, "0.00");
    f.counted = workbook_add_format(wb);
    format_set_num_format(f.counted, "0");
    format_set_bold(f.counted);
    format_set_underline(f.counted, LXW_UNDERLINE_SINGLE);
    f.counted_seconds = workbook_add_format(wb);
    format_set_num_format(f.counted_seconds, "0.00");
    format_set_bold(f.counted_seconds);
    format_set_underline(f.counted_seconds, LXW_UNDERLINE_SINGLE);

    lxw_row_t row = 0;
    const std::string title =
        "Итоги дня: " + class_text_of(standings.class_token) + ", " + day_text(sheet.day);
    worksheet_write_string(ws, row++, 0, title.c_str(), f.title);
    worksheet_write_string(ws, row++, 0, rule_line(sheet.best_of).c_str(), nullptr);
    ++row;
    if (!standings.final_ranking.rows.empty()) {
        row = add_ranking(ws, row, f, standings.class_token, standings.final_ranking);
    }
    if (!standings.qualifying.rows.empty()) {
        row = add_ranking(ws, row, f, standings.class_token, standings.qualifying);
    }
    worksheet_set_column(ws, 1, 2, 24, nullptr);
    worksheet_set_column(ws, 3, 3, 11, nullptr);
    // Sheets stand in the order they are added, so this comes after the first one.
    add_notes(wb, f, sheet, standings);
    // Closing writes the file and frees the workbook even when it fails, so wb, ws and the formats
    // must not be used after it.
    return workbook_close(wb) == LXW_NO_ERROR ? std::string() : failed;
}

}  // namespace event
