#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace event {

inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// A text field of a table a spreadsheet opens: one that a spreadsheet would take for a formula
// (it starts with "=", "+", "-", "@", a tab or a carriage return) gets an apostrophe in front, and
// the field is quoted when it holds the separator, a quote or a line break, quotes doubled.
std::string csv_text(std::string_view text, char separator = ',');
// The same quoting for a field that is a number written by the program itself.
std::string csv_plain(std::string_view text, char separator = ',');
// The text of a field read back: the apostrophe csv_text put before a formula starter taken away.
std::string csv_untext(std::string_view field);

struct CsvRow {
    std::size_t line = 0;  // the line (from 1) the row starts on
    std::vector<std::string> fields;
};
struct CsvRead {
    std::vector<CsvRow> rows;
    std::string fault;  // "Строка N: ..." when the text is no table; empty otherwise
};
// Quoted fields may hold the separator, doubled quotes and line breaks. Rows of only empty
// fields are left out.
CsvRead read_csv(std::string_view text, char separator);

// Whether the bytes are UTF-8 throughout; the line (from 1) of the first that is not, or 0.
std::size_t first_line_not_utf8(std::string_view bytes);

}  // namespace event
