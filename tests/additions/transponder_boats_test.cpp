/*
 * Tests how transponder numbers are written, given to boats and settled for a race.
 * TransponderBoats keeps a one-to-one table that changes as numbers are assigned, and holds the
 * crossings of unknown transponders until a boat claims them. race_transponders instead works out
 * the whole table at once from what each boat claims.
 */
#include "additions/decoder/transponder_boats.h"

#include <gtest/gtest.h>

#include <string>

#include "additions/decoder/race_transponders.h"

namespace additions {
namespace {

// The text is upper-case hexadecimal of at least two digits, so 7 gives "07" while 0xABC stays at
// three. Reading also takes lower case but refuses spaces, signs, a 0x prefix and more than the
// eight digits of 32 bits.
TEST(Transponder, TextAndBack) {
    for (const auto& [text, value] :
         {std::pair{"1A", 0x1Au}, std::pair{"07", 0x07u}, std::pair{"FFFFFFFF", 0xFFFFFFFFu},
          std::pair{"ABC", 0xABCu}}) {
        EXPECT_EQ(transponder_text(value), text);
        EXPECT_EQ(parse_transponder(text), value) << text;
    }
    EXPECT_EQ(parse_transponder("1a"), 0x1Au);
    for (const char* bad : {"", "G1", "1A ", " 1A", "-1", "123456789", "0x1A"}) {
        EXPECT_FALSE(parse_transponder(bad).has_value()) << bad;
    }
}

TEST(TransponderBoats, OneTransponderPerBoatAndOneBoatPerTransponder) {
    TransponderBoats boats;
    boats.assign(0x1A, 1);
    boats.assign(0x2B, 2);
    EXPECT_EQ(boats.boat(0x1A), 1);
    EXPECT_EQ(boats.transponder_of(2), 0x2Bu);
    // A new assignment breaks both old ties: 0x1A no longer leads to boat 1, and below, boat 2 is
    // left without a transponder when 0x2B moves to boat 3.
    boats.assign(0x3C, 1);  // boat 1 got a new transponder
    EXPECT_FALSE(boats.boat(0x1A).has_value());
    EXPECT_EQ(boats.boat(0x3C), 1);
    boats.assign(0x2B, 3);  // moved from boat 2 to boat 3
    EXPECT_EQ(boats.boat(0x2B), 3);
    EXPECT_FALSE(boats.transponder_of(2).has_value());
    boats.unassign_boat(3);
    EXPECT_FALSE(boats.boat(0x2B).has_value());
    // Only 0x3C on boat 1 is left.
    EXPECT_EQ(boats.assigned().size(), 1u);
}

TEST(TransponderBoats, UnknownCrossingsJoinTheBoatTheyAreGivenTo) {
    TransponderBoats boats;
    boats.crossed_unknown(0x44, 1'000);
    boats.crossed_unknown(0x55, 2'000);
    boats.crossed_unknown(0x44, 9'000);
    ASSERT_EQ(boats.unknown().size(), 2u);
    EXPECT_EQ(boats.unknown().at(0x44).count, 2u);
    EXPECT_EQ(boats.unknown().at(0x44).last_ms, 9'000);

    // assign hands back the stored times in the order of crossing, so the caller can count them
    // for the boat. They leave the unknown list with that, and a second call gives none, so no
    // crossing is counted twice.
    EXPECT_EQ(boats.assign(0x44, 4), (std::vector<int32_t>{1'000, 9'000}));
    EXPECT_EQ(boats.unknown().count(0x44), 0u);
    EXPECT_EQ(boats.boat(0x44), 4);
    EXPECT_TRUE(boats.assign(0x44, 4).empty()) << "handed over once";
    boats.forget_unknown();
    EXPECT_TRUE(boats.unknown().empty());
    EXPECT_EQ(boats.boat(0x44), 4) << "the boats stay";
}

// A claim reads: changed for this race or not, the race's transponder, the entry's, the remembered
// one. With the first set, an empty second means no transponder at all, as ChangedToNoneForTheRace
// shows, and the entry is not used instead.
struct SourcesCase {
    std::string name;
    // Claims of boats 1..3 (the others claim nothing).
    std::array<BoatClaims, 3> claims;
    std::array<BoatTransponder, 3> expected;
};
void PrintTo(const SourcesCase& c, std::ostream* os) {
    *os << c.name;
}

class RaceSources : public ::testing::TestWithParam<SourcesCase> {};

TEST_P(RaceSources, TheRaceBeforeTheEntryBeforeTheRememberedOneTransponderOneBoat) {
    RaceBoatClaims claims{};
    // Boats are numbered from 1 while the case's arrays start at 0, hence the shift.
    for (std::size_t b = 0; b < 3; ++b) claims[b + 1] = GetParam().claims[b];
    const RaceBoats boats = race_transponders(claims);
    for (std::size_t b = 0; b < 3; ++b) EXPECT_EQ(boats[b + 1], GetParam().expected[b]) << b + 1;
    for (std::size_t b = 4; b < boats.size(); ++b) EXPECT_EQ(boats[b], BoatTransponder{}) << b;
}

using F = TransponderFrom;
constexpr std::optional<uint32_t> none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, RaceSources,
    ::testing::Values(
        SourcesCase{"EntryOverRemembered",
                    {{{false, none, 0x1A, 0x4D}, {false, none, none, 0x3C}, {}}},
                    {{{0x1A, F::entry}, {0x3C, F::remembered}, {}}}},
        // Boat 2's remembered one is boat 1's competitor's: boat 2 has none, not a fallback.
        SourcesCase{"EntryTakesItFromARememberedBoat",
                    {{{false, none, 0x1A, none}, {false, none, none, 0x1A}, {}}},
                    {{{0x1A, F::entry}, {}, {}}}},
        SourcesCase{"ChangedToNoneForTheRace",
                    {{{true, none, 0x1A, 0x4D}, {false, none, 0x2B, none}, {}}},
                    {{{}, {0x2B, F::entry}, {}}}},
        SourcesCase{
            "ChangeTakesAnEntrysFromItsBoat",
            {{{true, 0x2B, 0x1A, none}, {false, none, 0x2B, none}, {false, none, none, 0x1A}}},
            // Boat 1's own entry is not claimed: boat 3's remembered 1A is free.
            {{{0x2B, F::race}, {}, {0x1A, F::remembered}}}},
        SourcesCase{"NothingClaimed", {{{}, {}, {}}}, {{{}, {}, {}}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace additions
