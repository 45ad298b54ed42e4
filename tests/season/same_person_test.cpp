/*
 * Compares pairs of names and clubs and checks the verdict: same, probably the same, or different.
 * The table covers the ways one person gets written on different days, such as letter case,
 * spaces, ё for е and initials, and next to them the near misses that must stay apart. A second
 * test looks at the folded form of a name by itself.
 */
#include "season/same_person.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using season::Likeness;
using season::Person;

TEST(SamePersonTest, TableOfNames) {
    // In these cases "same" needs name and club equal to the letter; a match found only after
    // folding or through an initial is "probably".
    struct Case {
        Person a, b;
        Likeness expected;
    };
    const std::vector<Case> cases = {
        {{"Петров Иван", "Парус"}, {"Петров Иван", "Парус"}, Likeness::same},
        {{"Петров Иван", "Парус"}, {"петров иван", "Парус"}, Likeness::probably},
        {{"Петров Иван", "Парус"}, {"ПЕТРОВ ИВАН", "парус"}, Likeness::probably},
        {{"Петров Иван", "Парус"}, {"  Петров   Иван ", "Парус"}, Likeness::probably},
        {{"Петров-Водкин К.", "Парус"}, {"Петров - Водкин К.", "Парус"}, Likeness::probably},
        {{"Сёмин Пётр", "Парус"}, {"Семин Петр", "Парус"}, Likeness::probably},
        {{"Петров И.", "Парус"}, {"Петров Иван", "Парус"}, Likeness::probably},
        {{"Петров Иван", "Парус"}, {"Петров И", "Парус"}, Likeness::probably},
        {{"Петров И.С.", "Парус"}, {"Петров Иван Сергеевич", "Парус"}, Likeness::probably},
        {{"Petrov I.", "Sail"}, {"petrov ivan", "SAIL"}, Likeness::probably},
        // Not alike: another initial, another surname, another club, a word more.
        {{"Петров А.", "Парус"}, {"Петров Иван", "Парус"}, Likeness::different},
        {{"Петрова Ивана", "Парус"}, {"Петров Иван", "Парус"}, Likeness::different},
        {{"Петров Иван", "Парус"}, {"Петров Иван", "Волна"}, Likeness::different},
        {{"Петров И.", "Парус"}, {"Петров Иван", "Волна"}, Likeness::different},
        {{"Петров", "Парус"}, {"Петров Иван", "Парус"}, Likeness::different},
        {{"И. Петров", "Парус"}, {"Иван Петров", "Парус"}, Likeness::different},
        {{"П.", "Парус"}, {"Петров", "Парус"}, Likeness::different},
        {{"", "Парус"}, {" ", "Парус"}, Likeness::different},
        // A name of one letter is no initial of itself.
        {{"Ли И.", "Парус"}, {"Ли И.", "Парус"}, Likeness::same},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(season::likeness(c.a, c.b), c.expected) << c.a.name << " / " << c.b.name;
        // The verdict may not depend on which person comes first, so each pair is asked both ways.
        EXPECT_EQ(season::likeness(c.b, c.a), c.expected) << c.b.name << " / " << c.a.name;
    }
}

TEST(SamePersonTest, Folded) {
    // One input for several rules: outer spaces go, inner runs become one space, capitals turn
    // small, ё becomes е and the dot after the initial is dropped.
    EXPECT_EQ(season::folded("  Сёмин   ПЁТР И. "), "семин петр и");
    EXPECT_EQ(season::folded("ABC"), "abc");
}

}  // namespace
