/*
 * Rebuilds a race from its journal by passing the records, in order, through a state machine over
 * the race's phases. Replaying hands each record to its Replayer, which accepts only an arm record
 * first and then picks the checks by the record's kind and the current phase. Laps are recomputed
 * and compared with what was recorded, while corrections and station changes run through the
 * engine's own functions on the image. The first record refused sets a fault that stays, and the
 * image built up to then remains available. shift_moments carries the image's moments onto another
 * run's clock, both for resume records met here and for a race being restored.
 */
#include "journal/journal_replay.h"

#include <algorithm>
#include <optional>

#include "engine/corrections.h"
#include "engine/race_params.h"
#include "engine/station_input.h"
#include "engine/update_thread.h"

namespace journal {
namespace {

using engine::TRacer;

// A moment is a time of day in milliseconds: 0 is midnight and ms_per_day itself is already out of
// range.
bool moment_in_range(int32_t ms) {
    return ms >= 0 && ms < platform::ms_per_day;
}

// The race parameters are left to the engine's own rule for its dialog; the event's date and time
// are bounded here, field by field. A second of 60 passes, as a leap second has it.
bool settings_in_range(const engine::RaceSettings& s) {
    const platform::LocalDateTime& d = s.event_datetime;
    return engine::dialog_can_give(s) && d.year >= 1 && d.year <= 9999 && d.month >= 1 &&
           d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour >= 0 && d.hour <= 23 &&
           d.minute >= 0 && d.minute <= 59 && d.second >= 0 && d.second <= 60;
}

// Wall times from 1970 to the end of year 9999: anything beyond is no clock's reading.
bool wall_in_range(int64_t ms) {
    return ms >= 0 && ms <= 253'402'300'799'999;
}

// Changes its image in place, and Replaying hands that image out even after a fault. A new case
// must therefore make its checks before its first write, or a refused record would leave half of
// itself behind.
class Replayer {
  public:
    // The wall time is checked before anything else and for every kind, because plan_resume later
    // subtracts these times without guarding against overflow.
    ReplayFault apply(const Record& r) {
        if (!wall_in_range(r.wall_ms)) return ReplayFault::time_out_of_range;
        if (image.phase == Phase::none) {
            if (r.kind != RecordKind::arm) return ReplayFault::no_arm;
            if (!settings_in_range(r.settings)) return ReplayFault::bad_settings;
            image.settings = r.settings;
            image.phase = Phase::armed;
            image.armed_wall_ms = r.wall_ms;
            image.last_wall_ms = r.wall_ms;
            return ReplayFault::none;
        }
        // A lap the lap worker counted just before the cancel may follow it;
        // the records are cleared by the cancel all the same.
        if (image.phase == Phase::cancelled &&
            (r.kind == RecordKind::lap || r.kind == RecordKind::close)) {
            // Accepted without effect: neither the anchor nor last_wall_ms moves, and the fields
            // of the crossing are not checked. Replaying still counts the record as applied.
            return ReplayFault::none;
        }
        const ReplayFault fault = apply_to_armed(r);
        if (fault != ReplayFault::none) return fault;
        // The finish a restore adds carries its moment's earlier time: the latest stays.
        image.last_wall_ms = std::max(image.last_wall_ms, r.wall_ms);
        return ReplayFault::none;
    }

    RaceImage image;

  private:
    // The anchor follows the latest record read, even when that one is earlier in time, as a
    // finish written after a resume is. Both halves must come from the same record, since
    // plan_resume measures the downtime from the wall time and places the moment by it.
    void anchor(const Record& r) {
        image.has_anchor = true;
        image.anchor_ms = r.moment_ms;
        image.anchor_wall_ms = r.wall_ms;
    }

