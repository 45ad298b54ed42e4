/*
 * Estimates how far the race's clock is ahead of a station's from timed round trips, and carries
 * station moments across. Both add methods reduce a trip to an offset at one station moment; keep
 * holds the fastest trip of each stretch, sorted by stretch. The conversion, its uncertainty and
 * the contradiction test are worked out from that deque on each call.
 */
#include "stations/clock_offset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace stations {
namespace {

// Below this span of remembered stretches a drift is too uncertain to follow: the fastest
// round trip's offset stands alone.
constexpr int64_t shortest_drift_span_ms = 15000;

// Rounds down where / rounds towards zero, so moments either side of zero do not share a stretch:
// -1 over 5000 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

// At least 1 each: the length is a divisor, and keep must be able to hold one entry.
ClockOffset::ClockOffset(int64_t stretch_ms, std::size_t stretches)
    : stretch_ms_(std::max<int64_t>(stretch_ms, 1)),
      stretches_(std::max<std::size_t>(stretches, 1)) {}

void ClockOffset::add(const ClockSample& s) {
    if (s.received_ms < s.sent_ms) return;  // a station clock that ran backwards says nothing
    const int64_t round_trip = s.received_ms - s.sent_ms;
    // Sent 1000, answered at 5030 on the race's clock, received 1040: middle 1020, offset 4010,
    // round trip 40.
    const int64_t middle = s.sent_ms + round_trip / 2;
    keep({floor_div(middle, stretch_ms_), middle, s.program_ms - middle, round_trip});
}

void ClockOffset::add_measured(const ProgramSample& s) {
    if (s.received_ms < s.sent_ms) return;
    const int64_t round_trip = s.received_ms - s.sent_ms;
    const int64_t middle = s.sent_ms + round_trip / 2;
    // Here the station's moment is the exact reading and the race's clock is the estimated middle;
    // the offset is still race less station.
    keep({floor_div(s.station_ms, stretch_ms_), s.station_ms, middle - s.station_ms, round_trip});
}

bool ClockOffset::contradicts(const ProgramSample& s, int64_t slack_ms) const {
    if (!known() || s.received_ms < s.sent_ms) return false;
    const int64_t half = (s.received_ms - s.sent_ms + 1) / 2;
    const int64_t middle = s.sent_ms + (s.received_ms - s.sent_ms) / 2;
    const int64_t apart = to_program(s.station_ms) - middle;
    // With a round trip of 40, an uncertainty of 10 and a slack of 5, a gap of 35 still agrees and
    // 36 contradicts.
    return std::abs(apart) > half + uncertainty_ms() + slack_ms;
}

void ClockOffset::keep(const Best& b) {
    auto at = std::find_if(best_.begin(), best_.end(),
                           [&](const Best& e) { return e.stretch == b.stretch; });
    if (at != best_.end()) {
        if (b.round_trip_ms < at->round_trip_ms) *at = b;
        return;
    }
    // Inserting before the first later stretch keeps the deque sorted even for a late sample, so
    // the front is the oldest. In a full deque, a sample older than the rest is itself dropped
    // below.
    at = std::find_if(best_.begin(), best_.end(),
                      [&](const Best& e) { return e.stretch > b.stretch; });
    best_.insert(at, b);
    while (best_.size() > stretches_) best_.pop_front();
}

int64_t ClockOffset::to_program(int64_t station_ms) const {
    if (best_.empty()) return 0;
    const auto fastest = std::min_element(
        best_.begin(), best_.end(),
        [](const Best& a, const Best& b) { return a.round_trip_ms < b.round_trip_ms; });
    if (best_.back().middle_ms - best_.front().middle_ms < shortest_drift_span_ms) {
        return station_ms + fastest->offset_ms;
    }
    // A line through the stretches' offsets, each weighed by how tight its round trip was;
    // centred on the newest for exactness with large clock values.
    const double origin = static_cast<double>(best_.back().middle_ms);
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Best& b : best_) {
        const double half = static_cast<double>(b.round_trip_ms) / 2.0 + 1.0;
        // The added 1 keeps a zero round trip from dividing by zero: it weighs 1, while a trip of
        // 18 weighs 0.01.
        const double w = 1.0 / (half * half);
        const double x = static_cast<double>(b.middle_ms) - origin;
        const double y = static_cast<double>(b.offset_ms);
        sw += w;
        sx += w * x;
        sy += w * y;
        sxx += w * x * x;
        sxy += w * x * y;
    }
    // Weighted least squares: slope is the offset's change per station millisecond, so 0.0001 adds
    // 6 ms over a minute. Without a usable spread the slope is 0 and the weighted mean offset
    // remains.
    const double spread = sw * sxx - sx * sx;
    const double slope = spread > 0 ? (sw * sxy - sx * sy) / spread : 0.0;
    const double at_origin = (sy - slope * sx) / sw;
    const double x = static_cast<double>(station_ms) - origin;
    // Only the offset goes through floating point; the large station value is added as an integer.
    return station_ms + static_cast<int64_t>(std::llround(at_origin + slope * x));
}

int32_t ClockOffset::uncertainty_ms() const {
    if (best_.empty()) return 0;
    int64_t fastest = best_.front().round_trip_ms;
    for (const Best& b : best_) fastest = std::min(fastest, b.round_trip_ms);
    return static_cast<int32_t>((fastest + 1) / 2);
}

}  // namespace stations
