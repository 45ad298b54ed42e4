/*
 * Decides whether two person records may mean the same person. Text is decoded to code points,
 * folded to one letter case and split into words, and names are then compared word by word, with
 * initials allowed for all but the first word. Identical records are the same; records whose
 * folded clubs agree and whose names are alike are only probably so.
 */
#include "season/same_person.h"

#include <cstdint>
#include <vector>

namespace season {
namespace {

// The code points of UTF-8 text; a byte that starts no character stands for itself.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = b < 0x80           ? 1
                             : (b >> 5) == 0x6  ? 2
                             : (b >> 4) == 0xE  ? 3
                             : (b >> 3) == 0x1E ? 4
                                                : 0;
        // A stray byte or a character cut off by the end of the text is taken as one code point,
        // so the loop always advances and never reads past the end.
        if (length == 0 || i + length > text.size()) {
            out.push_back(b);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For "И", bytes D0 98, the lead gives 0x10,
        // and shifting in 0x18 gives 0x418.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t folded_letter(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= U'А' && c <= U'Я') c += 0x20;
    // "Ё" lies outside the range А to Я, so it needs its own test; both cases become "е", as the
    // two letters are often written alike.
    if (c == U'Ё' || c == U'ё') return U'е';
    return c;
}

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0;
}

std::vector<std::u32string> words(std::string_view text) {
    std::vector<std::u32string> out;
    std::u32string word;
    const auto end_word = [&] {
        // One closing dot is dropped, so "И." and "И" give the same word, and a lone dot or a run
        // of spaces gives none.
        if (!word.empty() && word.back() == U'.') word.pop_back();
        if (!word.empty()) out.push_back(word);
        word.clear();
    };
    for (char32_t c : code_points(text)) {
        if (is_space(c)) {
            end_word();
        } else {
            word += folded_letter(c);
            // "И.С." is two initials.
            if (c == U'.') end_word();
        }
    }
    end_word();
    return out;
}

bool is_initial_of(const std::u32string& initial, const std::u32string& word) {
    return initial.size() == 1 && word.size() > 1 && word.front() == initial.front();
}

bool names_alike(std::string_view a, std::string_view b) {
    const std::vector<std::u32string> wa = words(a), wb = words(b);
    if (wa == wb) return true;
    // Only spaces apart: "Петров-Водкин" and "Петров - Водкин".
    std::u32string ja, jb;
    for (const auto& w : wa) ja += w;
    for (const auto& w : wb) jb += w;
    if (!ja.empty() && ja == jb) return true;
    // The first word must match in full, and the word counts must agree: "Петров И." is like
    // "Петров Иван", but not like "Петров" alone.
    if (wa.size() != wb.size() || wa.size() < 2 || wa.front() != wb.front()) return false;
    for (std::size_t i = 1; i < wa.size(); ++i) {
        if (wa[i] != wb[i] && !is_initial_of(wa[i], wb[i]) && !is_initial_of(wb[i], wa[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string folded(std::string_view text) {
    std::string out;
    for (const std::u32string& w : words(text)) {
        if (!out.empty()) out += ' ';
        for (char32_t c : w) append_utf8(out, c);
    }
    return out;
}

Likeness likeness(const Person& a, const Person& b) {
    if (a == b) return Likeness::same;
    // An empty name says nothing about who it is, so it matches only through full equality above.
    if (a.name.empty() || b.name.empty()) return Likeness::different;
    // Two empty clubs agree here, but an empty club and a filled one do not.
    if (folded(a.club) != folded(b.club)) return Likeness::different;
    return names_alike(a.name, b.name) ? Likeness::probably : Likeness::different;
}

}  // namespace season
