// The day's sheet page of a class with six heats, long names and a final, written to the file
// given, for sheet_layout_check.mjs.
#include <cstdio>
#include <fstream>
#include <string>

#include "event/sheet_page.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    event::DaySheet sheet;
    sheet.day = {2026, 5, 17};
    event::ClassSheet standings;
    standings.class_token = "Eco-expert";
    const char* names[] = {"Александров Константин", "Преображенская Ярослава",
                           "Вознесенский-Петров Илья", "Иванов И."};
    // Builds a ranking of `rows` racers over `heats` heats, repeating the four names in turn.
    const auto ranking = [&](bool final, int heats, int rows) {
        event::Ranking r;
        r.final = final;
        for (int k = 1; k <= heats; ++k) r.heats.push_back(k);
        for (int i = 0; i < rows; ++i) {
            event::SheetRow row;
            row.place = i + 1;
            row.name = names[i % 4];
            row.named = true;
            row.club = "Клуб юных моделистов";
            row.group_token = final ? "Final" : "Group1";
            row.number = i + 1;
            for (int k = 1; k <= heats; ++k) {
                event::HeatCell& h = row.heats[static_cast<std::size_t>(k)];
                // Leaves gaps in the table: the first row misses heat 5, the fifth row heats 1 and
                // 6. Heats count from 1, and only raced ones among the first three are marked as
                // counted.
                h.raced = (i + k) % 5 != 0;
                h.laps = 30 - i;
                h.centiseconds = 12'345 + 100 * k;
                h.counted = h.raced && k <= 3;
            }
            row.penalty_laps = i % 2;
            // Computed from the row's position, not summed from its cells: the second row gets 3 *
            // 29 - 1 = 86 laps.
            row.total_laps = 3 * (30 - i) - row.penalty_laps;
            row.total_centiseconds = 98'765;
            r.rows.push_back(row);
        }
        return r;
    };
    standings.final_ranking = ranking(true, 1, 3);
    // Six heats and twelve rows make the wide, long table; the final stays small with one heat and
    // three rows.
    standings.qualifying = ranking(false, 6, 12);
    sheet.classes.push_back(standings);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program returns.
    std::ofstream(argv[1], std::ios::binary) << event::class_page(sheet, sheet.classes[0]);
    return 0;
}
