#pragma once

#include <string>
#include <string_view>

namespace season {

// A competitor as the day's entries name them.
struct Person {
    std::string name, club;
    auto operator<=>(const Person&) const = default;
};

enum class Likeness {
    same,      // name and club as typed: one person, whatever number they raced under
    probably,  // offered to the official, never merged without their word
    different,
};

// Probably the same: names and clubs that differ only in case, spaces, "ё" for "е", or in an
// initial against a full name ("Петров И." and "Петров Иван").
Likeness likeness(const Person& a, const Person& b);

// The text compared for "probably": lower case, "ё" as "е", one space between words, none at
// the ends, a dot ending a word dropped.
std::string folded(std::string_view text);

}  // namespace season
