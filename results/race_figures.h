#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/protocol_text.h"

namespace results {

// Laps of a record, bounded by the lap arrays.
int32_t counted_laps(const protocol::ProtocolRacer& racer);
// Moments of the racer's crossings from the start: [0] is the start, then one
// per lap. The first lap is timed from the start, so these are the running sums
// of the lap times, and the last is the racer's total race time.
std::vector<int64_t> crossings_from_start(const protocol::ProtocolRacer& racer);
// Whether the racer crossed after the finish: its seconds after the finish count from that
// crossing, and stay 0 for a racer the confirmation closed without one.
bool crossed_after_finish(const protocol::ProtocolRacer& racer);
// Racer numbers 1..racer_count in the order of their places; equal places by number.
std::vector<int32_t> standings_order(const protocol::ProtocolInput& input);
// Seconds to the hundredth, truncated like the protocol's time texts but with
// no upper limit: 31 257 ms gives "31.25", 100 250 ms "100.25".
std::string seconds_text(int64_t ms, char point);
// Minutes, seconds and hundredths: 372 345 ms gives "6:12,34".
std::string race_time_text(int64_t ms);
// "Эксперт, 6 мин, Заезд 1, Группа 2, 05-07-2007 14-30"
std::string race_title(const protocol::ProtocolInput& input);

}  // namespace results