    ReplayFault apply_to_armed(const Record& r) {
        const Phase p = image.phase;
        // A correction is left out: its moment is that of an older crossing, which must not become
        // the anchor, and correction() checks it only for the operations that carry one.
        const bool has_moment = r.kind == RecordKind::start || r.kind == RecordKind::stop ||
                                r.kind == RecordKind::finish || r.kind == RecordKind::lap ||
                                r.kind == RecordKind::close || r.kind == RecordKind::resume ||
                                r.kind == RecordKind::report || r.kind == RecordKind::merge;
        if (has_moment && !moment_in_range(r.moment_ms)) return ReplayFault::time_out_of_range;
        switch (r.kind) {
            case RecordKind::arm:
                return ReplayFault::out_of_order;
            case RecordKind::start:
                // A stopped race may be started again, which discards its laps; a finished one may
                // not.
                if (p != Phase::armed && p != Phase::stopped) return ReplayFault::out_of_order;
                start(r.moment_ms);
                break;
            case RecordKind::stop:
                if (p != Phase::running) return ReplayFault::out_of_order;
                image.stop_ms = r.moment_ms;
                image.phase = Phase::stopped;
                break;
            case RecordKind::finish:
                if (p != Phase::running) return ReplayFault::out_of_order;
                // The finish by time cannot come early. With a start at 1,000 and a duration of
                // 600,000, a finish at 600,999 is refused and one at 601,000 is accepted.
                if (platform::ms_since(image.start_ms, r.moment_ms) <
                    image.settings.race_duration_ms) {
                    return ReplayFault::out_of_order;
                }
                // Kept in the same field as an operator's stop, so closing crossings measure their
                // finish_ms from it in either case.
                image.stop_ms = r.moment_ms;
                image.phase = Phase::finished;
                break;
            case RecordKind::cancel:
                // Cancelled is a last phase: after it, late laps are passed over in apply() and
                // every other kind is refused by its own phase check.
                if (p != Phase::stopped) return ReplayFault::out_of_order;
                image.phase = Phase::cancelled;
                break;
            case RecordKind::confirm:
                if (p != Phase::finished) return ReplayFault::out_of_order;
                // Racers who never made a closing crossing are closed here too; their finish_ms
                // stays as it was.
                for (int32_t k = 1; k <= image.settings.racer_count; ++k) {
                    image.racers[k].closed = true;
                }
                image.phase = Phase::confirmed;
                break;
            case RecordKind::lap:
            case RecordKind::close: {
                const ReplayFault fault = crossing(r);
                if (fault != ReplayFault::none) return fault;
                break;
            }
            case RecordKind::protocol:
                // A later protocol record replaces the earlier one's outcome and name. The outcome
                // kept here is what tells needs_protocol that the matter is settled.
                if (p != Phase::confirmed) return ReplayFault::out_of_order;
                image.protocol_outcome = r.outcome;
                image.protocol_file_name = r.file_name;
                break;
            case RecordKind::correction: {
                const ReplayFault fault = correction(r);
                if (fault != ReplayFault::none) return fault;
                break;
            }
            case RecordKind::report: {
                if (p != Phase::running && p != Phase::stopped && p != Phase::finished) {
                    return ReplayFault::out_of_order;
                }
                if (r.racer < 1 || r.racer > image.settings.racer_count) {
                    return ReplayFault::racer_out_of_range;
                }
                // Only kept, in journal order: a report changes no laps by itself. Laps change
                // through the lap, close, correction and merge records.
                image.reports.push_back({r.station, r.racer, r.moment_ms, r.lap_ms, r.sequence});
                break;
            }
            case RecordKind::merge: {
                const ReplayFault fault = merge(r);
                if (fault != ReplayFault::none) return fault;
                break;
            }
            case RecordKind::stations:
                // Allowed from arming until the confirmation. The latest record replaces the
                // earlier one, and start() leaves it in place, so a restarted race keeps its
                // stations.
                if (!unfinished(p)) return ReplayFault::out_of_order;
                image.has_stations = true;
                image.stations_rule = r.outcome;
                image.stations_setup = r.setup;
                break;
            case RecordKind::resume:
                if (!unfinished(p)) return ReplayFault::out_of_order;
                // A shift is stored already wrapped to a day, so a move back by one hour reads as
                // 82,800,000 and a negative value is refused.
                if (!moment_in_range(r.shift_ms)) return ReplayFault::time_out_of_range;
                // Each difference must be taken with both moments on one clock: from_ms before the
                // shift, to_ms after it. With start 1,000 and anchor 61,000, from_ms is 60,000; a
                // shift of 5,000 puts the start at 6,000, and a resume at 96,000 gives to_ms
                // 90,000.
                if (p != Phase::armed && image.has_anchor) {
                    engine::Interruption gap;
                    gap.from_ms = platform::ms_since(image.start_ms, image.anchor_ms);
                    shift_moments(image, r.shift_ms);
                    gap.to_ms = platform::ms_since(image.start_ms, r.moment_ms);
                    image.interruptions.push_back(gap);
                } else {
                    shift_moments(image, r.shift_ms);
                }
                break;
        }
        // Comes after the switch because the resume case still needs the old anchor. It also gives
        // a resume its new anchor, which shift_moments does not move.
        if (has_moment) anchor(r);
        return ReplayFault::none;
    }

