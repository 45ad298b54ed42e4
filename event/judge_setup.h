#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace event {

// The judges' stations of a race day, kept in the folder's store and taken by every race of
// the day until the operator changes them.
struct JudgeEntry {
    int32_t number = 0;          // the station's number, 1..; never reused within a day
    std::string name;            // UTF-8, may be empty
    std::string token;           // the link's secret, 32 lowercase hex digits
    std::vector<int32_t> boats;  // 1..12, ascending, no repeats

    bool operator==(const JudgeEntry&) const = default;
};

struct JudgeSetup {
    std::vector<JudgeEntry> judges;
    // Whether the keyboard counts boat k (index 1..12; 0 unused).
    std::array<bool, 13> keyboard{false, true, true, true, true, true, true,
                                  true,  true, true, true, true, true};
    bool majority = false;  // "большинство"; "любой" otherwise
    // The number the next judge added gets: past every number the day has given, a revoked
    // judge's too, so a number never names two judges of one day. 0: past the judges listed.
    int32_t next_number = 0;

    bool operator==(const JudgeSetup&) const = default;
};

}  // namespace event
