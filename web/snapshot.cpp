/*
 * Turns a race snapshot into compact JSON text, and a time in milliseconds into clock text. Both
 * functions depend on their argument alone and keep nothing between calls.
 */
#include "web/snapshot.h"

#include <nlohmann/json.hpp>
#include <string>

namespace web {

std::string clock_text(int32_t elapsed_ms) {
    // Part seconds are cut, not rounded, and negative times count as zero: 59999 gives "00:59".
    // Minutes are not folded into hours, so 7207000 gives "120:07".
    const int32_t seconds = elapsed_ms > 0 ? elapsed_ms / 1000 : 0;
    const auto two_digits = [](int32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return two_digits(seconds / 60) + ":" + two_digits(seconds % 60);
}

std::string state_json(const RaceSnapshot& snapshot) {
    // Created as an array outright, so that a snapshot without racers gives [] rather than null.
    nlohmann::ordered_json racers = nlohmann::ordered_json::array();
    for (const RacerView& racer : snapshot.racers) {
        racers.push_back({{"number", racer.number},
                          {"name", racer.name},
                          {"laps", racer.laps},
                          {"last_lap", racer.last_lap},
                          {"best_lap", racer.best_lap},
                          {"place", racer.place},
                          {"closed", racer.closed}});
    }
    const nlohmann::ordered_json document = {
        {"state", snapshot.state},       {"clock", snapshot.clock},
        {"finished", snapshot.finished}, {"racers", std::move(racers)},
        {"fastest", snapshot.fastest},   {"class", snapshot.class_text},
        {"heat", snapshot.heat_text},    {"group", snapshot.group_text}};
    // A name that is not UTF-8 is shown with a replacement character rather than lost.
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace web