    void start(int32_t moment) {
        // As the scoreboard's reset and start do it.
        image.racers.fill(TRacer{});
        image.corrections.clear();
        image.interruptions.clear();
        image.reports.clear();
        // The start stands in for a previous crossing, so the first lap is measured from it: start
        // 1,000 and a crossing at 61,000 make a lap of 60,000. Slots above racer_count keep the
        // defaults of TRacer.
        for (int32_t k = 1; k <= image.settings.racer_count; ++k) {
            image.racers[k].closed = false;
            image.racers[k].prev_pass_ms = moment;
        }
        image.start_ms = moment;
        image.phase = Phase::running;
    }

    // The engine's own judgement on the image, so it holds what the records held.
    ReplayFault correction(const Record& r) {
        const Phase p = image.phase;
        if (p != Phase::running && p != Phase::stopped && p != Phase::finished) {
            return ReplayFault::out_of_order;
        }
        const std::optional<engine::CorrectionKind> kind = correction_from_name(r.outcome);
        if (!kind) return ReplayFault::out_of_order;
        using engine::CorrectionKind;
        const int32_t n = image.settings.racer_count;
        const bool move = *kind == CorrectionKind::move_last || *kind == CorrectionKind::move_at;
        const bool step_of_history = *kind == CorrectionKind::undo || *kind == CorrectionKind::redo;
        if (r.racer < 1 || r.racer > n) return ReplayFault::racer_out_of_range;
        // An undo or a redo may name a second racer or 0, a move must name another racer, and the
        // remaining operations must have 0. So remove_last with to_racer 3 is refused, while an
        // undo with 3 goes on to be compared with its step.
        if (step_of_history ? (r.to_racer < 0 || r.to_racer > n || r.to_racer == r.racer)
            : move          ? (r.to_racer < 1 || r.to_racer > n || r.to_racer == r.racer)
                            : r.to_racer != 0) {
            return ReplayFault::racer_out_of_range;
        }
        const bool has_moment = *kind != CorrectionKind::remove_last &&
                                *kind != CorrectionKind::restore_removed &&
                                *kind != CorrectionKind::move_last;
        // The three excluded operations are the ones whose records keep no moment, so there is
        // nothing to check for them.
        if (has_moment && !moment_in_range(r.moment_ms)) return ReplayFault::time_out_of_range;
        engine::Correction c;
        c.kind = *kind;
        // The history alone decides what an undo or a redo touches, so the request names no racer;
        // the record's racer is compared with the step below instead.
        c.racer = step_of_history ? 0 : r.racer;
        c.to_racer = r.to_racer;
        c.lap = r.lap;
        c.moment_ms = r.moment_ms;
        engine::CorrectionFrame frame;
        frame.racer_count = n;
        frame.race_start_ms = image.start_ms;
        // A finish by time bounds the race just as a stop does, and both have left their moment in
        // stop_ms.
        frame.stopped = p == Phase::stopped || p == Phase::finished;
        frame.stop_ms = image.stop_ms;
        // An undo or a redo must concern the very correction it names.
        if (step_of_history) {
            const engine::CorrectionHistory& h = image.corrections;
            const bool undo = *kind == CorrectionKind::undo;
            // Must come before the step is looked up. The first `done` steps are in force and the
            // undone ones follow: with done at 3, an undo concerns steps[2] and a redo steps[3].
            if (undo ? !h.can_undo() : !h.can_redo()) return ReplayFault::out_of_order;
            const engine::CorrectionStep& s = h.steps[undo ? h.done - 1 : h.done];
            // The moments can be compared exactly even after a resume, because shift_moments moves
            // those of the steps as well.
            if (s.racer != r.racer || s.to_racer != r.to_racer ||
                s.crossing.pass_ms != r.moment_ms) {
                return ReplayFault::out_of_order;
            }
        }
        // The engine journals only a correction that changed a record.
        const engine::CorrectionReport report =
            engine::correct_records(image.racers, image.corrections, c, frame);
        return report.applied() ? ReplayFault::none : ReplayFault::out_of_order;
    }

