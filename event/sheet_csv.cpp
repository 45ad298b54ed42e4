/*
 * Writes a ranking as CSV by walking the columns of sheet_table, once for the headings and once
 * per row, so both have the same number of fields.
 */
#include "event/sheet_csv.h"

#include "event/csv_text.h"
#include "event/sheet_columns.h"

namespace event {

std::string ranking_csv(const Ranking& ranking) {
    std::string out(utf8_bom);
    // Joins fields as they are, so each must already be quoted or escaped as needed.
    const auto add_row = [&out](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += ',';
            out += fields[i];
        }
        out += "\r\n";
    };
    const std::vector<SheetColumn> columns = sheet_table(ranking.heats);
    std::vector<std::string> fields;
    for (const SheetColumn& column : columns) fields.push_back(csv_plain(column.heading));
    add_row(fields);
    for (const SheetRow& row : ranking.rows) {
        fields.clear();
        for (const SheetColumn& column : columns) {
            const SheetCell cell = column.cell(row);
            // Typed text goes through csv_text and the program's own through csv_plain; numbers go
            // in bare. The marks are left out, which keeps laps readable as numbers. A new kind
            // needs its own case, or its field would be skipped and the row would shift left.
            switch (cell.kind) {
                case CellKind::entered:
                    fields.push_back(csv_text(cell.text));
                    break;
                case CellKind::text:
                    fields.push_back(csv_plain(cell.text));
                    break;
                case CellKind::count:
                case CellKind::seconds:
                    fields.push_back(cell.text);
                    break;
            }
        }
        add_row(fields);
    }
    return out;
}

}  // namespace event
