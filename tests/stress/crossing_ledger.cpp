/*
 * Works out by plain rules what a racer's record must be and compares it with what the engine
 * produced. For a register_pass call, observe checks closed and finish_ms against its model, asks
 * expected_verdict what the record before the call allowed, and then appends the crossing to
 * accepted_ or, after a telling refusal, marks the last one there. ledger_problem matches that
 * list against the counted laps, so the calls must be observed in the order they were made.
 * record_problem and confirmed_places need no history and judge from records alone.
 */
#include "crossing_ledger.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "platform/core/clock.h"

namespace stress {
namespace {

using engine::max_laps;
using engine::TRacer;
using std::to_string;

std::string lap_entry(const char* array, int32_t n, int32_t value, int32_t expected) {
    return std::string(array) + "[" + to_string(n) + "] is " + to_string(value) + ", expected " +
           to_string(expected);
}

}  // namespace

Verdict expected_verdict(const TRacer& before, int32_t t, int32_t min_lap_ms, bool closing) {
    if (before.closed) return Verdict::reject;
    const auto takes = [&](int32_t prev_pass, int32_t laps) {
        return platform::ms_since(prev_pass, t) >= min_lap_ms && (closing || laps < max_laps);
    };
    // With 6000 counted, 12000 waiting and a minimum of 5000, a crossing at 13000 comes 7000 after
    // the counted one but only 1000 after the waiting one, so the two worlds disagree and the
    // verdict is either. At 17000 both gaps suffice and the answer is accept.
    const bool if_waiting = takes(before.prev_pass_ms, before.laps);
    if (!before.uncounted) return if_waiting ? Verdict::accept : Verdict::reject;
    // Counting moves prev_pass_ms to the waiting crossing, unless the arrays are full.
    const bool room = before.laps < max_laps;
    const bool if_counted = takes(room ? before.last_pass_ms : before.prev_pass_ms,
                                  room ? before.laps + 1 : before.laps);
    if (if_waiting == if_counted) return if_waiting ? Verdict::accept : Verdict::reject;
    return Verdict::either;
}

std::optional<std::string> record_problem(const TRacer& r, int32_t race_start_ms,
                                          int32_t min_lap_ms, bool corrected) {
    // The range check comes first because laps indexes pass_ms and lap_ms below.
    if (r.laps < 0 || r.laps > max_laps) return "laps is " + to_string(r.laps);
    if (r.pass_ms[0] != 0 || r.lap_ms[0] != 0) return std::string("entry 0 of a lap array is set");
    for (int32_t n = r.laps + 1; n <= max_laps; ++n) {
        if (r.pass_ms[n] != 0) return lap_entry("pass_ms", n, r.pass_ms[n], 0);
        if (r.lap_ms[n] != 0) return lap_entry("lap_ms", n, r.lap_ms[n], 0);
    }
    int64_t total_ms = 0;
    for (int32_t n = 1; n <= r.laps; ++n) {
        // Lap 1 runs from the race start, which pass_ms[0] does not hold, since that entry must
        // stay 0.
        const int32_t from = n == 1 ? race_start_ms : r.pass_ms[n - 1];
        const int32_t lap = platform::ms_since(from, r.pass_ms[n]);
        if (r.lap_ms[n] != lap) return lap_entry("lap_ms", n, r.lap_ms[n], lap);
        if (!corrected && r.lap_ms[n] < min_lap_ms) {
            return lap_entry("lap_ms", n, r.lap_ms[n], min_lap_ms);
        }
        total_ms += r.lap_ms[n];
    }
    const int32_t last_counted = r.laps > 0 ? r.pass_ms[r.laps] : race_start_ms;
    if (total_ms != platform::ms_since(race_start_ms, last_counted)) {
        return "the laps add up to " + std::to_string(total_ms) + " ms, not to the last pass";
    }
    if (r.prev_pass_ms != last_counted) {
        return "prev_pass_ms is " + to_string(r.prev_pass_ms) + ", the last counted pass " +
               to_string(last_counted);
    }
    if (r.uncounted && !r.pending) return std::string("an uncounted crossing is not pending");
    if (!r.uncounted) {
        // Without laps this is 0, unlike prev_pass_ms, which must then hold the race start.
        const int32_t last_pass = r.laps > 0 ? r.pass_ms[r.laps] : 0;
        if (r.last_pass_ms != last_pass) {
            return "nothing waits, yet last_pass_ms is " + to_string(r.last_pass_ms) +
                   " and the last counted pass " + to_string(last_pass);
        }
    } else if (platform::ms_since(r.prev_pass_ms, r.last_pass_ms) < min_lap_ms) {
        return "the waiting crossing is " + to_string(r.last_pass_ms - r.prev_pass_ms) +
               " ms after the last counted one";
    }
    if (r.laps == 0) {
        if (r.best_lap_ms != 0 || r.best_lap_no != 0) return std::string("a best lap without laps");
        return std::nullopt;
    }
    const auto first = r.lap_ms.begin() + 1;
    const auto best = std::min_element(first, first + r.laps);  // the earliest of equal laps
    // Turns the offset into a lap number, as lap 1 sits at offset 0: laps of 30000, 24000 and
    // 24000 give lap 2.
    const auto best_no = static_cast<int32_t>(best - first) + 1;
    if (r.best_lap_ms != *best || r.best_lap_no != best_no) {
        return "best lap " + to_string(r.best_lap_ms) + " on lap " + to_string(r.best_lap_no) +
               ", expected " + to_string(*best) + " on lap " + to_string(best_no);
    }
    return std::nullopt;
}

std::optional<std::string> ledger_problem(const std::vector<Accepted>& accepted, const TRacer& r) {
    // Clamped so that a damaged lap count cannot take the range outside pass_ms; the count itself
    // is judged by record_problem.
    std::vector<int32_t> passes(r.pass_ms.begin() + 1,
                                r.pass_ms.begin() + 1 + std::clamp(r.laps, 0, max_laps));
    if (r.uncounted) passes.push_back(r.last_pass_ms);
    const std::size_t n = accepted.size();
    const std::size_t m = passes.size();
    // reach[i][j]: the first i crossings account exactly for the first j laps.
    // Equal pass times (several crossings in one millisecond) make a greedy
    // match ambiguous, hence the table.
    std::vector<std::vector<char>> reach(n + 1, std::vector<char>(m + 1, 0));
    // Take crossings at 10 and 12, the second allowed to merge the first, against a single pass at
    // 12. Crossing 10 matches no pass, so the merge step sets reach[1][0]; crossing 12 then
    // matches passes[0] and sets reach[2][1], the goal.
    reach[0][0] = 1;
    std::size_t furthest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool has_next = i + 1 < n;
        // The flags that decide whether crossing i merges sit on its successor, so the last
        // crossing has no way to merge and needs a pass of its own.
        const bool must_merge = has_next && accepted[i + 1].prev_must_merge;
        const bool may_merge = has_next && accepted[i + 1].may_merge_prev && !accepted[i].must_keep;
        for (std::size_t j = 0; j <= m; ++j) {
            if (!reach[i][j]) continue;
            furthest = i;
            // Both steps may apply to the same state, which keeps a split and a merge open when
            // two crossings share a millisecond.
            if (j < m && passes[j] == accepted[i].at_ms && !must_merge) reach[i + 1][j + 1] = 1;
            if (may_merge) reach[i + 1][j] = 1;
        }
    }
    if (reach[n][m]) return std::nullopt;
    std::string what = to_string(n) + " crossings accepted, " + to_string(r.laps) +
                       " laps counted" + (r.uncounted ? " and one waiting" : "");
    if (m > n) {
        what += ": more laps than crossings";
    } else if (furthest < n) {
        what += "; crossing #" + to_string(furthest + 1) + " at " +
                to_string(accepted[furthest].at_ms) + " is neither a lap nor merged";
    }
    return what;
}