    // The records' own judgement of the stations' change, as the engine made it.
    ReplayFault merge(const Record& r) {
        const Phase p = image.phase;
        if (p != Phase::running && p != Phase::stopped && p != Phase::finished) {
            return ReplayFault::out_of_order;
        }
        if (r.racer < 1 || r.racer > image.settings.racer_count) {
            return ReplayFault::racer_out_of_range;
        }
        TRacer& racer = image.racers[r.racer];
        if (r.outcome == "remove_at") {
            // The lap number is bounded before it indexes pass_ms, and the crossing there must
            // have exactly the recorded moment. The engine's call stands last because it changes
            // the racer, and it is reached only when the rest agrees.
            if (r.lap < 1 || r.lap > racer.laps || racer.pass_ms[r.lap] != r.moment_ms ||
                !engine::take_station_crossing(racer, r.moment_ms, image.start_ms)) {
                return ReplayFault::out_of_order;
            }
            return ReplayFault::none;
        }
        engine::CorrectionFrame frame;
        frame.racer_count = image.settings.racer_count;
        frame.race_start_ms = image.start_ms;
        frame.stopped = p == Phase::stopped || p == Phase::finished;
        frame.stop_ms = image.stop_ms;
        return engine::put_station_crossing(racer, r.moment_ms, frame) ? ReplayFault::none
                                                                       : ReplayFault::out_of_order;
    }

