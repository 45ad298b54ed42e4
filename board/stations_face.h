#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "stations/merge.h"
#include "stations/station_report.h"

namespace board {

// What became of a station's report. Only `taken` counts anywhere; every other answer leaves
// the race as it was.
enum class ReportVerdict {
    taken,
    not_running,   // no race is running, stopped or finished (an armed race has not started)
    not_in_race,   // the boat is not a racer of this race
    not_watched,   // the station does not watch that boat
    boat_closed,   // the boat made its closing crossing before this moment
    before_start,  // the moment lies before the race's start
    in_future,     // the moment lies ahead of the race's clock beyond its uncertainty
    unknown_station,
};

// The decoder's station number: far above the judges', who are numbered from 1.
inline constexpr int32_t decoder_station = 100;

// One counting station beside the keyboard: a judge's phone or a decoder.
struct StationSetup {
    int32_t id = 0;              // 1.., never the keyboard's 0; the journal and the sheets use it
    QString name;                // "судья 2", "декодер": how the lap sheet names it
    std::vector<int32_t> boats;  // 1..12, ascending
};

// The stations of the races and their merged count, owned by the board. A boat that no station
// but the keyboard watches is counted by its key exactly as it always was; a boat some other
// station watches is counted from every report of its stations merged (its key a report of the
// keyboard, station 0), under the race's rule. UI thread only.
class Stations {
  public:
    // The set-up the next armed race takes and a running race follows from its next report on.
    // A station dropped from the set-up reports nothing more; its reports so far stay.
    virtual void set_stations(std::vector<StationSetup> stations) = 0;
    // The boats the keyboard is a station of (index 1..12); a key of a boat it is taken off,
    // while another station watches that boat, counts nowhere.
    virtual void set_keyboard_boats(std::array<bool, 13> boats) = 0;
    virtual void set_rule(stations::MergeRule rule) = 0;
    // The boats the decoder counts by their transponders (none: no decoder).
    virtual void set_decoder_boats(std::vector<int32_t> boats) = 0;
    virtual stations::MergeRule rule() const = 0;

    // A station's report, its moment on the engine's clock (platform::now_ms's, like a key's).
    // Journalled before this returns `taken` (posted in the journal's order: on disk once the
    // journal's writer has handled it).
    virtual ReportVerdict report(const stations::StationReport& report) = 0;

    // Runs `done` on the UI thread once every report taken so far is on the journal's disk (at
    // once when nothing waits): only then may a station be told its report is taken.
    virtual void after_journal(std::function<void()> done) = 0;

    // The boat's merged crossings of the race, moments on the engine's clock, for the jury's
    // lap sheet; empty for a boat only the keyboard counts.
    virtual std::vector<stations::MergedCrossing> crossings(int32_t boat) const = 0;
    // The station's name for the sheets ("клавиатура" for 0).
    virtual QString station_name(int32_t id) const = 0;

    // The stations of the boat in the race now, the keyboard (0) among them when it counts it;
    // empty while only the keyboard counts it.
    virtual std::vector<int32_t> boat_stations(int32_t boat) const = 0;

    // Told on the UI thread after a report changed a boat's merged crossings.
    virtual void on_merged(std::function<void(int32_t boat)> follower) = 0;

    // Something the jury must know of a station for the race (its page taken over by another
    // device): told to the followers with the station's boats.
    virtual void station_note(int32_t station, const QString& text) = 0;
    virtual void on_station_note(
        std::function<void(const std::vector<int32_t>& boats, const QString& text)> follower) = 0;

  protected:
    ~Stations() = default;
};

}  // namespace board
