/*
 * Builds the race's workbook in a temporary file with libxlsxwriter and returns the file's bytes.
 * The sheet is filled first, then the workbook is closed, which is what writes the file, and only
 * then is it read back. A failure at any of these steps gives an empty array, and the temporary
 * file goes away with its object.
 */
#include "results/results_xlsx.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <memory>

#include "results/race_figures.h"
#include "results/results_table.h"

namespace results {
namespace {

// Closes the workbook on the path where filling fails, since closing is also what frees the
// library's memory.
struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// Fills the sheet; false at the first refusal of the library.
bool fill(lxw_workbook* workbook, const protocol::ProtocolInput& input) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Результаты");
    if (sheet == nullptr) return false;
    lxw_format* heading = workbook_add_format(workbook);
    format_set_bold(heading);
    lxw_format* seconds = workbook_add_format(workbook);
    format_set_num_format(seconds, "0.00");

    const std::vector<std::string>& headings = table_headings();
    // Once a write is refused, ok stays false and the short circuit skips all later writes.
    bool ok = true;
    for (std::size_t c = 0; c < headings.size(); ++c) {
        ok = ok && worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), headings[c].c_str(),
                                          heading) == LXW_NO_ERROR;
    }
    const std::string race = race_title(input);
    lxw_row_t row = 1;
    for (const TableRow& r : table_rows(input)) {
        ok = ok && worksheet_write_string(sheet, row, 0, race.c_str(), nullptr) == LXW_NO_ERROR;
        ok = ok && worksheet_write_number(sheet, row, 1, r.racer, nullptr) == LXW_NO_ERROR;
        ok = ok && worksheet_write_number(sheet, row, 2, r.place, nullptr) == LXW_NO_ERROR;
        // A racer without laps keeps its row, with the last three cells left blank, so that no
        // zeros enter a sum or an average.
        if (r.lap > 0) {
            ok = ok && worksheet_write_number(sheet, row, 3, r.lap, nullptr) == LXW_NO_ERROR;
            ok = ok && worksheet_write_number(sheet, row, 4, seconds_value(r.lap_ms), seconds) ==
                           LXW_NO_ERROR;
            ok = ok && worksheet_write_number(sheet, row, 5, seconds_value(r.from_start_ms),
                                              seconds) == LXW_NO_ERROR;
        }
        ++row;
    }
    worksheet_set_column(sheet, 0, 0, 48, nullptr);
    worksheet_set_column(sheet, 1, 3, 9, nullptr);
    worksheet_set_column(sheet, 4, 5, 19, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    return ok;
}

}  // namespace

QByteArray results_xlsx(const protocol::ProtocolInput& input) {
    // The library writes to a named file only; the bytes go beside the protocol through the same
    // save file as the page and the table.
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("ecoboard-XXXXXX.xlsx")));
    if (!file.open()) return {};
    const QByteArray name = QFile::encodeName(file.fileName());
    // Only the handle is closed; the file and its unique name remain for the library to write to.
    file.close();
    {
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new(name.constData()));
        if (!workbook || !fill(workbook.get(), input)) return {};
        // The pointer is released first because closing frees the workbook even on an error; the
        // deleter would otherwise close it a second time.
        if (workbook_close(workbook.release()) != LXW_NO_ERROR) return {};
    }
    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly)) return {};
    return written.readAll();
}

}  // namespace results