    // Recomputes the crossing from the image and accepts the record only if its lap number and
    // times come out the same. A lap missing from the journal therefore shows at the racer's next
    // one.
    ReplayFault crossing(const Record& r) {
        const bool closing = r.kind == RecordKind::close;
        const Phase p = image.phase;
        if (r.racer < 1 || r.racer > image.settings.racer_count) {
            return ReplayFault::racer_out_of_range;
        }
        // A closing crossing needs a stopped or finished race. An ordinary lap is also accepted
        // then, not only while the race runs.
        if (closing ? (p != Phase::stopped && p != Phase::finished)
                    : (p != Phase::running && p != Phase::stopped && p != Phase::finished)) {
            return ReplayFault::out_of_order;
        }
        TRacer& racer = image.racers[r.racer];
        if (racer.closed) return ReplayFault::out_of_order;
        if (r.lap > engine::max_laps) return ReplayFault::too_many_laps;
        // Only the closing crossing comes after a 120th lap, and it stores nothing.
        const int32_t expected_lap =
            closing ? std::min(racer.laps + 1, engine::max_laps) : racer.laps + 1;
        // With 120 laps counted, a further lap expects number 121 and is refused here, while a
        // closing crossing expects 120 and goes on.
        if (expected_lap > engine::max_laps) return ReplayFault::too_many_laps;
        if (r.lap != expected_lap) return ReplayFault::out_of_order;
        // Both moments are on the same clock even across a resume, since the racer's prev_pass_ms
        // was shifted with the rest. A lap shorter than the settings' minimum is refused as well.
        if (r.lap_ms != platform::ms_since(racer.prev_pass_ms, r.moment_ms) ||
            r.lap_ms < image.settings.min_lap_ms) {
            return ReplayFault::time_out_of_range;
        }
        if (closing && r.finish_ms != platform::ms_since(image.stop_ms, r.moment_ms)) {
            return ReplayFault::time_out_of_range;
        }
        // Set before count_lap, which is given nothing but the racer and so has to find the
        // crossing's moment in it.
        racer.last_pass_ms = r.moment_ms;
        if (closing) {
            racer.closed = true;
            racer.finish_ms = r.finish_ms;
        }
        engine::count_lap(racer);
        return ReplayFault::none;
    }
};

}  // namespace

// Also the gate for stations and resume records during the replay, so a change here alters which
// journals are accepted as well as which are offered.
bool unfinished(Phase phase) {
    return phase == Phase::armed || phase == Phase::running || phase == Phase::stopped ||
           phase == Phase::finished;
}

// While records are being applied, out holds only the count and the fault; the image lives in the
// replayer until result() copies it.
struct Replaying::State {
    Replayer replayer;
    Replay out;
};

Replaying::Replaying() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
Replaying::~Replaying() = default;

// The fault stays once set, so a caller that goes on after false changes nothing more.
bool Replaying::apply(const Record& record) {
    Replay& out = state_->out;
    if (out.fault != ReplayFault::none) return false;
    out.fault = state_->replayer.apply(record);
    if (out.fault != ReplayFault::none) return false;
    ++out.applied;
    return true;
}

// Gives a copy, so it can be asked for at any point of the reading and later records do not alter
// what was returned.
Replay Replaying::result() const {
    Replay out = state_->out;
    out.image = state_->replayer.image;
    return out;
}

Replay replay(const std::vector<Record>& records) {
    Replaying replaying;
    for (const Record& r : records) {
        if (!replaying.apply(r)) break;
    }
    return replaying.result();
}

// Only moments are moved. Lap times, finish_ms and interruptions are lengths or offsets from the
// start and hold on any clock. The anchor is left to the caller, which has to set it anew.
void shift_moments(RaceImage& image, int32_t shift_ms) {
    const auto shift = [shift_ms](int32_t& ms) {
        // The remainder of a negative sum is negative in C++, hence the added day. Thus 86,390,000
        // shifted by 20,000 becomes 10,000, and 5,000 shifted by -10,000 becomes 86,395,000.
        const int64_t r = (static_cast<int64_t>(ms) + shift_ms) % platform::ms_per_day;
        ms = static_cast<int32_t>(r < 0 ? r + platform::ms_per_day : r);
    };
    shift(image.start_ms);
    shift(image.stop_ms);
    for (TRacer& racer : image.racers) {
        shift(racer.prev_pass_ms);
        shift(racer.last_pass_ms);
        // Crossings are stored from index 1, and entries beyond laps hold none that counts.
        for (int32_t n = 1; n <= racer.laps; ++n) shift(racer.pass_ms[n]);
        // Still a moment of the race: the operator may put it back after the restore.
        if (racer.removed.held) shift(racer.removed.pass_ms);
    }
    // Moments still, for an undo or a redo after the restore.
    for (engine::CorrectionStep& step : image.corrections.steps) shift(step.crossing.pass_ms);
    for (StationRecord& report : image.reports) shift(report.moment_ms);
}

}  // namespace journal
