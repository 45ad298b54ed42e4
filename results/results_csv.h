#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/protocol_text.h"
#include "results/racer_names.h"

namespace results {

// The table's columns in their order: where each stands in a row, and the header row's names.
namespace csv_column {
enum : std::size_t { race, racer, place, lap, lap_time, from_start, count };
}
inline constexpr std::array<std::string_view, csv_column::count> results_csv_columns{
    "Гонка", "Гонщик", "Место", "Круг", "Время круга, с", "Время от старта, с"};
// Where any racer of the race has a name, this column follows "Гонщик".
inline constexpr std::string_view results_csv_name_column = "Участник";

// One field, quoted when it holds a comma, a quote or a line break, quotes doubled; one that
// starts as a formula would ('=', '+', '-', '@', a tab or CR) is quoted after an apostrophe.
std::string csv_field(const std::string& text);
// The race as a spreadsheet table: UTF-8 with a byte-order mark (so that a
// spreadsheet takes it for UTF-8 without asking), a header row, CR LF after
// every row, one row per racer and lap in racer-number order. A racer without
// laps still gets one row, with its place and empty lap fields. Where any racer has a name, a
// column "Участник" after "Гонщик" gives it.
std::string results_csv(const protocol::ProtocolInput& input, const RacerNames& names = {});

}  // namespace results
