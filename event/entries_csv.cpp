/*
 * Reads a competitors' table into entries and writes entries back as such a table. Reading goes
 * from the raw bytes through size, byte-order mark and encoding checks to the CSV reader, then
 * maps the header to column positions and builds one entry per row. Class, group, number and
 * transponder rules come from event/entries. The first fault ends the import through refused,
 * which returns a result with no entries, so rows already read are dropped.
 */
#include "event/entries_csv.h"

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "event/csv_text.h"

namespace event {
namespace {

constexpr std::size_t column_count = std::size(entries_columns);
// Counts from the front of entries_columns, so a required column has to stand among its first
// four.
constexpr std::size_t required_columns = 4;

std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::string line_fault(std::size_t line, const std::string& what) {
    return "Строка " + std::to_string(line) + ": " + what;
}

// Looks at the header row alone, so punctuation in names or clubs has no say.
// "Класс;Группа;Номер;Участник" has three semicolons and no comma, giving ';'; a tie gives a
// comma.
char separator_of(std::string_view text) {
    const std::string_view header = text.substr(0, text.find_first_of("\r\n"));
    std::size_t commas = 0, semicolons = 0;
    for (char c : header) {
        commas += c == ',';
        semicolons += c == ';';
    }
    return semicolons > commas ? ';' : ',';
}

// The whole text must be a number: "3a", "+3", an empty text and a value too large for int32_t all
// give nullopt, while "03" gives 3.
std::optional<int32_t> number_of(std::string_view text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

EntriesImport refused(std::string fault) {
    EntriesImport out;
    out.fault = std::move(fault);
    return out;
}

}  // namespace

EntriesImport parse_entries_csv(std::string_view bytes) {
    // Refused by size first, before the scans and the parse spend time on it.
    if (bytes.size() > largest_entries_file) {
        return refused("Файл больше 2 МБ: это не список участников");
    }
    // A file saved again by a program that adds its own mark may carry two or more.
    while (bytes.starts_with(utf8_bom)) bytes.remove_prefix(utf8_bom.size());
    if (const std::size_t line = first_line_not_utf8(bytes); line != 0) {
        return refused(
            line_fault(line, "текст не в кодировке UTF-8 (сохраните файл как CSV UTF-8)"));
    }
    const CsvRead table = read_csv(bytes, separator_of(bytes));
    if (!table.fault.empty()) return refused(table.fault);
    if (table.rows.empty()) return refused("Строка 1: файл пуст, нет строки заголовка");

    const CsvRow& header = table.rows.front();
    // at[c] is where column c of entries_columns stands in this file, or empty if the file lacks
    // it. Headings not in the list are passed over, so extra columns do no harm.
    std::array<std::optional<std::size_t>, column_count> at{};
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string_view name = trimmed(header.fields[i]);
        for (std::size_t c = 0; c < column_count; ++c) {
            if (name != entries_columns[c]) continue;
            if (at[c]) {
                return refused(
                    line_fault(header.line, "столбец «" + std::string(name) + "» указан дважды"));
            }
            at[c] = i;
        }
    }
    for (std::size_t c = 0; c < required_columns; ++c) {
        if (!at[c]) {
            return refused(
                line_fault(header.line, "нет столбца «" + std::string(entries_columns[c]) + "»"));
        }
    }

    EntriesImport out;
    // The file's line of each transponder of a group.
    std::map<std::tuple<std::string, std::string, uint32_t>, std::size_t> carried;
    // The same two uniqueness rules as entries_fault, kept here as well so that the message can
    // name the file's line instead of the entry's place in the list.
    std::set<std::tuple<std::string, std::string, int32_t>> taken;
    // Row 0 is the header.
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        const CsvRow& row = table.rows[r];
        const auto field = [&](std::size_t c) -> std::string {
            // An absent optional column and a row shorter than the header both read as empty text,
            // which the later checks accept for club, start number and transponder.
            if (!at[c] || *at[c] >= row.fields.size()) return {};
            // Outer blanks go first, then csv_untext works on what is left.
            return csv_untext(trimmed(row.fields[*at[c]]));
        };
        Entry e;
        // The indices here and below are positions in entries_columns, so reordering that array
        // means changing them too.
        const std::string class_text = field(0), group_text = field(1), number_text = field(2);
        const std::optional<std::string> class_token = class_token_of(class_text);
        if (!class_token)
            return refused(line_fault(row.line, "неизвестный класс «" + class_text + "»"));
        const std::optional<std::string> group_token = group_token_of(group_text);
        if (!group_token) {
            return refused(line_fault(row.line, "неизвестная группа «" + group_text + "»"));
        }
        // Checked before entry_fault so that the message can quote the text as typed, even when it
        // is no number at all.
        const std::optional<int32_t> number = number_of(number_text);
        if (!number || *number < 1 || *number > 12) {
            return refused(line_fault(row.line, "номер «" + number_text + "» вне 1-12"));
        }
        e.class_token = *class_token;
        e.group_token = *group_token;
        e.number = *number;
        e.name = field(3);
        e.club = field(4);
        e.start_number = field(5);
        // Normalised before entry_fault, which takes upper-case digits only: "1a" in the file is
        // kept as "1A".
        e.transponder = transponder_of_text(field(6));
        if (const std::string fault = entry_fault(e); !fault.empty()) {
            return refused(line_fault(row.line, fault));
        }
        if (!taken.emplace(e.class_token, e.group_token, e.number).second) {
            return refused(line_fault(
                row.line, "номер " + std::to_string(e.number) + " в этой группе уже занят"));
        }
        if (!e.transponder.empty()) {
            // This at hides the column positions inside the block; here it points to the map
            // element, whose value is the line that first carried the transponder.
            const auto [at, fresh] = carried.try_emplace(
                {e.class_token, e.group_token, transponder_number(e.transponder)}, row.line);
            if (!fresh) {
                return refused(line_fault(
                    row.line, "транспондер " + e.transponder + " уже у участника строки " +
                                  std::to_string(at->second) + " в этой группе"));
            }
        }
        // Moved only after the last use of e; the set and the map hold their own copies of the
        // tokens.
        out.entries.push_back(std::move(e));
    }
    return out;
}

// The fields must follow the order of entries_columns, because the header is written from that
// array. The header has commas and no semicolon, so separator_of picks the comma when the table is
// read back.
std::string entries_csv(const std::vector<Entry>& entries) {
    std::string out(utf8_bom);
    for (std::size_t c = 0; c < column_count; ++c) {
        if (c > 0) out += ',';
        out += entries_columns[c];
    }
    out += "\r\n";
    for (const Entry& e : entries) {
        out += csv_text(class_text_of(e.class_token)) + ',' +
               csv_text(group_text_of(e.group_token)) + ',' + std::to_string(e.number) + ',' +
               csv_text(e.name) + ',' + csv_text(e.club) + ',' + csv_text(e.start_number) + ',' +
               csv_text(e.transponder) + "\r\n";
    }
    return out;
}

}  // namespace event
