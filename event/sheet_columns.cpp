/*
 * Builds the day's sheet as a list of columns, each holding a heading and a function that makes a
 * cell from a row. Writers walk the list and call each function per row, so a column added here
 * reaches them without a change to their loops. The small helpers fill a cell's kind, text and
 * number together.
 */
#include "event/sheet_columns.h"

#include "event/entries.h"

namespace event {
namespace {

// Leaves the number at 0 and the marks empty, which suits texts and also the blank cells of heats
// not raced.
SheetCell cell_of(CellKind kind, std::string text) {
    SheetCell cell;
    cell.kind = kind;
    cell.text = std::move(text);
    return cell;
}

SheetCell count(int64_t n) {
    return {CellKind::count, std::to_string(n), static_cast<double>(n), {}, false};
}

// Text and number come from the same centiseconds: 12345 gives the number 123.45.
SheetCell seconds(int64_t centiseconds) {
    return {CellKind::seconds,
            centiseconds_text(centiseconds),
            static_cast<double>(centiseconds) / 100.0,
            {},
            false};
}

SheetColumn row_column(std::string heading, std::function<SheetCell(const SheetRow&)> cell) {
    return {std::move(heading), 0, std::move(cell)};
}

}  // namespace

// Gives five row columns, two for each heat and three totals, so four heats make 16.
// leading_columns and trailing_columns in the header must be kept in step with the lists here.
std::vector<SheetColumn> sheet_table(const std::vector<int32_t>& heats) {
    std::vector<SheetColumn> out = {
        row_column("Место", [](const SheetRow& r) { return count(r.place); }),
        row_column("Участник",
                   [](const SheetRow& r) { return cell_of(CellKind::entered, r.name); }),
        row_column("Клуб", [](const SheetRow& r) { return cell_of(CellKind::entered, r.club); }),
        row_column("Группа",
                   [](const SheetRow& r) {
                       return cell_of(CellKind::text, group_text_of(r.group_token));
                   }),
        row_column("Номер", [](const SheetRow& r) { return count(r.number); }),
    };
    for (const int32_t k : heats) {
        // The heat's number is the index itself, with no 1 taken off, so a row's heats must reach
        // at least index k. k is captured by value because the functions outlive the loop.
        const auto heat = [k](const SheetRow& r) -> const HeatCell& {
            return r.heats[static_cast<std::size_t>(k)];
        };
        out.push_back({"Заезд " + std::to_string(k) + ", круги", k, [heat](const SheetRow& r) {
                           const HeatCell& h = heat(r);
                           SheetCell cell = h.raced ? count(h.laps) : cell_of(CellKind::count, {});
                           // Penalties are set first and the star is appended: two penalties in a
                           // counted heat give " −2*". Both marks go on the laps cell alone, while
                           // the counted flag is set on the seconds cell too.
                           if (!h.penalties.empty())
                               cell.marks = " −" + std::to_string(h.penalties.size());
                           if (h.counted) cell.marks += "*";
                           cell.counted = h.counted;
                           return cell;
                       }});
        out.push_back({"Заезд " + std::to_string(k) + ", секунды", k, [heat](const SheetRow& r) {
                           const HeatCell& h = heat(r);
                           SheetCell cell =
                               h.raced ? seconds(h.centiseconds) : cell_of(CellKind::seconds, {});
                           cell.counted = h.counted;
                           return cell;
                       }});
    }
    out.push_back(
        row_column("Штраф, круги", [](const SheetRow& r) { return count(r.penalty_laps); }));
    out.push_back(row_column("Круги", [](const SheetRow& r) { return count(r.total_laps); }));
    out.push_back(
        row_column("Секунды", [](const SheetRow& r) { return seconds(r.total_centiseconds); }));
    return out;
}

// Taken from the full table, so headings cannot drift from the cells.
std::vector<std::string> sheet_columns(const std::vector<int32_t>& heats) {
    std::vector<std::string> out;
    for (const SheetColumn& column : sheet_table(heats)) out.push_back(column.heading);
    return out;
}

}  // namespace event
