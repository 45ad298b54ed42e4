// The hand-off from the workers to the UI thread against what it carries: a bare round trip
// through QtDispatcher, several workers handing off at once, and keys to the last racer panel on
// the real board with a bare hand-off measured between its rounds, so that the two can be set
// against each other run by run. The event dispatcher is Qt's default unless QT_NO_GLIB=1 is set;
// its class is shown in the context.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "bench/board/board_bench_main.h"
#include "bench/board/panel_timing.h"
#include "board/Unit1.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "platform/core/clock.h"
#include "platform/core/signal.h"
#include "platform/qt/qt_dispatcher.h"

#ifdef __linux__
#include <time.h>
#endif

namespace {

using bench::Clock;
using bench::micros;
using bench::stop_waiting;
using bench::wait_for_events_until;

double percentile(std::vector<double>& samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
}

// The UI thread's own processor time: what a round asks of it, wakes and display together.
double thread_cpu_us() {
#ifdef __linux__
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
#else
    return 0;
#endif
}

// One worker's synchronous call to the UI thread, timed from the worker's request to the
// worker's return: the whole round trip. The worker is let go only once the UI thread is about to
// block in its event loop, so the hand-off has to wake it, as a key's first hand-off does.
class BareHandOff {
  public:
    BareHandOff()
        : worker_([this] {
              const std::function<void()> method = [this] {
                  ran_ = true;
                  stop_waiting();
              };
              while (true) {
                  go_.wait(1000);
                  if (stop_.load()) return;
                  const Clock::time_point requested = Clock::now();
                  dispatcher_.invoke_and_wait(method);
                  round_trip_us_.store(micros(Clock::now() - requested));
                  returned_.store(true);
              }
          }) {
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &dispatcher_, [this] {
                             if (std::exchange(armed_, false)) go_.set();
                         });
    }
    ~BareHandOff() {
        stop_.store(true);
        go_.set();
        dispatcher_.close();
        worker_.join();
    }

    // On the UI thread: one round trip, served by its event loop.
    double measure() {
        ran_ = false;
        armed_ = true;
        returned_.store(false);
        wait_for_events_until([&] { return ran_; });
        while (!returned_.load()) std::this_thread::yield();
        return round_trip_us_.load();
    }

  private:
    platform::QtDispatcher dispatcher_;
    platform::AutoResetSignal go_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> returned_{false};
    std::atomic<double> round_trip_us_{0};
    bool ran_ = false;    // on the UI thread only
    bool armed_ = false;  // on the UI thread only
    std::thread worker_;
};

