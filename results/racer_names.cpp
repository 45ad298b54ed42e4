/*
 * Keeps one replaceable source of competitors' names for the whole program and forms the racers'
 * labels from what it returns.
 */
#include "results/racer_names.h"

#include <algorithm>

namespace results {
namespace {

// Being local to the function, the holder is constructed on first use, so a source can be set even
// during static initialisation.
std::function<RacerNames(const engine::RaceSettings&)>& source() {
    static std::function<RacerNames(const engine::RaceSettings&)> held;
    return held;
}

}  // namespace

void set_racer_names_source(std::function<RacerNames(const engine::RaceSettings&)> from) {
    source() = std::move(from);
}

RacerNames racer_names(const engine::RaceSettings& settings) {
    return source() ? source()(settings) : RacerNames{};
}

bool any_name(const RacerNames& names) {
    return std::any_of(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); });
}

std::string racer_label(int32_t k, const RacerNames& names) {
    // A number outside the array is shown bare, just like a racer without a name.
    const bool named = k >= 0 && k < static_cast<int32_t>(names.size()) && !names[k].empty();
    return named ? std::to_string(k) + " — " + names[k] : std::to_string(k);
}

}  // namespace results
