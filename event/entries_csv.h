#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "event/entries.h"

namespace event {

// The column names of the entries table, the first four required. A table written before the
// transponders has no such column and reads as it did.
inline constexpr std::string_view entries_columns[] = {
    "Класс", "Группа", "Номер", "Участник", "Клуб", "Стартовый номер", "Транспондер"};
// A list of a day's competitors is far smaller than this.
inline constexpr std::size_t largest_entries_file = 2 << 20;

struct EntriesImport {
    std::vector<Entry> entries;  // all of the file, or none
    std::string fault;           // why the file was refused, naming its line; empty when taken
    bool ok() const { return fault.empty(); }
};

// A table a spreadsheet writes: UTF-8 with or without byte-order marks (any number before the
// header), comma or semicolon separated (the header row decides), a header row naming the
// columns in any order. Every row is checked before any is taken.
EntriesImport parse_entries_csv(std::string_view bytes);

// The list as such a table: UTF-8 with a byte-order mark, comma-separated, CR LF after each row,
// the class and group as the board names them; read back by parse_entries_csv as it was.
std::string entries_csv(const std::vector<Entry>& entries);

}  // namespace event
