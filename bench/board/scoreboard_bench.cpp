// How long a crossing takes to reach the scoreboard: from register_pass on
// the UI thread to the lap worker's ShowRacer having run there through the
// real Qt hand-off, with twelve racers crossing at once; beside it the floor,
// one bare hand-off from a worker to the UI thread.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "board/Unit1.h"
#include "board/app_options.h"
#include "board/fonts.h"
#include "board/sound_switches.h"
#include "board/lap_sheet.h"
#include "board/lap_sheets.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "platform/core/clock.h"
#include "platform/core/signal.h"
#include "platform/qt/qt_dispatcher.h"
#include "protocol/protocol_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void report_percentiles(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1));
        return samples[i];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = samples.back();
}

void wait_for_events_until(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_BareHandOff(benchmark::State& state) {
    platform::QtDispatcher dispatcher;
    platform::AutoResetSignal go;
    std::atomic<bool> stop{false};
    Clock::time_point requested;
    Clock::time_point ran;
    bool done = false;
    std::thread worker([&] {
        while (true) {
            go.wait(1000);
            if (stop.load()) return;
            requested = Clock::now();
            dispatcher.invoke_and_wait([&] {
                ran = Clock::now();
                done = true;
            });
        }
    });
    std::vector<double> samples;
    for (auto _ : state) {
        done = false;
        go.set();
        wait_for_events_until([&] { return done; });
        const double us = micros(ran - requested);
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    stop.store(true);
    go.set();
    dispatcher.close();
    worker.join();
    report_percentiles(state, samples);
}
BENCHMARK(BM_BareHandOff)->UseManualTime()->Unit(benchmark::kMicrosecond);

// state.range(0) racers press at once; each one's panel waits for the hand-offs
// of the racers before it and for the standings passes they cause. With state.range(1) the
// tones and the voice are on (a sound server needed: bench/sound/measure.sh), every key
// sounding and every lap called; state.range(2) lap sheets are open (racers 1, 2, 3),
// following the race as it goes.
void BM_KeyToPanel(benchmark::State& state) {
    const auto pressing = static_cast<int32_t>(state.range(0));
    const bool sound_on = state.range(1) != 0;
    const auto sheets_open = static_cast<int32_t>(state.range(2));
    platform::ManualClock clock(36'000'000);
    TForm1 form;
    board::AppOptions options;
    if (sound_on) {
        options.tones = true;
        options.voice = true;
        board::install_sound(form, options);
    }
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 0;  // the clock stands still, so every crossing is accepted
    settings.race_duration_ms = 1'080'000;
    engine::arm_race(form.race, settings);
    form.ResetForm();
    form.start_race();
    board::LapSheets* sheets = board::install_lap_sheets(form);
    for (int32_t k = 1; k <= sheets_open; ++k) sheets->open(k);

    std::array<Clock::time_point, engine::keyed_racers + 1> shown_at{};
    int shown = 0;
    form.racer_shown_probe = [&](int32_t racer_no) {
        shown_at[racer_no] = Clock::now();
        ++shown;
    };

    std::vector<double> samples;
    int rounds = 0;
    for (auto _ : state) {
        shown = 0;
        const Clock::time_point pressed = Clock::now();
        for (int32_t k = 1; k <= pressing; ++k) engine::press_pass(form.race, k);
        wait_for_events_until([&] { return shown == pressing; });
        double slowest = 0;
        for (int32_t k = 1; k <= pressing; ++k) {
            const double us = micros(shown_at[k] - pressed);
            samples.push_back(us);
            slowest = std::max(slowest, us);
        }
        state.SetIterationTime(slowest / 1e6);
        // The records hold 120 laps; a fresh start long before that.
        if (++rounds % 100 == 0) {
            form.stop_race();
            form.restart_race();
        }
    }
    form.racer_shown_probe = nullptr;
    form.shutdown_workers();
    report_percentiles(state, samples);
}
BENCHMARK(BM_KeyToPanel)
    ->ArgsProduct({{1, 12}, {0, 1}, {0, 3}})
    ->ArgNames({"racers", "sound", "sheets"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Opening a lap sheet of 120 laps: the window built, its rows made from the
// record and shown.
void BM_OpenLapSheet120Laps(benchmark::State& state) {
    platform::ManualClock clock(36'000'000);
    TForm1 form;
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 0;
    settings.race_duration_ms = 1'080'000;
    engine::arm_race(form.race, settings);
    form.ResetForm();
    form.start_race();
    {
        std::lock_guard lock(form.race.racers_lock);
        engine::TRacer& r = form.race.racers[1];
        for (int32_t n = 1; n <= engine::max_laps; ++n) {
            r.last_pass_ms = form.race.race_start_ms.load() + n * 20'000;
            r.uncounted = true;
            engine::count_lap(r);
        }
    }
    board::LapSheets sheets(form);
    for (auto _ : state) {
        board::LapSheet* sheet = sheets.open(1);
        benchmark::DoNotOptimize(sheet->table->rowCount());
        QCoreApplication::processEvents();
        sheet->close();  // deleted on close
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    form.shutdown_workers();
}
BENCHMARK(BM_OpenLapSheet120Laps)->Unit(benchmark::kMillisecond);

// What an open sheet costs as the race goes: one refresh of a 120-lap sheet
// whose last lap changed (its rows made, one row set), then painted.
void BM_RefreshLapSheet120Laps(benchmark::State& state) {
    platform::ManualClock clock(36'000'000);
    TForm1 form;
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 0;
    settings.race_duration_ms = 1'080'000;
    engine::arm_race(form.race, settings);
    form.ResetForm();
    form.start_race();
    const auto set_last = [&form](int32_t extra_ms) {
        std::lock_guard lock(form.race.racers_lock);
        engine::TRacer& r = form.race.racers[1];
        r.pass_ms[r.laps] = form.race.race_start_ms.load() + r.laps * 20'000 + extra_ms;
        r.lap_ms[r.laps] = 20'000 + extra_ms;
    };
    {
        std::lock_guard lock(form.race.racers_lock);
        engine::TRacer& r = form.race.racers[1];
        for (int32_t n = 1; n <= engine::max_laps; ++n) {
            r.last_pass_ms = form.race.race_start_ms.load() + n * 20'000;
            r.uncounted = true;
            engine::count_lap(r);
        }
    }
    board::LapSheets sheets(form);
    board::LapSheet* sheet = sheets.open(1);
    QCoreApplication::processEvents();
    int32_t extra = 0;
    for (auto _ : state) {
        set_last(++extra % 2);
        sheet->refresh();
        sheet->repaint();
    }
    form.shutdown_workers();
}
BENCHMARK(BM_RefreshLapSheet120Laps)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    install_font_substitutions();
    // The races' journals go into a folder of their own, not beside the benchmark.
    QTemporaryDir journals;
    protocol::set_protocol_folder_for_tests(journals.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
