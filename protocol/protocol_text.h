#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/race_data.h"

namespace protocol {

struct ProtocolRacer {
    int32_t laps = 0;
    int32_t finish_ms = 0;
    int32_t best_lap_ms = 0;
    int32_t best_lap_no = 0;
    std::array<int32_t, engine::max_laps + 1> lap_ms{};  // [1..laps]
    int32_t place = 0;
};

struct ProtocolInput {
    platform::LocalDateTime event_datetime;
    std::string class_text, heat_text, group_text;  // UTF-8
    int32_t racer_count = 0;
    std::array<ProtocolRacer, engine::racer_slots + 1> racers{};  // [1..racer_count]
    // A restored race's interruptions; the results page shows them, the protocol does not.
    std::vector<engine::Interruption> interruptions;
};

// " >99 " from 99 999 ms on, otherwise "SS,CC".
std::string protocol_time_text(int32_t ms);
// "dd-mm-yyyy hh-nn"
std::string protocol_date_text(const platform::LocalDateTime& at);
// Every line of the file, UTF-8, without line ends.
std::vector<std::string> protocol_lines(const ProtocolInput& input);
// "Eco-expert Race1 Group2 05-07-2007 14-30.txt"
std::string protocol_base_name(const engine::RaceData& race);
// Snapshot of the confirmed records under racers_lock, places from one complete
// standings pass over that same snapshot.
ProtocolInput protocol_snapshot(engine::RaceData& race);

}  // namespace protocol
