#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "event/day_rule.h"
#include "event/entries.h"

namespace event {

// "Штраф: минус круг": one lap less for one boat in one confirmed race, with the jury's reason.
struct Penalty {
    int64_t id = 0;            // the store's, so that one of several equal ones can be undone
    std::string journal_name;  // the race
    int32_t boat = 0;
    std::string reason;  // as typed

    bool operator==(const Penalty&) const = default;
};

// Everything the operator sets for the days of a folder; the races themselves are the journals.
struct DayBook {
    std::vector<Entry> entries;
    std::vector<HeatOverride> overrides;
    std::vector<Penalty> penalties;
    std::vector<std::string> left_out;  // journal names: "Не учитывать заезд"
    int32_t best_of = default_best_of;

    bool operator==(const DayBook&) const = default;
};

}  // namespace event
