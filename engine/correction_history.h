#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/race_events.h"

namespace engine {

// A counted crossing taken away by a correction, with what it meant for the
// racer's close, so that putting it back restores the record exactly.
struct RemovedCrossing {
    bool held = false;
    int32_t pass_ms = 0;
    bool closing = false;  // it was the racer's closing crossing
    int32_t finish_ms = 0;

    bool operator==(const RemovedCrossing&) const = default;
};

// One correction in effect, or taken back and ready to be made again: the
// operation, its racers and the crossing it took, put or moved, with what
// that crossing meant for the racer's close.
struct CorrectionStep {
    CorrectionKind kind = CorrectionKind::remove_last;  // never undo or redo
    int32_t racer = 0;
    int32_t to_racer = 0;  // moves only
    RemovedCrossing crossing{};
    // Made in one go with the step before it (several crossings added at once): an undo or a
    // redo takes them together.
    bool joined = false;

    bool operator==(const CorrectionStep&) const = default;
};

// The race's corrections, oldest first: steps[0, done) are in effect, the
// rest were taken back and can be made again until a new correction is made.
// Forgotten with the records (arming, restart, cancel).
struct CorrectionHistory {
    std::vector<CorrectionStep> steps;
    std::size_t done = 0;

    bool can_undo() const { return done > 0; }
    bool can_redo() const { return done < steps.size(); }
    void clear() {
        steps.clear();
        done = 0;
    }
    // How far back an undo reaches at least: far beyond a race's corrections.
    // Twice as many are kept at most, a bound on what a preview copies; the
    // oldest half goes at once, so a correction seldom moves the others.
    static constexpr std::size_t kept_steps = 256;

    // A new correction: whatever was taken back can no longer be made again.
    void record(const CorrectionStep& step) {
        steps.resize(done);
        if (steps.size() >= 2 * kept_steps) {
            steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(kept_steps));
        }
        steps.push_back(step);
        done = steps.size();
    }

    // How many steps the next undo takes back, or the next redo makes again: a step with
    // those joined to it; 0 when there is none.
    std::size_t undo_span() const {
        if (done == 0) return 0;
        std::size_t n = 1;
        while (n < done && steps[done - n].joined) ++n;
        return n;
    }
    std::size_t redo_span() const {
        if (done >= steps.size()) return 0;
        std::size_t n = 1;
        while (done + n < steps.size() && steps[done + n].joined) ++n;
        return n;
    }

    bool operator==(const CorrectionHistory&) const = default;
};

}  // namespace engine