void BM_HandOffRoundTrip(benchmark::State& state) {
    BareHandOff hand_off;
    std::vector<double> samples;
    for (auto _ : state) {
        const double us = hand_off.measure();
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    bench::report_percentiles(state, samples);
}
BENCHMARK(BM_HandOffRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

// state.range(0) workers hand off at the same moment; the time until the last has returned.
// Queued together, they are served in one wake of the UI thread.
void BM_HandOffsAtOnce(benchmark::State& state) {
    const auto workers = static_cast<int32_t>(state.range(0));
    platform::QtDispatcher dispatcher;
    std::atomic<int32_t> round{0};
    std::atomic<int32_t> returned{0};
    std::atomic<bool> stop{false};
    int32_t ran = 0;  // on the UI thread only
    std::vector<std::thread> threads;
    for (int32_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            const std::function<void()> method = [&] {
                if (++ran == workers) stop_waiting();
            };
            int32_t seen = 0;
            while (!stop.load()) {
                if (round.load() == seen) {
                    std::this_thread::yield();
                    continue;
                }
                seen = round.load();
                dispatcher.invoke_and_wait(method);
                returned.fetch_add(1);
            }
        });
    }
    std::vector<double> samples;
    for (auto _ : state) {
        ran = 0;
        returned.store(0);
        const Clock::time_point start = Clock::now();
        round.fetch_add(1);
        wait_for_events_until([&] { return ran == workers; });
        while (returned.load() < workers) std::this_thread::yield();
        const double us = micros(Clock::now() - start);
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    stop.store(true);
    dispatcher.close();
    for (auto& t : threads) t.join();
    bench::report_percentiles(state, samples);
}
BENCHMARK(BM_HandOffsAtOnce)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// state.range(0) racers press at once on the board; timed from the presses to the last racer's
// panel shown. Between two rounds one bare hand-off is measured, so both figures come from the
// same minutes of the machine: last_p99_us / bare_p99_us is the ratio to state.
void BM_KeysToLastPanel(benchmark::State& state) {
    const auto pressing = static_cast<int32_t>(state.range(0));
    platform::ManualClock clock(36'000'000);
    BareHandOff bare;
    TForm1 form;
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 0;  // the clock stands still, so every crossing is accepted
    settings.race_duration_ms = 1'080'000;
    engine::arm_race(form.race, settings);
    form.ResetForm();
    form.start_race();

    int shown = 0;
    Clock::time_point last_shown;
    form.racer_shown_probe = [&](int32_t) {
        last_shown = Clock::now();
        if (++shown == pressing) stop_waiting();
    };
    int places_shown = 0;
    Clock::time_point last_places;
    form.race_events.subscribe([&](const board::RaceEvent& event) {
        if (event.kind != board::RaceEventKind::places_shown) return;
        ++places_shown;
        last_places = Clock::now();
    });
    // The standings of a round may still be on their way after its last panel: served before
    // the next bare hand-off is measured, which would otherwise wait behind them.
    const auto settle = [&] {
        const auto quiet = std::chrono::microseconds(200);
        while (Clock::now() - std::max(last_shown, last_places) < quiet) {
            QCoreApplication::processEvents();
        }
    };

    std::vector<double> last_panel;
    std::vector<double> bare_samples;
    int rounds = 0;
    double ui_cpu = 0;
    for (auto _ : state) {
        bare_samples.push_back(bare.measure());
        shown = 0;
        const double cpu_before = thread_cpu_us();
        const Clock::time_point pressed = Clock::now();
        for (int32_t k = 1; k <= pressing; ++k) engine::press_pass(form.race, k);
        wait_for_events_until([&] { return shown == pressing; });
        ui_cpu += thread_cpu_us() - cpu_before;
        const double us = micros(last_shown - pressed);
        settle();
        last_panel.push_back(us);
        state.SetIterationTime(us / 1e6);
        // The records hold 120 laps; a fresh start long before that.
        if (++rounds % 100 == 0) {
            form.stop_race();
            form.restart_race();
        }
    }
    form.racer_shown_probe = nullptr;
    form.shutdown_workers();

    const double last_median = percentile(last_panel, 0.5);
    const double last_p99 = percentile(last_panel, 0.99);
    const double bare_median = percentile(bare_samples, 0.5);
    const double bare_p99 = percentile(bare_samples, 0.99);
    state.counters["last_median_us"] = last_median;
    state.counters["last_p99_us"] = last_p99;
    state.counters["bare_median_us"] = bare_median;
    state.counters["bare_p99_us"] = bare_p99;
    if (bare_p99 > 0) state.counters["p99_ratio"] = last_p99 / bare_p99;
    if (bare_median > 0) state.counters["median_ratio"] = last_median / bare_median;
    if (rounds > 0) {
        state.counters["places_per_round"] = static_cast<double>(places_shown) / rounds;
        state.counters["ui_cpu_us"] = ui_cpu / rounds;
    }
}
BENCHMARK(BM_KeysToLastPanel)
    ->ArgName("racers")
    ->Arg(1)
    ->Arg(12)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// What the UI thread spends on one label of the board once a text changes, the way the board
// puts it up: the text set, then the label sized to it (state.range(0) 1), or the text set alone
// (0). Racer 1's lap counter counts up; its place label goes through the places.
void BM_PanelLabelText(benchmark::State& state) {
    const bool sized = state.range(0) != 0;
    const bool place = state.range(1) != 0;
    TForm1 form;
    auto* label =
        form.findChild<QLabel*>(place ? QStringLiteral("LCDLabel48") : QStringLiteral("LCDLabel3"));
    if (label == nullptr) return state.SkipWithError("no such label");
    std::vector<QString> texts;
    for (int n = 1; n <= 120; ++n) {
        texts.push_back(QString::number(place ? 1 + n % 12 : n).rightJustified(place ? 2 : 3, '0'));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        label->setText(texts[i++ % texts.size()]);
        if (sized) label->adjustSize();
    }
}
BENCHMARK(BM_PanelLabelText)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"sized", "place"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The dispatcher is made with the application; its class named once there is one.
    benchmark::AddCustomContext("event_dispatcher", qEnvironmentVariableIsSet("QT_NO_GLIB")
                                                        ? "Qt's UNIX (QT_NO_GLIB)"
                                                        : "Qt's default");
    return bench::run_board_benchmarks(argc, argv);
}
