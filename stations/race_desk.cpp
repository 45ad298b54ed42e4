/*
 * Keeps the reports of each boat and works its laps out afresh from all of them whenever a report
 * or a new set-up comes. The path runs from the stored reports through merge_boat to crossings,
 * through count_laps to laps, and through lap_change to the difference handed to the caller. That
 * difference is taken against the laps last stored, so the caller has to apply every change it
 * gets, in order. The set-up also travels as text, written and read back here.
 */
#include "stations/race_desk.h"

#include <algorithm>
#include <iterator>

namespace stations {
namespace {

bool in_range(int32_t boat) {
    return boat >= 1 && boat <= desk_boats;
}

}  // namespace

// A boat with no stations at all gives false too, the same as one that only the keyboard watches.
bool DeskSetup::merged(int32_t boat) const {
    if (!in_range(boat)) return false;
    const auto& s = boat_stations[static_cast<std::size_t>(boat)];
    return std::any_of(s.begin(), s.end(), [](int32_t id) { return id != keyboard_station; });
}

bool DeskSetup::watches(int32_t station, int32_t boat) const {
    if (!in_range(boat)) return false;
    const auto& s = boat_stations[static_cast<std::size_t>(boat)];
    return std::find(s.begin(), s.end(), station) != s.end();
}

std::string setup_text(const DeskSetup& setup) {
    std::string out;
    for (int32_t k = 1; k <= desk_boats; ++k) {
        const auto& stations = setup.boat_stations[static_cast<std::size_t>(k)];
        if (stations.empty()) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(k) + '=';
        for (std::size_t i = 0; i < stations.size(); ++i) {
            if (i > 0) out += ',';
            out += std::to_string(stations[i]);
        }
    }
    return out;
}

// Strict on purpose of the format: a doubled space, an empty list as in "1=", a trailing comma or
// a boat outside the range refuses the whole text. An empty text is a valid set-up with no
// stations, which is what setup_text writes for one.
std::optional<DeskSetup> setup_from_text(std::string_view text, MergeRule rule) {
    DeskSetup setup;
    setup.rule = rule;
    const auto number = [](std::string_view t, int32_t& out) {
        // Six characters, sign included, keep the sum far inside int32_t, so the loop below needs
        // no overflow check.
        if (t.empty() || t.size() > 6) return false;
        const bool negative = t.front() == '-';
        if (negative) t.remove_prefix(1);
        if (t.empty()) return false;
        int32_t v = 0;
        for (const char c : t) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = negative ? -v : v;
        return true;
    };
    while (!text.empty()) {
        // find gives npos when no space is left; min turns that into the text's end, so the last
        // item needs no case of its own.
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view item = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t eq = item.find('=');
        int32_t boat = 0;
        if (eq == std::string_view::npos || !number(item.substr(0, eq), boat) || !in_range(boat)) {
            return std::nullopt;
        }
        auto& stations = setup.boat_stations[static_cast<std::size_t>(boat)];
        // An item that was read leaves at least one station behind, so a list already filled means
        // the boat is named twice.
        if (!stations.empty()) return std::nullopt;
        std::string_view list = item.substr(eq + 1);
        while (true) {
            const std::size_t comma = std::min(list.find(','), list.size());
            int32_t station = 0;
            if (!number(list.substr(0, comma), station)) return std::nullopt;
            stations.push_back(station);
            if (comma == list.size()) break;
            list.remove_prefix(comma + 1);
        }
    }
    return setup;
}

// Both lists must be ascending, as set_difference requires. From {10000, 30000} to {10000, 20000,
// 30000} nothing is taken and 20000 is put.
LapChange lap_change(const std::vector<int64_t>& before, const std::vector<int64_t>& after) {
    LapChange c;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(c.taken));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(c.put));
    return c;
}

// The set-up survives a new race. Seed numbers may begin again from zero because the reports that
// carried the old ones go too.
void RaceDesk::start(int64_t shortest_lap_ms) {
    shortest_lap_ms_ = shortest_lap_ms;
    next_seed_ = 0;
    for (Boat& b : boats_) b = Boat{};
}

std::array<LapChange, desk_boats + 1> RaceDesk::set_setup(const DeskSetup& setup) {
    setup_ = setup;
    std::array<LapChange, desk_boats + 1> changes{};
    for (int32_t k = 1; k <= desk_boats; ++k) {
        // A boat without reports is left alone and its change stays empty.
        if (!boats_[static_cast<std::size_t>(k)].reports.empty())
            changes[static_cast<std::size_t>(k)] = derive(k);
    }
    return changes;
}

LapChange RaceDesk::add(const StationReport& report) {
    if (!in_range(report.boat)) return {};
    boats_[static_cast<std::size_t>(report.boat)].reports.push_back(report);
    return derive(report.boat);
}

void RaceDesk::seed(int32_t boat, const std::vector<int64_t>& laps) {
    if (!in_range(boat)) return;
    Boat& b = boats_[static_cast<std::size_t>(boat)];
    for (const int64_t moment : laps) {
        // All seeds share one station number, so each needs its own sequence number: merge_boat
        // would drop a repeated pair as a report sent twice.
        b.reports.push_back({counted_before_station, boat, moment, 0, ++next_seed_});
    }
    b.crossings = merge_boat(b.reports, setup_.boat_stations[static_cast<std::size_t>(boat)],
                             window_ms(), setup_.rule);
    // As counted: what the keys gave stays given, whatever the shortest lap would make of it.
    b.laps = count_laps(b.crossings, 0, shortest_lap_ms_);
    // derive compares with this list next time. A lap missing here that the next merge yields
    // would be put a second time.
    b.laps.lap_moments_ms = laps;
}

// Merges from the full list of reports, not just the newest, because a late one can open a
// crossing between two old ones or change whether one counts. Needs a boat in range; the callers
// see to that.
LapChange RaceDesk::derive(int32_t boat) {
    Boat& b = boats_[static_cast<std::size_t>(boat)];
    b.crossings = merge_boat(b.reports, setup_.boat_stations[static_cast<std::size_t>(boat)],
                             window_ms(), setup_.rule);
    BoatLaps now = count_laps(b.crossings, 0, shortest_lap_ms_);
    // Has to come before the move below, while b.laps still holds what the caller was last given.
    LapChange change = lap_change(b.laps.lap_moments_ms, now.lap_moments_ms);
    b.laps = std::move(now);
    return change;
}

// The shared empty list lets a boat out of range get a valid reference. For a boat in range the
// reference shows the desk's own data, which later calls change.
const std::vector<StationReport>& RaceDesk::reports(int32_t boat) const {
    static const std::vector<StationReport> none;
    return in_range(boat) ? boats_[static_cast<std::size_t>(boat)].reports : none;
}

const std::vector<MergedCrossing>& RaceDesk::crossings(int32_t boat) const {
    static const std::vector<MergedCrossing> none;
    return in_range(boat) ? boats_[static_cast<std::size_t>(boat)].crossings : none;
}

const std::vector<int64_t>& RaceDesk::laps(int32_t boat) const {
    static const std::vector<int64_t> none;
    return in_range(boat) ? boats_[static_cast<std::size_t>(boat)].laps.lap_moments_ms : none;
}

const std::vector<CrossingFate>& RaceDesk::fates(int32_t boat) const {
    static const std::vector<CrossingFate> none;
    return in_range(boat) ? boats_[static_cast<std::size_t>(boat)].laps.fates : none;
}

}  // namespace stations
