// How long a crossing takes to reach the scoreboard: from register_pass on
// the UI thread to the lap worker's ShowRacer having run there through the
// real Qt hand-off, with twelve racers crossing at once; beside it the floor,
// one bare hand-off from a worker to the UI thread.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "additions/lap_sheet/lap_sheet.h"
#include "additions/lap_sheet/lap_sheets.h"
#include "additions/race_day/race_day.h"
#include "additions/sound/sound_switches.h"
#include "bench/board/board_bench_main.h"
#include "bench/board/panel_timing.h"
#include "board/Unit1.h"
#include "board/app_options.h"
#include "board/fonts.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "platform/core/clock.h"
#include "platform/core/signal.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_file.h"

#ifdef __linux__
#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#endif

namespace {

using bench::Clock;
using bench::micros;
using bench::report_percentiles;
using bench::stop_waiting;
using bench::wait_for_events_until;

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
                stop_waiting();
                stop_waiting();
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

// Two prototypes of the same single-slot hand-off, differing only in how the worker wakes the UI
// thread: a posted event, or (Linux) a write to an eventfd that a QSocketNotifier watches.
// QtDispatcher's own queue of jobs is left out of both, so that they compare the wake alone.
struct SlotHandOff {
    std::mutex mutex;
    std::condition_variable finished;
    const std::function<void()>* queued = nullptr;
    bool job_done = false;

    // On the UI thread, once woken.
    void serve() {
        const std::function<void()>* method = nullptr;
        {
            std::lock_guard lock(mutex);
            method = std::exchange(queued, nullptr);
        }
        if (method == nullptr) return;
        (*method)();
        std::lock_guard lock(mutex);
        job_done = true;
        finished.notify_all();
    }
    // On the worker.
    void call(const std::function<void()>& method, const std::function<void()>& wake) {
        {
            std::lock_guard lock(mutex);
            queued = &method;
            job_done = false;
        }
        wake();
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return job_done; });
    }
};

void measure_slot_hand_off(benchmark::State& state, SlotHandOff& slot,
                           const std::function<void()>& wake) {
    platform::AutoResetSignal go;
    std::atomic<bool> stop{false};
    Clock::time_point requested;
    Clock::time_point ran;
    bool done = false;
    std::thread worker([&] {
        const std::function<void()> method = [&] {
            ran = Clock::now();
            done = true;
            stop_waiting();
        };
        while (true) {
            go.wait(1000);
            if (stop.load()) return;
            requested = Clock::now();
            slot.call(method, wake);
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
    worker.join();
    report_percentiles(state, samples);
}

class SlotReceiver : public QObject {
  public:
    explicit SlotReceiver(SlotHandOff& slot) : slot_(slot) {}
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        slot_.serve();
        return true;
    }

  private:
    SlotHandOff& slot_;
};

void BM_SlotHandOffPosted(benchmark::State& state) {
    SlotHandOff slot;
    SlotReceiver receiver(slot);
    measure_slot_hand_off(
        state, slot, [&] { QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User)); });
}
BENCHMARK(BM_SlotHandOffPosted)->UseManualTime()->Unit(benchmark::kMicrosecond);

#ifdef __linux__
void BM_SlotHandOffEventfd(benchmark::State& state) {
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return state.SkipWithError("no eventfd");
    SlotHandOff slot;
    {
        QSocketNotifier notifier(fd, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            eventfd_t count = 0;
            if (eventfd_read(fd, &count) == 0) slot.serve();
        });
        measure_slot_hand_off(state, slot, [&] { eventfd_write(fd, 1); });
    }
    close(fd);
}
BENCHMARK(BM_SlotHandOffEventfd)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif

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
        stop_waiting();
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

// Key to panel while the race day saves: state.range(1) saves (an official's edits) are posted
// just before the keys against a store another program holds locked, so that each one waits
// out the store's busy wait on the race day's thread; beside it none. state.range(0) racers
// press at once, as in BM_KeyToPanel.
void BM_KeyToPanelDuringSaves(benchmark::State& state) {
    const auto pressing = static_cast<int32_t>(state.range(0));
    const auto saves = static_cast<int32_t>(state.range(1));
    platform::ManualClock clock(36'000'000);
    platform::MessageResponder quiet;
    int refused = 0;
    quiet.on_message = [&refused](const QString&) { ++refused; };
    platform::set_message_responder(&quiet);
    TForm1 form;
    board::RaceDay* day = board::install_race_day(form, {});
    day->set_best_of(3);  // the store made before it is locked
    wait_for_events_until([&] { return day->idle(); });
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 0;
    settings.race_duration_ms = 1'080'000;
    engine::arm_race(form.race, settings);
    form.ResetForm();
    form.start_race();

    sqlite3* lock = nullptr;
    if (saves > 0) {
        const std::string store = (day->folder() + "/race-day.sqlite").toStdString();
        if (sqlite3_open(store.c_str(), &lock) != SQLITE_OK ||
            sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("the store could not be locked");
        }
        for (int32_t k = 0; k < saves; ++k) day->set_best_of(1 + k % 8);
    }

    std::array<Clock::time_point, engine::keyed_racers + 1> shown_at{};
    int shown = 0;
    form.racer_shown_probe = [&](int32_t racer_no) {
        shown_at[racer_no] = Clock::now();
        ++shown;
        stop_waiting();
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
        if (++rounds % 100 == 0) {
            form.stop_race();
            form.restart_race();
        }
    }
    // Every key was measured while saves still waited for the lock.
    if (saves > 0 && !day->saving()) state.SkipWithError("the saves ended before the keys");
    state.counters["saves_refused"] = refused;
    if (lock != nullptr) {
        sqlite3_exec(lock, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(lock);
    }
    wait_for_events_until([&] { return day->idle(); });
    form.racer_shown_probe = nullptr;
    form.shutdown_workers();
    platform::set_message_responder(nullptr);
    report_percentiles(state, samples);
}
BENCHMARK(BM_KeyToPanelDuringSaves)
    ->ArgsProduct({{1, 12}, {0, 20}})
    ->ArgNames({"racers", "saves"})
    ->Iterations(3000)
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
    return bench::run_board_benchmarks(argc, argv);
}
