// What the live view costs the board and how soon a page has the new lap: from register_pass on
// the UI thread to the lap worker's ShowRacer having run there (key to panel), with the view off,
// on with no page, and on with 100 pages connected; in the same runs, from the same key to the
// first page (a WebSocket client on 127.0.0.1) and to the last of them having the new laps.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "additions/live_view/live_view.h"
#include "bench/web/client_pool.h"
#include "board/Unit1.h"
#include "board/fonts.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "platform/core/clock.h"
#include "protocol/protocol_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void report(benchmark::State& state, const char* name, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    state.counters[std::string(name) + "_median_us"] = at(0.5);
    state.counters[std::string(name) + "_p99_us"] = at(0.99);
}

QTemporaryDir* settings_folder = nullptr;

QString live_clients_path;

// state.range(0): 0 the view off, 1 on; state.range(1): pages connected; state.range(2): 1 for
// pages in a process of their own (live_clients), as phones are, which then go untimed.
void BM_KeyToPanelAndPage(benchmark::State& state) {
    const bool on = state.range(0) != 0;
    const bool apart = state.range(2) != 0;
    const int pages = apart ? 0 : static_cast<int>(state.range(1));
    const int apart_pages = apart ? static_cast<int>(state.range(1)) : 0;
    platform::ManualClock clock(36'000'000);
    TForm1 form;
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 0;  // the clock stands still, so every crossing is accepted
    settings.race_duration_ms = 1'080'000;
    board::LiveView* view = nullptr;
    if (on) {
        view = new board::LiveView(
            form,
            std::make_unique<QSettings>(settings_folder->filePath(QStringLiteral("s.ini")),
                                        QSettings::IniFormat),
            0);
        view->set_address_source([] { return QStringLiteral("127.0.0.1"); });
        if (!view->switch_on()) {
            state.SkipWithError("the view did not come on");
            return;
        }
    }
    engine::arm_race(form.race, settings);
    form.ResetForm();
    form.start_race();

    Clock::time_point shown_at{};
    bool shown = false;
    form.racer_shown_probe = [&](int32_t racer_no) {
        if (racer_no != 1) return;
        shown_at = Clock::now();
        shown = true;
    };

    // Which round each page last saw the new laps of; the first and the last page's moment.
    std::atomic<int> round{0};
    std::atomic<int> wanted_laps{-1};
    std::atomic<int> seen{0};
    std::vector<int> seen_round(static_cast<std::size_t>(pages), -1);
    std::mutex moments;
    Clock::time_point first_at{}, last_at{};
    std::unique_ptr<ClientPool> pool;
    if (pages > 0) {
        pool = std::make_unique<ClientPool>(view->server()->port(), pages,
                                            [&](int page, const std::string& message) {
                                                const int r = round.load();
                                                if (seen_round[static_cast<std::size_t>(page)] == r)
                                                    return;
                                                if (laps_in(message, 1) < wanted_laps.load())
                                                    return;
                                                seen_round[static_cast<std::size_t>(page)] = r;
                                                const Clock::time_point now = Clock::now();
                                                std::lock_guard lock(moments);
                                                if (seen.fetch_add(1) == 0) first_at = now;
                                                last_at = now;
                                            });
        if (!pool->wait_connected(std::chrono::seconds(10))) {
            state.SkipWithError("the pages did not connect");
            return;
        }
    }

    QProcess others;
    if (apart_pages > 0) {
        others.start(live_clients_path, {QString::number(view->server()->port()),
                                         QString::number(apart_pages), QStringLiteral("600")});
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
        while (view->server()->live_count() < apart_pages && Clock::now() < limit) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (view->server()->live_count() < apart_pages) {
            state.SkipWithError("the pages of live_clients did not connect");
            return;
        }
    }

    std::vector<double> panel, first_page, last_page;
    int rounds = 0;
    for (auto _ : state) {
        int laps = 0;
        {
            std::lock_guard lock(form.race.racers_lock);
            laps = form.race.racers[1].laps;
        }
        shown = false;
        seen.store(0);
        wanted_laps.store(laps + 1);
        round.fetch_add(1);
        const Clock::time_point pressed = Clock::now();
        engine::register_pass(form.race, 1);
        while (!shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        panel.push_back(micros(shown_at - pressed));
        state.SetIterationTime(panel.back() / 1e6);
        if (pages > 0) {
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(2);
            while (seen.load() < pages && Clock::now() < limit) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            std::lock_guard lock(moments);
            if (seen.load() == pages) {
                first_page.push_back(micros(first_at - pressed));
                last_page.push_back(micros(last_at - pressed));
            }
        }
        // Keys come milliseconds apart: the standings pass and the snapshot of this lap are
        // done before the next, in every mode alike.
        const Clock::time_point gap = Clock::now() + std::chrono::milliseconds(2);
        while (Clock::now() < gap) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // The records hold 120 laps; a fresh start long before that.
        if (++rounds % 100 == 0) {
            form.stop_race();
            form.restart_race();
        }
    }
    pool.reset();
    if (apart_pages > 0) {
        others.kill();
        others.waitForFinished();
    }
    form.racer_shown_probe = nullptr;
    form.shutdown_workers();
    report(state, "panel", panel);
    report(state, "first_page", first_page);
    report(state, "last_page", last_page);
    state.counters["pages_missed"] =
        static_cast<double>(panel.size()) -
        (pages > 0 ? static_cast<double>(last_page.size()) : static_cast<double>(panel.size()));
}
BENCHMARK(BM_KeyToPanelAndPage)
    ->ArgNames({"on", "pages", "apart"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 100, 0})
    ->Args({1, 100, 1})
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    install_font_substitutions();
    QTemporaryDir folder;
    settings_folder = &folder;
    live_clients_path = QCoreApplication::applicationDirPath() + QStringLiteral("/live_clients");
    protocol::set_protocol_folder_for_tests(folder.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