PlaceTable confirmed_places(const RacerTable& racers, int32_t racer_count) {
    // The set drops duplicates, so results of 5, 5 and 4 laps, the first two with equal finish_ms,
    // give places 1, 1 and 2. Slot 0 and slots beyond racer_count keep place 0.
    std::set<std::pair<int32_t, int32_t>> results;  // (-laps, finish_ms), best first
    for (int32_t k = 1; k <= racer_count; ++k)
        results.insert({-racers[k].laps, racers[k].finish_ms});
    PlaceTable places{};
    for (int32_t k = 1; k <= racer_count; ++k) {
        const auto own = results.find({-racers[k].laps, racers[k].finish_ms});
        places[k] = static_cast<int32_t>(std::distance(results.begin(), own)) + 1;
    }
    return places;
}

std::optional<std::string> RacerLedger::observe(const TRacer& before, const TRacer& after,
                                                int32_t t, int32_t min_lap_ms, bool closing,
                                                int32_t stop_ms) {
    ++calls_;
    if (auto problem = state_problem(before)) return "before the crossing: " + *problem;
    const Verdict verdict = expected_verdict(before, t, min_lap_ms, closing);
    // The record is the only evidence: a crossing was taken if it moved last_pass_ms or closed the
    // racer. The second test is needed for a closing crossing in the same millisecond as the
    // previous one, which leaves last_pass_ms unchanged.
    const bool took = after.last_pass_ms != before.last_pass_ms || (after.closed && !before.closed);
    // A second crossing in the millisecond of the previous accepted one, with
    // the race running, leaves the record as it was whether taken or not, and
    // makes the same laps either way.
    const bool blind = !took && !closing && !before.closed && before.last_pass_ms == t;

    if (verdict == Verdict::accept && !took && !blind) return std::string("refused a crossing");
    if (verdict == Verdict::reject && took) return std::string("took a crossing the rules refuse");
    if (verdict == Verdict::either) ++ambiguous_;
    // An uncertain verdict arises only from a waiting crossing, so accepted_ must already hold
    // that crossing for back() to be valid.
    if (!took && !blind) {
        if (after.finish_ms != before.finish_ms) return std::string("a refusal moved finish_ms");
        // Refused only because the previous crossing had been counted meanwhile.
        if (verdict == Verdict::either) accepted_.back().must_keep = true;
        return std::nullopt;
    }
    if (verdict == Verdict::reject) return std::nullopt;  // blind, and rightly not taken

    if (took && after.last_pass_ms != t) {
        return "stamped " + to_string(after.last_pass_ms) + " instead of " + to_string(t);
    }
    // The model closes before the record after the call is judged, because state_problem compares
    // with closed_ and finish_ms_.
    if (closing) {
        closed_ = true;
        finish_ms_ = platform::ms_since(stop_ms, t);
    }
    if (auto problem = state_problem(after)) return "after the crossing: " + *problem;
    Accepted crossing;
    crossing.at_ms = t;
    crossing.may_merge_prev = before.uncounted;
    // Taken only because the previous crossing was still waiting: it merged.
    crossing.prev_must_merge = verdict == Verdict::either && took;
    accepted_.push_back(crossing);
    return std::nullopt;
}

void RacerLedger::take_over(const TRacer& r) {
    // The call counters survive, since only the list, closed_ and finish_ms_ are replaced. A
    // waiting crossing is not copied, so the record must have none when this is called.
    accepted_.clear();
    for (int32_t n = 1; n <= std::clamp(r.laps, 0, max_laps); ++n) {
        Accepted crossing;
        crossing.at_ms = r.pass_ms[n];
        crossing.must_keep = true;
        accepted_.push_back(crossing);
    }
    closed_ = r.closed;
    finish_ms_ = r.finish_ms;
}

std::optional<std::string> RacerLedger::state_problem(const TRacer& r) const {
    if (r.closed != closed_) return std::string(r.closed ? "closed too early" : "still open");
    if (r.finish_ms != finish_ms_) {
        return "finish_ms is " + to_string(r.finish_ms) + ", expected " + to_string(finish_ms_);
    }
    return std::nullopt;
}

}  // namespace stress
