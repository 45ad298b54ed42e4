/*
 * Writes and reads delimited text, and finds where bytes stop being UTF-8. csv_text guards a
 * would-be formula with an apostrophe and hands over to csv_plain for the quoting. read_csv undoes
 * the quoting alone, so the apostrophe stays until the caller passes the field through csv_untext.
 */
#include "event/csv_text.h"

#include <algorithm>

namespace event {
namespace {

bool formula_starter(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// An apostrophe goes before a formula starter, and before apostrophes that precede one, so that
// reading back takes exactly one away.
bool needs_apostrophe(std::string_view text) {
    // "=1" is written as "'=1", and "'=1" as "''=1", so the two stay apart when read back; "'abc"
    // is left as it is.
    const std::size_t at = text.find_first_not_of('\'');
    return at != std::string_view::npos && formula_starter(text[at]);
}

}  // namespace

std::string csv_plain(std::string_view text, char separator) {
    // The closing zero ends the set for find_first_of, which takes it as a C string.
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    if (text.find_first_of(special) == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csv_text(std::string_view text, char separator) {
    if (needs_apostrophe(text)) {
        return csv_plain("'" + std::string(text), separator);
    }
    return csv_plain(text, separator);
}

std::string csv_untext(std::string_view field) {
    // The test runs on what would remain: "'=1" loses its apostrophe, while "'abc" keeps it
    // because csv_text would not have added one.
    if (!field.empty() && field.front() == '\'' && needs_apostrophe(field.substr(1))) {
        field.remove_prefix(1);
    }
    return std::string(field);
}

// One pass with two flags: quoted holds between the quotes, after_quote from the closing quote to
// the next separator or line break. Both faults drop the rows gathered so far, so the result is
// either the table or a message.
CsvRead read_csv(std::string_view text, char separator) {
    CsvRead out;
    CsvRow row;
    std::string field;
    std::size_t line = 1;
    row.line = 1;
    bool quoted = false;
    bool after_quote = false;  // the field's closing quote has been read
    const auto end_row = [&] {
        row.fields.push_back(std::move(field));
        // A moved-from string has no promised contents, so it is cleared before the next field.
        field.clear();
        const bool blank = std::all_of(row.fields.begin(), row.fields.end(),
                                       [](const std::string& f) { return f.empty(); });
        if (!blank) out.rows.push_back(std::move(row));
        row = CsvRow{};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    after_quote = true;
                }
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == separator) {
            row.fields.push_back(std::move(field));
            field.clear();
            after_quote = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            end_row();
            after_quote = false;
            ++line;
            row.line = line;
        } else if (c == '"' && field.empty() && !after_quote) {
            quoted = true;
        } else if (after_quote) {
            out.fault = "Строка " + std::to_string(line) + ": текст после закрывающей кавычки";
            out.rows.clear();
            return out;
        } else {
            // A quote in the middle of an unquoted field also lands here and is kept as an
            // ordinary character.
            field += c;
        }
    }
    if (quoted) {
        out.fault = "Строка " + std::to_string(row.line) + ": кавычка не закрыта";
        out.rows.clear();
        return out;
    }
    // Ends a last row that has no line break. For "a," one field is stored and an empty one is
    // pending, which gives two fields; after a closing line break nothing is pending.
    if (!field.empty() || !row.fields.empty()) end_row();
    return out;
}

std::size_t first_line_not_utf8(std::string_view bytes) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n') ++line;
        std::size_t length = 0;
        uint32_t code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        } else {
            return line;
        }
        if (i + length > bytes.size()) return line;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return line;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past the last plane.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return line;
        }
        i += length;
    }
    return 0;
}

}  // namespace event
