/*
 * Turns what people type or import about competitors into the tokens and transponder form the
 * entries use, checks rows and whole lists, and finds who drives a boat in a heat. The lookups
 * scan the engine's class, group and heat tables in order, so item texts and tokens live there
 * alone. Faults come back as text, with an empty string meaning none, and entries_fault runs
 * entry_fault on each row before its own checks across rows.
 */
#include "event/entries.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "engine/race_params.h"

namespace event {
namespace {

// Cuts at the first comma or space, so "Эксперт, 6 мин" gives "Эксперт". Both separators are
// ASCII, so a cut never splits a UTF-8 letter.
std::string_view first_word(std::string_view text) {
    const std::size_t end = text.find_first_of(", ");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// Folds only A-Z, so Cyrillic bytes must match exactly. The four-iterator std::equal also rejects
// texts of different lengths.
bool same_ascii_nocase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

constexpr std::size_t longest_transponder = 8;

bool hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An unknown token comes back unchanged, so a caller always has something to show.
template <typename Table>
std::string text_of(const Table& table, std::string_view token) {
    for (const auto& row : table) {
        if (token == row.token) return row.item;
    }
    return std::string(token);
}

}  // namespace

std::optional<std::string> class_token_of(std::string_view text) {
    for (const engine::ClassEntry& row : engine::class_table) {
        // Item text and its first word must match exactly; only the token ignores ASCII case. The
        // first matching row wins, and the table's own spelling of the token is returned.
        if (text == row.item || text == first_word(row.item) ||
            same_ascii_nocase(text, row.token)) {
            return std::string(row.token);
        }
    }
    return std::nullopt;
}

std::optional<std::string> group_token_of(std::string_view text) {
    for (const engine::NamedEntry& row : engine::group_table) {
        if (text == row.item || same_ascii_nocase(text, row.token)) return std::string(row.token);
    }
    return std::nullopt;
}

std::string class_text_of(std::string_view token) {
    return text_of(engine::class_table, token);
}
std::string group_text_of(std::string_view token) {
    return text_of(engine::group_table, token);
}
std::string heat_text_of(std::string_view token) {
    return text_of(engine::heat_table, token);
}

int32_t heat_number_of(std::string_view token) {
    for (std::size_t i = 0; i < engine::heat_table.size(); ++i) {
        // The heat's number is its position in the table counted from 1, so the order of
        // heat_table matters: a token at index 2 gives 3.
        if (token == engine::heat_table[i].token) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

// Blank text becomes the empty string, which means no transponder. Text with a non-hex character
// is returned trimmed but with its case kept, so the fault message quotes what was typed.
std::string transponder_of_text(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    std::string out(text.substr(begin, text.find_last_not_of(" \t") - begin + 1));
    if (!std::all_of(out.begin(), out.end(), hex_digit)) return out;
    for (char& c : out) {
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    }
    return out;
}

// Needs hex digits only, at most 8 of them, which just fill 32 bits; entry_fault makes sure of
// both. Leading zeros vanish: "1A" is 1 * 16 + 10 = 26, and so is "01A".
uint32_t transponder_number(std::string_view hex) {
    uint32_t value = 0;
    for (const char c : hex) {
        // Setting bit 0x20 lowers an ASCII letter, so 'A' and 'a' both give 10.
        const uint32_t digit = c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
        value = value * 16 + digit;
    }
    return value;
}

std::string entry_fault(const Entry& entry) {
    if (!class_token_of(entry.class_token)) return "неизвестный класс «" + entry.class_token + "»";
    if (!group_token_of(entry.group_token)) return "неизвестная группа «" + entry.group_token + "»";
    if (entry.number < 1 || entry.number > engine::keyed_racers) {
        return "номер " + std::to_string(entry.number) + " вне 1-12";
    }
    if (entry.name.find_first_not_of(" \t") == std::string::npos) return "пустое имя участника";
    const std::string& t = entry.transponder;
    // Kept as the decoder's window shows it, so that one transponder is never two texts.
    const bool upper_hex = std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    });
    // An empty transponder passes here, since all_of over no characters is true.
    if (!upper_hex) {
        return "транспондер «" + t + "» — не шестнадцатеричный номер (цифры 0-9 и буквы A-F)";
    }
    if (t.size() > longest_transponder) return "транспондер «" + t + "» длиннее 8 цифр";
    return {};
}

// Stops at the first fault. The row's own check comes first because transponder_number relies on
// it.
std::string entries_fault(const std::vector<Entry>& entries) {
    std::set<std::tuple<std::string, std::string, int32_t>> taken;
    // A transponder counts for one boat of a heat: within a group it is one competitor's.
    std::map<std::tuple<std::string, std::string, uint32_t>, std::size_t> carried;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::string row = "Строка " + std::to_string(i + 1) + ": ";
        if (std::string fault = entry_fault(e); !fault.empty()) return row + fault;
        if (!taken.emplace(e.class_token, e.group_token, e.number).second) {
            return row + "номер " + std::to_string(e.number) + " уже занят в этой группе";
        }
        // Boats without a transponder must not clash with each other, so they never enter the map.
        if (e.transponder.empty()) continue;
        // try_emplace leaves an existing element alone, so at->second is still the index of the
        // first row with this transponder, and the message adds 1 to it.
        const auto [at, fresh] = carried.try_emplace(
            {e.class_token, e.group_token, transponder_number(e.transponder)}, i);
        if (!fresh) {
            return row + "транспондер " + e.transponder + " уже у участника строки " +
                   std::to_string(at->second + 1) + " в этой группе";
        }
    }
    return {};
}

// The pointer leads into the caller's vector and holds only until that vector changes; null when
// nothing matches.
const Entry* find_entry(const std::vector<Entry>& entries, std::string_view class_token,
                        std::string_view group_token, int32_t number) {
    for (const Entry& e : entries) {
        if (e.class_token == class_token && e.group_token == group_token && e.number == number) {
            return &e;
        }
    }
    return nullptr;
}

// With one override putting entry 5 on boat 3, boat 3 gives entry 5 and boat 5 gives null, so one
// competitor is not credited with two boats.
const Entry* entry_for_boat(const std::vector<Entry>& entries,
                            const std::vector<HeatOverride>& overrides,
                            std::string_view class_token, std::string_view group_token,
                            std::string_view heat_token, int32_t boat) {
    bool moved_away = false;
    for (const HeatOverride& o : overrides) {
        if (o.class_token != class_token || o.group_token != group_token ||
            o.heat_token != heat_token) {
            continue;
        }
        // The boat's own override wins even if its entry was moved elsewhere, and there is no
        // fallback to the boat's number when the named entry is missing.
        if (o.boat == boat) return find_entry(entries, class_token, group_token, o.entry_number);
        // Only remembered, not returned at once: a later override may still name this boat.
        if (o.entry_number == boat) moved_away = true;
    }
    return moved_away ? nullptr : find_entry(entries, class_token, group_token, boat);
}

std::string unnamed_racer(int32_t boat, std::string_view group_token) {
    return "Гонщик " + std::to_string(boat) + ", " + group_text_of(group_token);
}

}  // namespace event
