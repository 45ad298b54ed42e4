/*
 * Sorts request targets into routes and holds the name rules that the folder code applies again
 * before it opens a file. A target loses its query, is compared with the fixed paths, then tried
 * as a judge link and last as a results file, whose name is decoded before it is checked. Whatever
 * fits nowhere becomes a default Route, which is not_found. The code keeps no state and touches no
 * disk, so a results_file route says that the name is allowed, not that the file exists.
 */
#include "web/routes.h"

#include <array>
#include <cstdint>

namespace web {

namespace {

constexpr std::size_t max_name_bytes = 255;

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False on a malformed escape.
bool percent_decode(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the sign is at 1 and 1 + 2 reaches the
        // size 3, so it is refused, while "%41" passes and gives "A".
        if (i + 2 >= text.size()) return false;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<char>(high * 16 + low));
        // Steps over the digits, so decoded output is never decoded again: "%2541" becomes "%41",
        // not "A".
        i += 2;
    }
    return true;
}

bool safe_name(std::string_view name) {
    // The limit counts bytes, and a Cyrillic letter takes two in UTF-8. Refusing the empty name
    // here also keeps name.back() below valid.
    if (name.empty() || name.size() > max_name_bytes) return false;
    if (name == "." || name == "..") return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
        // Separators and what Windows reads as a drive or a stream.
        if (c == '/' || c == '\\' || c == ':') return false;
    }
    // Windows drops trailing dots and spaces, so "a.html." would open "a.html" there.
    if (name.back() == '.' || name.back() == ' ') return false;
    return is_utf8(name);
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t code = 0;
        // 0xc0 and 0xc1 could only begin overlong forms, 0x80 to 0xbf only continue a sequence,
        // and leads above 0xf4 would pass 0x10ffff; all of these fall to the last branch.
        if (lead >= 0xc2 && lead <= 0xdf) {
            extra = 1;
            code = lead & 0x1fu;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            extra = 2;
            code = lead & 0x0fu;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            extra = 3;
            code = lead & 0x07u;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xc0u) != 0x80u) return false;
            // Each following byte adds six bits: 0xd0 0x98 starts as 0x10 and becomes 0x418, the
            // letter "И".
            code = (code << 6) | (next & 0x3fu);
        }
        // Indexed by the count of following bytes. 0xe0 0x80 0x80 decodes to 0, below the 0x800
        // that three bytes must reach, and is refused as overlong.
        static constexpr std::array<uint32_t, 4> smallest{0, 0x80, 0x800, 0x10000};
        if (code < smallest[static_cast<std::size_t>(extra)] || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

bool is_results_page_name(std::string_view name) {
    return safe_name(name) && ends_with(name, ".html") && name.size() > 5;
}

// "Сезон <class> yyyy.html", ".xlsx", ".csv": a season's sheets.
bool is_season_sheet_name(std::string_view name) {
    constexpr std::string_view head = "Сезон ";
    if (!safe_name(name) || name.substr(0, head.size()) != head) return false;
    std::string_view rest = name.substr(head.size());
    for (const std::string_view suffix : {".html", ".xlsx", ".csv"}) {
        if (!ends_with(rest, suffix)) continue;
        rest.remove_suffix(suffix.size());
        const std::size_t space = rest.find(' ');
        // The first space must be followed by exactly four digits: in "A 2024" it is at 1, and 1 +
        // 5 is the size 6. A class containing a space therefore fails.
        return space > 0 && space != std::string_view::npos && space + 5 == rest.size() &&
               all_digits(rest.substr(space + 1));
    }
    return false;
}

bool is_standings_sheet_name(std::string_view name) {
    if (is_season_sheet_name(name)) return true;
    if (!safe_name(name)) return false;
    constexpr std::string_view head = "Итоги ";
    if (name.substr(0, head.size()) != head) return false;
    std::string_view rest = name.substr(head.size());
    std::string_view stem;
    std::string_view suffix_found;
    for (const std::string_view suffix : {".html", ".xlsx", ".csv"}) {
        if (ends_with(rest, suffix)) {
            stem = rest.substr(0, rest.size() - suffix.size());
            suffix_found = suffix;
            break;
        }
    }
    // "<class> dd-mm-yyyy": a class token of its own, then the date.
    constexpr std::size_t date_size = 10;
    // The shortest stem is one byte of class, a space and the ten of the date, as in "A
    // 01-02-2024". This also keeps the substr positions below from wrapping under zero.
    if (stem.size() < date_size + 2) return false;
    const std::string_view date = stem.substr(stem.size() - date_size);
    std::string_view token = stem.substr(0, stem.size() - date_size - 1);
    // The final's ranking is a table of its own: "<class> Final dd-mm-yyyy.csv".
    constexpr std::string_view final_word = " Final";
    // Only a .csv sheet sheds the word; in the other formats its space stays in the token and the
    // name is refused below.
    if (suffix_found == ".csv" && ends_with(token, final_word)) {
        token = token.substr(0, token.size() - final_word.size());
    }
    if (stem[stem.size() - date_size - 1] != ' ' || token.empty() ||
        token.find(' ') != std::string_view::npos) {
        return false;
    }
    return all_digits(date.substr(0, 2)) && date[2] == '-' && all_digits(date.substr(3, 2)) &&
           date[5] == '-' && all_digits(date.substr(6, 4));
}

// A name without the ending gives an empty string; "a.html" gives "a.txt".
std::string protocol_of_page(std::string_view page_name) {
    if (!ends_with(page_name, ".html")) return {};
    return std::string(page_name.substr(0, page_name.size() - 5)) + ".txt";
}

bool is_judge_token(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool same_token(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Every byte is looked at, whichever differ.
    unsigned difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A bit that differs once stays set, so the result is zero only when every pair of bytes
        // is equal.
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    }
    return difference == 0;
}

Route route_for(std::string_view target) {
    const std::size_t query = target.find('?');
    const std::string_view path = target.substr(0, query);
    if (path == "/") return {RouteKind::live_page, {}};
    if (path == "/state.json") return {RouteKind::state_json, {}};
    if (path == "/live") return {RouteKind::live_socket, {}};
    if (path == "/results" || path == "/results/") return {RouteKind::results_index, {}};
    constexpr std::string_view judge = "/judge/";
    if (path.substr(0, judge.size()) == judge) {
        std::string_view rest = path.substr(judge.size());
        constexpr std::string_view socket = "/socket";
        RouteKind kind = RouteKind::judge_page;
        // The ending is removed only if something stands before it. A token has no slash, so a
        // page link cannot be mistaken for a socket link.
        if (rest.size() > socket.size() && rest.substr(rest.size() - socket.size()) == socket) {
            rest.remove_suffix(socket.size());
            kind = RouteKind::judge_socket;
        }
        // Only the token's form is checked here, not whether a judge holds it.
        if (!is_judge_token(rest)) return {};
        return {kind, std::string(rest)};
    }
    constexpr std::string_view folder = "/results/";
    if (path.substr(0, folder.size()) != folder) return {};
    std::string name;
    // Decoding comes first so that an escaped separator is seen: "..%2Fa.html" becomes "../a.html"
    // and is refused.
    if (!percent_decode(path.substr(folder.size()), name) || !safe_name(name)) return {};
    if (!is_results_page_name(name) && !is_standings_sheet_name(name)) return {};
    return {RouteKind::results_file, std::move(name)};
}

}  // namespace web
