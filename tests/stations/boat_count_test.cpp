#include "stations/boat_count.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stations {
namespace {

using Fate = CrossingFate;

MergedCrossing at(int64_t ms, bool counted = true) {
    MergedCrossing c;
    c.moment_ms = ms;
    c.counted = counted;
    return c;
}

struct CountCase {
    std::string name;
    std::vector<MergedCrossing> crossings;
    std::vector<int64_t> laps;
    std::vector<Fate> fates;
};

class CountTable : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountTable, JudgesAsKeysAreJudged) {
    const CountCase& c = GetParam();
    // The race started at 1000 ms; the shortest lap is 10 s.
    const BoatLaps got = count_laps(c.crossings, 1000, 10000);
    EXPECT_EQ(got.lap_moments_ms, c.laps);
    EXPECT_EQ(got.fates, c.fates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountTable,
    ::testing::Values(
        CountCase{
            "EveryLapLongEnough", {at(11000), at(21000)}, {11000, 21000}, {Fate::lap, Fate::lap}},
        CountCase{
            "TooSoonAfterTheStart", {at(10999), at(21000)}, {21000}, {Fate::too_soon, Fate::lap}},
        // Measured from the last lap taken, not from the refused crossing.
        CountCase{"TooSoonAfterALap",
                  {at(11000), at(15000), at(21000)},
                  {11000, 21000},
                  {Fate::lap, Fate::too_soon, Fate::lap}},
        // A crossing that did not count under "большинство" is no lap to measure from.
        CountCase{"NotCountedIsNoLap",
                  {at(11000), at(16000, false), at(21000)},
                  {11000, 21000},
                  {Fate::lap, Fate::not_counted, Fate::lap}},
        CountCase{"Nothing", {}, {}, {}}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

}  // namespace
}  // namespace stations
