#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/race_data.h"

namespace stress {

// One crossing that register_pass took, as the UI thread saw it take it.
struct Accepted {
    int32_t at_ms = 0;
    // An earlier crossing was still uncounted just before this one came, so
    // it may have merged into this one's lap.
    bool may_merge_prev = false;
    // The acceptance rules prove the earlier crossing was still uncounted
    // when this one was taken: it cannot be a lap of its own.
    bool prev_must_merge = false;
    // A later refusal proves this crossing had been counted by then: it
    // cannot have merged into a later one.
    bool must_keep = false;
};

// What register_pass must do with a crossing. `either` when the answer hangs
// on whether the lap worker has counted the racer's previous crossing yet.
enum class Verdict { accept, reject, either };

// The acceptance rules applied to the record as it stood just before the
// call, in both worlds: the previous crossing counted or not yet. While the
// race runs no lap beyond the arrays is taken; a closing crossing always is.
Verdict expected_verdict(const engine::TRacer& before, int32_t t, int32_t min_lap_ms, bool closing);

// The invariants of one record, whenever the lap worker is not inside it.
// nullopt when they hold, otherwise what broke. An operator's correction may
// leave laps shorter than the minimum lap (`corrected`).
std::optional<std::string> record_problem(const engine::TRacer& r, int32_t race_start_ms,
                                          int32_t min_lap_ms, bool corrected = false);

// Whether the counted laps of a record account for the accepted crossings:
// every crossing is exactly one counted lap, or merged into the next
// accepted crossing's lap, and a merge is allowed only where the next
// crossing came while this one was still uncounted. An uncounted crossing
// still waiting in the record stands for the lap it will make.
//
// How it fails for real faults: a crossing the worker drops (pending cleared
// without counting) leaves it out of pass_ms while the next crossing found
// nothing uncounted, so no merge may explain it; the last crossing can never
// merge at all. A crossing counted twice puts a pass time into pass_ms more
// often than it was accepted. A lap that swallowed an earlier counted
// crossing contradicts `must_keep`; a crossing split off that the rules say
// merged contradicts `prev_must_merge`.
std::optional<std::string> ledger_problem(const std::vector<Accepted>& accepted,
                                          const engine::TRacer& r);

using RacerTable = std::array<engine::TRacer, engine::racer_slots + 1>;
using PlaceTable = std::array<int32_t, engine::racer_slots + 1>;

// The confirmed ranking of racers 1..racer_count written out plainly: more
// laps first, then less time after the finish; equal results share a place
// and the next result takes the next number.
PlaceTable confirmed_places(const RacerTable& racers, int32_t racer_count);

// The UI thread's model of one racer during one race.
class RacerLedger {
  public:
    void start_race() { *this = RacerLedger{}; }

    // Judges one register_pass from the record just before and just after
    // it; t is the moment it was stamped with, stop_ms the stop or finish
    // moment. Returns what was wrong, if anything.
    std::optional<std::string> observe(const engine::TRacer& before, const engine::TRacer& after,
                                       int32_t t, int32_t min_lap_ms, bool closing,
                                       int32_t stop_ms);

    // The confirmation closes every racer.
    void close() { closed_ = true; }

    // After a correction, checked against its own model, the record is the
    // account: each of its crossings one lap, none left to merge.
    void take_over(const engine::TRacer& r);

    // closed and finish_ms as the model has them.
    std::optional<std::string> state_problem(const engine::TRacer& r) const;

    const std::vector<Accepted>& accepted() const { return accepted_; }
    int32_t calls() const { return calls_; }
    int32_t ambiguous() const { return ambiguous_; }

  private:
    std::vector<Accepted> accepted_;
    bool closed_ = false;
    int32_t finish_ms_ = 0;
    int32_t calls_ = 0;
    int32_t ambiguous_ = 0;
};

}  // namespace stress
