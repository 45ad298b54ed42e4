#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/race_data.h"

namespace results {

// The competitors' names by racer number, [k] empty where none matches.
using RacerNames = std::array<std::string, engine::racer_slots + 1>;

// Where the confirmation's page and table take the racers' names from (the race day's entries);
// without a source every name is empty and both stay as they always were.
void set_racer_names_source(std::function<RacerNames(const engine::RaceSettings&)> source);
RacerNames racer_names(const engine::RaceSettings& settings);
bool any_name(const RacerNames& names);

// "3", or "3 — Иван Петров" where the racer has a name.
std::string racer_label(int32_t k, const RacerNames& names);

}  // namespace results
