#include "event/sheet_csv.h"

#include "event/csv_text.h"
#include "event/entries.h"
#include "event/sheet_columns.h"

namespace event {

std::string ranking_csv(const Ranking& ranking) {
    std::string out(utf8_bom);
    const auto add_row = [&out](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += ',';
            out += fields[i];
        }
        out += "\r\n";
    };
    std::vector<std::string> header;
    for (const std::string& name : sheet_columns(ranking.heats)) header.push_back(csv_plain(name));
    add_row(header);
    for (const SheetRow& row : ranking.rows) {
        std::vector<std::string> fields = {
            std::to_string(row.place), csv_text(row.name), csv_text(row.club),
            csv_plain(group_text_of(row.group_token)), std::to_string(row.number)};
        for (int32_t k : ranking.heats) {
            const HeatCell& cell = row.heats[k];
            fields.push_back(cell.raced ? std::to_string(cell.laps) : "");
            fields.push_back(cell.raced ? centiseconds_text(cell.centiseconds) : "");
        }
        fields.push_back(std::to_string(row.penalty_laps));
        fields.push_back(std::to_string(row.total_laps));
        fields.push_back(centiseconds_text(row.total_centiseconds));
        add_row(fields);
    }
    return out;
}

}  // namespace event
