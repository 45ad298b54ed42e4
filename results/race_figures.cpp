/*
 * Derives the figures the results show from a protocol snapshot: bounded lap counts, crossing
 * moments, the order of places and time texts. The functions keep no state, and both counts taken
 * from the snapshot are clamped before they index its arrays.
 */
#include "results/race_figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace results {

int32_t counted_laps(const protocol::ProtocolRacer& racer) {
    return std::clamp(racer.laps, 0, engine::max_laps);
}

std::vector<int64_t> crossings_from_start(const protocol::ProtocolRacer& racer) {
    const int32_t laps = counted_laps(racer);
    // One entry more than the laps, for the start: laps of 30 000 and 31 000 ms give 0, 30 000, 61
    // 000. The sums are 64-bit, so adding many 32-bit laps does not overflow.
    std::vector<int64_t> at(static_cast<std::size_t>(laps) + 1, 0);
    for (int32_t i = 1; i <= laps; ++i) at[i] = at[i - 1] + racer.lap_ms[i];
    return at;
}

bool crossed_after_finish(const protocol::ProtocolRacer& racer) {
    return racer.finish_ms > 0;
}

std::vector<int32_t> standings_order(const protocol::ProtocolInput& input) {
    const int32_t count = std::clamp(input.racer_count, 0, engine::racer_slots);
    std::vector<int32_t> order;
    for (int32_t k = 1; k <= count; ++k) order.push_back(k);
    // The list starts in number order, and only a stable sort keeps that order among equal places.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return input.racers[a].place < input.racers[b].place;
    });
    return order;
}

std::string seconds_text(int64_t ms, char point) {
    const int64_t magnitude = std::llabs(ms);
    char text[32];
    // The sign is printed apart because the whole part can be zero: -500 ms gives "-0.50", not
    // "0.50".
    std::snprintf(text, sizeof text, "%s%lld%c%02lld", ms < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 1000), point,
                  static_cast<long long>(magnitude / 10 % 100));
    return text;
}

std::string race_time_text(int64_t ms) {
    const int64_t magnitude = std::llabs(ms);
    char text[40];
    // Minutes do not roll over into hours: 3 725 450 ms gives "62:05,45".
    std::snprintf(text, sizeof text, "%s%lld:%02lld,%02lld", ms < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 60'000),
                  static_cast<long long>(magnitude / 1000 % 60),
                  static_cast<long long>(magnitude / 10 % 100));
    return text;
}

std::string race_title(const protocol::ProtocolInput& input) {
    return input.class_text + ", " + input.heat_text + ", " + input.group_text + ", " +
           protocol::protocol_date_text(input.event_datetime);
}

}  // namespace results
