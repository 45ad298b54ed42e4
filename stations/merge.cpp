#include "stations/merge.h"

#include <algorithm>
#include <set>
#include <utility>

namespace stations {
namespace {

constexpr int64_t widest_window_ms = 3000;

bool earlier(const StationReport& a, const StationReport& b) {
    if (a.moment_ms != b.moment_ms) return a.moment_ms < b.moment_ms;
    if (a.station != b.station) return a.station < b.station;
    return a.sequence < b.sequence;
}

// A report sent again (a page's queue replayed after a reconnect) carries the same station
// and sequence number: only the first is kept.
void drop_repeats(std::vector<StationReport>& reports) {
    std::set<std::pair<int32_t, uint64_t>> seen;
    std::vector<StationReport> kept;
    kept.reserve(reports.size());
    for (const StationReport& r : reports) {
        if (seen.insert({r.station, r.sequence}).second) kept.push_back(r);
    }
    reports = std::move(kept);
}

MergedCrossing close_crossing(const std::vector<StationReport>& group,
                              const std::vector<int32_t>& boat_stations, MergeRule rule) {
    MergedCrossing c;
    c.moment_ms = group.front().moment_ms;
    std::set<int32_t> seen;
    std::set<int32_t> doubled;
    int64_t last_first_report = c.moment_ms;
    for (const StationReport& r : group) {
        if (seen.insert(r.station).second) {
            last_first_report = r.moment_ms;
        } else {
            doubled.insert(r.station);
        }
    }
    c.spread_ms = last_first_report - c.moment_ms;
    c.seen_by.assign(seen.begin(), seen.end());
    c.double_taps.assign(doubled.begin(), doubled.end());
    std::vector<int32_t> watching(boat_stations);
    std::sort(watching.begin(), watching.end());
    watching.erase(std::unique(watching.begin(), watching.end()), watching.end());
    std::size_t votes = 0;
    for (int32_t s : watching) {
        if (seen.count(s) != 0) {
            ++votes;
        } else {
            c.missed_by.push_back(s);
        }
    }
    switch (rule) {
        case MergeRule::any:
            c.counted = true;
            break;
        case MergeRule::majority:
            c.counted = watching.empty() ? true : votes * 2 > watching.size();
            break;
    }
    if (seen.count(counted_before_station) != 0) c.counted = true;
    return c;
}

}  // namespace

int64_t merge_window_ms(int64_t shortest_lap_ms) {
    return std::clamp<int64_t>(shortest_lap_ms / 2, 0, widest_window_ms);
}

std::vector<MergedCrossing> merge_boat(std::vector<StationReport> reports,
                                       const std::vector<int32_t>& boat_stations, int64_t window_ms,
                                       MergeRule rule) {
    // Sorted before the repeats go, so that of two copies the earlier moment is kept whatever
    // order they arrived in.
    std::sort(reports.begin(), reports.end(), earlier);
    drop_repeats(reports);
    std::vector<MergedCrossing> crossings;
    std::vector<StationReport> group;
    for (const StationReport& r : reports) {
        // A crossing opens at its earliest report and takes every report up to a window later;
        // anchored there, a slow chain of reports cannot stretch one crossing over two.
        if (!group.empty() && r.moment_ms - group.front().moment_ms > window_ms) {
            crossings.push_back(close_crossing(group, boat_stations, rule));
            group.clear();
        }
        group.push_back(r);
    }
    if (!group.empty()) crossings.push_back(close_crossing(group, boat_stations, rule));
    return crossings;
}

}  // namespace stations
