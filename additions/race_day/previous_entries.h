#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "event/day_races.h"
#include "event/entries.h"

namespace board {

// The entries of the latest race day before `day` that had any, as the store keeps them beside
// itself in the folder ("Участники 17-05-2026.csv" after every change); none when no earlier day
// has entries. Read from those files, so the store is not asked for another day than its own.
struct PreviousEntries {
    event::Day day;
    std::vector<event::Entry> entries;
};
std::optional<PreviousEntries> previous_entries(const std::filesystem::path& folder,
                                                const event::Day& day);

}  // namespace board
