#pragma once

#include <gtest/gtest.h>

#include "../engine/engine_fixture.h"
#include "engine/corrections.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "engine/update_thread.h"
#include "journal/journal_reader.h"
#include "journal/journal_replay.h"
#include "recording_sink.h"

namespace journal::testing {

// A race driven through the engine's own transitions and lap worker on a test
// clock, its events kept as the journal would keep them.
class JournalledRace : public engine::testing::RaceTest {
  protected:
    RecordingSink sink;
    engine::testing::InlineDispatcher ui;
    engine::TUpdate_Thread worker{race, ui, nullptr};

    JournalledRace() { race.event_sink = &sink; }

    void arm_with(const engine::RaceSettings& settings) {
        engine::arm_race(race, settings);
        engine::reset_records(race);
    }
    void start(int32_t at_ms) {
        clock.set(at_ms);
        engine::reset_records(race);
        engine::start_race_data(race);
    }
    void stop(int32_t at_ms) {
        clock.set(at_ms);
        engine::stop_race_data(race);
    }
    void finish(int32_t at_ms) {
        clock.set(at_ms);
        ASSERT_TRUE(engine::finish_race_data(race));
    }
    // A crossing, not counted yet: the next one before a scan merges with it.
    void cross(int32_t k, int32_t at_ms) {
        clock.set(at_ms);
        engine::register_pass(race, k);
    }
    void lap(int32_t k, int32_t at_ms) {
        cross(k, at_ms);
        worker.scan();
    }
    void confirm() { engine::confirm_race_data(race); }
    // The operator's correction, as the racer menu makes it; true when it changed a record.
    bool correct(engine::CorrectionKind kind, int32_t k, int32_t to = 0) {
        engine::Correction c;
        c.kind = kind;
        c.racer = k;
        c.to_racer = to;
        return engine::apply_correction(race, c);
    }
    // The sheet's correction of racer k's crossing n, as it shows now.
    bool correct_crossing(engine::CorrectionKind kind, int32_t k, int32_t n, int32_t to = 0) {
        engine::Correction c;
        c.kind = kind;
        c.racer = k;
        c.to_racer = to;
        c.lap = n;
        {
            std::lock_guard lock(race.racers_lock);
            c.moment_ms = race.racers[k].pass_ms[static_cast<std::size_t>(n)];
        }
        return engine::apply_correction(race, c);
    }

    // The records as the race holds them, with the display marks cleared.
    std::array<engine::TRacer, engine::racer_slots + 1> own_records() {
        std::lock_guard lock(race.racers_lock);
        auto out = race.racers;
        for (engine::TRacer& r : out) r.pending = false;
        return out;
    }

    Replay replayed() { return replay(read_journal(sink.journal_bytes()).records); }
};

}  // namespace journal::testing
