#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stations/boat_count.h"
#include "stations/merge.h"
#include "stations/station_report.h"

namespace stations {

inline constexpr int32_t desk_boats = 12;

// Which stations count which boat, and by what rule.
struct DeskSetup {
    // Per boat (1..12; 0 unused): the stations watching it, the keyboard (0) among them when it
    // counts the boat.
    std::array<std::vector<int32_t>, desk_boats + 1> boat_stations{};
    MergeRule rule = MergeRule::any;

    // Whether a station other than the keyboard watches the boat: only then is it counted from
    // merged reports; otherwise its key counts it directly, as it always did.
    bool merged(int32_t boat) const;
    bool watches(int32_t station, int32_t boat) const;

    bool operator==(const DeskSetup&) const = default;
};

// The set-up as the journal keeps it: "1=0,1,2 2=0 3=1,100" (boats with their stations, the
// boats no station watches left out), and back; nothing for a text that is no set-up.
std::string setup_text(const DeskSetup& setup);
std::optional<DeskSetup> setup_from_text(std::string_view text, MergeRule rule);

// What a boat's record must lose and gain, moments from the race's start, in time order.
struct LapChange {
    std::vector<int64_t> taken;
    std::vector<int64_t> put;

    bool empty() const { return taken.empty() && put.empty(); }
    bool operator==(const LapChange&) const = default;
};

// The moments `before` has and `after` has not go, those `after` has and `before` has not come;
// both ascending. A moment in both stays, so a crossing found late between two laps is put
// between them without touching either.
LapChange lap_change(const std::vector<int64_t>& before, const std::vector<int64_t>& after);

// Every report of a race's merged boats, and the laps they make. Moments are on the race's
// clock, milliseconds from the start. A pure object: the board owns one and carries its changes
// to the records.
class RaceDesk {
  public:
    // A new race (its start or restart): every report forgotten.
    void start(int64_t shortest_lap_ms);
    const DeskSetup& setup() const { return setup_; }
    // A new set-up: the boats' laps as the reports so far make them under it.
    std::array<LapChange, desk_boats + 1> set_setup(const DeskSetup& setup);

    // The boat's laps once the report joined its others.
    LapChange add(const StationReport& report);
    // A boat's crossings counted before its stations came (after the set-up that brought
    // them), taken in as reports that count under any rule and as laps already given, so that
    // nothing counted is lost.
    void seed(int32_t boat, const std::vector<int64_t>& laps);

    const std::vector<StationReport>& reports(int32_t boat) const;
    const std::vector<MergedCrossing>& crossings(int32_t boat) const;
    // The moments taken as laps, as last given.
    const std::vector<int64_t>& laps(int32_t boat) const;
    const std::vector<CrossingFate>& fates(int32_t boat) const;
    int64_t window_ms() const { return merge_window_ms(shortest_lap_ms_); }

  private:
    struct Boat {
        std::vector<StationReport> reports;
        std::vector<MergedCrossing> crossings;
        BoatLaps laps;
    };
    LapChange derive(int32_t boat);

    DeskSetup setup_;
    int64_t shortest_lap_ms_ = 0;
    uint64_t next_seed_ = 0;
    std::array<Boat, desk_boats + 1> boats_{};
};

}  // namespace stations
