#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "engine/corrections.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "engine/race_data.h"
#include "engine/standings.h"
#include "engine/update_thread.h"
#include "platform/core/clock.h"

namespace {

using namespace engine;

std::unique_ptr<RaceData> running_race(int32_t racers, int32_t min_lap_ms) {
    auto race = std::make_unique<RaceData>();
    RaceSettings settings;
    settings.racer_count = racers;
    settings.min_lap_ms = min_lap_ms;
    settings.race_duration_ms = 480'000;
    arm_race(*race, settings);
    reset_records(*race);
    start_race_data(*race);
    return race;
}

// An accepted crossing: time stamp, lock, record update, signal.
void BM_register_pass_accepted(benchmark::State& state) {
    auto race = running_race(12, 0);
    int32_t k = 0;
    for (auto _ : state) {
        register_pass(*race, k % 12 + 1);
        ++k;
    }
    benchmark::DoNotOptimize(race->racers[1].last_pass_ms);
}
BENCHMARK(BM_register_pass_accepted);

// A key within the shortest lap, refused after the time stamp and the lock.
void BM_register_pass_too_soon(benchmark::State& state) {
    auto race = running_race(12, 1'000'000);
    for (auto _ : state) register_pass(*race, 3);
    benchmark::DoNotOptimize(race->racers[3].pending);
}
BENCHMARK(BM_register_pass_too_soon);

StandingsInput twelve_racers() {
    StandingsInput in;
    in.state = RaceState::race_started;
    in.racer_count = 12;
    in.race_start_ms = 36'000'000;
    for (int32_t k = 1; k <= 12; ++k) {
        // Pairs of racers tie on laps and time, so every rule is exercised.
        in.racers[k] = {20 - k / 2, 9'000 + 37 * k, 0, 36'000'000 + 300'000 - (k / 2) * 700};
    }
    return in;
}

void BM_standings_pass_12(benchmark::State& state) {
    const StandingsInput in = twelve_racers();
    for (auto _ : state) {
        Standings s = standings_pass(in);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_standings_pass_12);

// What the standings worker does per wake-up apart from the hand-off.
void BM_standings_snapshot_pass_apply_12(benchmark::State& state) {
    auto race = running_race(12, 0);
    PlaceTexts texts{};
    for (auto _ : state) {
        const StandingsInput in = standings_snapshot(*race);
        apply_standings(standings_pass(in), in.racer_count, texts);
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_standings_snapshot_pass_apply_12);

// The floor under every crossing: one time stamp, one lock and unlock, one signal.
void BM_floor_now_lock_signal(benchmark::State& state) {
    RaceData race;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::now_ms());
        race.racers_lock.lock();
        race.racers_lock.unlock();
        race.lap_event.set();
    }
}
BENCHMARK(BM_floor_now_lock_signal);

void BM_now_ms(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::now_ms());
}
BENCHMARK(BM_now_ms);

}  // namespace

// Racers 1..racers with `laps` counted laps of 20 s each, racer k's offset by k ms.
void count_laps(RaceData& race, int32_t racers, int32_t laps) {
    std::lock_guard lock(race.racers_lock);
    for (int32_t k = 1; k <= racers; ++k) {
        TRacer& r = race.racers[k];
        for (int32_t n = 1; n <= laps; ++n) {
            r.last_pass_ms = race.race_start_ms.load() + n * 20'000 + k;
            r.uncounted = true;
            count_lap(r);
        }
    }
}

// Two corrections through the entry point on a racer with 120 laps: its last
// crossing removed, then put back (state checks, lock, best lap over all laps, signal).
void BM_apply_correction_remove_restore_120_laps(benchmark::State& state) {
    auto race = running_race(12, 0);
    count_laps(*race, 1, max_laps);
    for (auto _ : state) {
        apply_correction(*race, {CorrectionKind::remove_last, 1, 0, std::nullopt});
        apply_correction(*race, {CorrectionKind::restore_removed, 1, 0, std::nullopt});
    }
    benchmark::DoNotOptimize(race->racers[1].laps);
}
BENCHMARK(BM_apply_correction_remove_restore_120_laps);

// The worst move: a crossing into the first lap of a racer with 119 laps, every
// later entry shifted. On a fresh copy of the two records each time.
void BM_move_into_the_first_lap_of_119(benchmark::State& state) {
    auto race = running_race(2, 0);
    count_laps(*race, 2, max_laps - 1);
    TRacer from = race->racers[1];
    from.laps = 1;  // one crossing, 20 s after the start, before all of racer 2's but the first
    const TRacer to = race->racers[2];
    const int32_t start = race->race_start_ms.load();
    for (auto _ : state) {
        TRacer a = from;
        TRacer b = to;
        b.pass_ms[1] += 1;
        b.lap_ms[1] += 1;
        benchmark::DoNotOptimize(move_last_crossing(a, b, start));
        benchmark::DoNotOptimize(b.laps);
    }
}
BENCHMARK(BM_move_into_the_first_lap_of_119);

// Opening a racer's menu in a race of 12 with 100 laps each: the records copied
// under the lock, then every option judged.
void BM_correction_options_12_racers(benchmark::State& state) {
    auto race = running_race(12, 0);
    count_laps(*race, 12, 100);
    for (auto _ : state) benchmark::DoNotOptimize(correction_options(*race, 5));
}
BENCHMARK(BM_correction_options_12_racers);

// Any crossing of a racer with 120 laps through the entry point: its first
// crossing removed (every later entry shifted, the best lap over all laps),
// then the removal undone, which puts it back.
void BM_apply_correction_first_of_120_laps_and_undo(benchmark::State& state) {
    auto race = running_race(12, 0);
    count_laps(*race, 1, max_laps);
    Correction remove;
    remove.kind = CorrectionKind::remove_at;
    remove.racer = 1;
    remove.lap = 1;
    remove.moment_ms = race->racers[1].pass_ms[1];
    const Correction undo{CorrectionKind::undo, 0, 0, std::nullopt};
    for (auto _ : state) {
        apply_correction(*race, remove);
        apply_correction(*race, undo);
    }
    benchmark::DoNotOptimize(race->racers[1].laps);
}
BENCHMARK(BM_apply_correction_first_of_120_laps_and_undo);

// The look before a correction, for the shortest-lap warning: every record
// and the history copied under the lock, the correction judged on the copy.
void BM_preview_correction_12_x_100_laps(benchmark::State& state) {
    auto race = running_race(12, 0);
    count_laps(*race, 12, 100);
    Correction move;
    move.kind = CorrectionKind::move_at;
    move.racer = 5;
    move.to_racer = 6;
    move.lap = 1;
    move.moment_ms = race->racers[5].pass_ms[1];
    for (auto _ : state) benchmark::DoNotOptimize(preview_correction(*race, move).report.result);
}
BENCHMARK(BM_preview_correction_12_x_100_laps);

BENCHMARK_MAIN();
