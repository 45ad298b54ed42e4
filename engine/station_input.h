#pragma once

#include <cstdint>
#include <vector>

#include "engine/corrections.h"
#include "engine/race_data.h"

namespace engine {

// The crossings of a boat that counting stations merge, put into and taken from its record.
// A station's change is the merge's, not the operator's: it never enters the history an undo
// walks, and the journal keeps it as a merge of its own.

// Takes the crossing at `moment_ms` from the record; false when the record has none there.
bool take_station_crossing(TRacer& r, int32_t moment_ms, int32_t race_start_ms);
// Puts a crossing at `moment_ms` among the record's others; one after the stop that becomes the
// newest of an open racer closes it, as its key would have. Refused (false, nothing changed)
// when it is not after the start, the record has 120 laps, or the racer closed before it.
bool put_station_crossing(TRacer& r, int32_t moment_ms, const CorrectionFrame& frame);

// A station's report into the journal, on the UI thread, before what it makes of the records.
void journal_station_report(RaceData& race, int32_t station, int32_t racer, int32_t moment_ms,
                            int32_t uncertainty_ms, int64_t sequence);

// A merged boat's laps changed, on the UI thread: the moments `taken` leave its record, then
// those `put` come (the engine's clock, each list in time order). While nothing is taken,
// crossings after the boat's last one count as a station's stamped crossing does
// (register_pass_at); the others are put among its laps. The lap worker shows the racer, the
// places follow, and the journal gets each change. A crossing to be put within `same_ms` of one
// the record has (one the operator added by hand, or a key held during a restore question) is
// that crossing: it is not put twice. True when the record changed.
bool apply_lap_change(RaceData& race, int32_t k, const std::vector<int32_t>& taken,
                      const std::vector<int32_t>& put, int32_t same_ms = 0);

}  // namespace engine
