// The judges' stations on the real board, with the live view on 127.0.0.1 and the judges wired
// as the program wires them: a key's road to its panel while six judges' pages follow the race
// (beside none), and twelve judges tapping at once until the last of their boats shows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "additions/live_view/judges.h"
#include "additions/live_view/judges_wiring.h"
#include "additions/live_view/live_view.h"
#include "bench/board/board_bench_main.h"
#include "bench/board/panel_timing.h"
#include "board/Unit1.h"
#include "board/fonts.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "platform/core/clock.h"
#include "protocol/protocol_file.h"
#include "tests/web/judge_client.h"

namespace {

using bench::Clock;
using namespace std::chrono_literals;

QTemporaryDir* settings_folder = nullptr;

int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// Runs the UI thread's events until done() or the wait is over; false when it ran out.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    bool late = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        late = true;
        bench::stop_waiting();
    });
    guard.start(wait);
    while (!done() && !late) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

void pause_for(std::chrono::milliseconds wait) {
    wait_until([] { return false; }, wait);
}

// The board with its live view on a free port of 127.0.0.1 and a judge for each list of boats,
// installed as the program installs them.
struct JudgedBoard {
    explicit JudgedBoard(const std::vector<std::vector<int32_t>>& boat_lists) {
        view = new board::LiveView(
            form,
            std::make_unique<QSettings>(settings_folder->filePath(QStringLiteral("view.ini")),
                                        QSettings::IniFormat),
            0);
        view->set_address_source([] { return QStringLiteral("127.0.0.1"); });
        board::AppOptions options;
        options.web_port = 0;
        options.judges = boat_lists;
        judges = board::install_judges_on(form, *view, options, nullptr);
        // The program's set-up of the judges, the benchmark's pages on loopback only, and the
        // moment each tap's notice leaves the server's thread.
        view->set_server_setup([this,
                                judges_setup = view->server_setup()](web::ServerConfig& config) {
            if (judges_setup) judges_setup(config);
            config.address = "127.0.0.1";
            config.on_judge = [this,
                               carry = std::move(config.on_judge)](const web::JudgeNotice& notice) {
                if (notice.kind == web::JudgeNoticeKind::report && notice.boat >= 1 &&
                    notice.boat <= 12) {
                    noticed_at[static_cast<size_t>(notice.boat)] =
                        Clock::now().time_since_epoch().count();
                }
                carry(notice);
            };
        });
        on = judges != nullptr && view->switch_on();
    }
    ~JudgedBoard() {
        form.racer_shown_probe = nullptr;
        form.shutdown_workers();
    }

    // The page of the judge numbered `number` (1..), opened and synced; null when it failed.
    std::unique_ptr<JudgeClient> open_page(int32_t number) const {
        const event::JudgeEntry* judge = judges->judge(number);
        if (judge == nullptr) return nullptr;
        auto page = std::make_unique<JudgeClient>(steady_ms);
        if (page->open(view->server()->port(), "/judge/" + judge->token + "/socket") != 101 ||
            !page->next_of("synced")) {
            return nullptr;
        }
        return page;
    }

    void run_race(int32_t min_lap_ms) {
        engine::RaceSettings settings;
        settings.racer_count = 12;
        settings.min_lap_ms = min_lap_ms;
        settings.race_duration_ms = 1'080'000;
        engine::arm_race(form.race, settings);
        form.ResetForm();
        form.start_race();
    }

    TForm1 form;
    board::LiveView* view = nullptr;  // the board's child
    board::Judges* judges = nullptr;
    bool on = false;
    // Each boat's last tap noticed on the server's thread, in ticks of Clock.
    std::array<std::atomic<Clock::rep>, 13> noticed_at{};
};

// A page that follows the race: reads (and answers the pings) until the server closes it.
void follow(JudgeClient& page) {
    while (page.next(30s)) {
    }
}

constexpr int32_t unwatched_boat = 12;
constexpr int32_t watched_boat = 1;

// state.range(0): judges' pages connected (of six judges watching boats 1..11);
// state.range(1): 1 for a key of a watched boat (through the merge), 0 for boat 12's.
void BM_KeyToPanelBesidePages(benchmark::State& state) {
    const auto pages_wanted = static_cast<int32_t>(state.range(0));
    const int32_t boat = state.range(1) != 0 ? watched_boat : unwatched_boat;
    platform::ManualClock clock(36'000'000);
    JudgedBoard board({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11}});
    if (!board.on) return state.SkipWithError("the live view did not come on");
    std::vector<std::unique_ptr<JudgeClient>> pages;
    for (int32_t judge = 1; judge <= pages_wanted; ++judge) {
        pages.push_back(board.open_page(judge));
        if (!pages.back()) return state.SkipWithError("a judge's page did not open");
    }
    std::vector<std::thread> readers;
    for (auto& page : pages) readers.emplace_back([&page] { follow(*page); });
    board.run_race(500);

    TForm1& form = board.form;
    Clock::time_point shown_at;
    bool shown = false;
    form.racer_shown_probe = [&](int32_t racer_no) {
        if (racer_no != boat) return;
        shown_at = Clock::now();
        shown = true;
        bench::stop_waiting();
    };
    std::vector<double> samples;
    int rounds = 0;
    for (auto _ : state) {
        // A second a crossing: far beyond the shortest lap and the merge's window.
        clock.set(form.race.race_start_ms.load() + (rounds % 100 + 1) * 1000);
        shown = false;
        const Clock::time_point pressed = Clock::now();
        engine::press_pass(form.race, boat);
        if (!wait_until([&] { return shown; }, 5s)) {
            state.SkipWithError("the panel did not show the lap");
            break;
        }
        const double us = bench::micros(shown_at - pressed);
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
        if (++rounds % 100 == 0) {
            form.stop_race();
            form.restart_race();
        }
    }
    form.racer_shown_probe = nullptr;
    // The server's close ends every page's reading.
    board.view->switch_off();
    for (auto& reader : readers) reader.join();
    bench::report_percentiles(state, samples);
}
BENCHMARK(BM_KeyToPanelBesidePages)
    ->ArgNames({"pages", "watched"})
    ->ArgsProduct({{0, 6}, {0, 1}})
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// What the race holds of each boat whose panel did not show in the round.
std::string unshown(TForm1& form, const std::array<bool, 13>& shown, int32_t boats) {
    std::string text;
    for (int32_t boat = 1; boat <= boats; ++boat) {
        if (shown[static_cast<size_t>(boat)]) continue;
        const auto crossings = form.stations().crossings(boat);
        engine::TRacer racer;
        {
            std::lock_guard lock(form.race.racers_lock);
            racer = form.race.racers[static_cast<size_t>(boat)];
        }
        text += " boat " + std::to_string(boat) + ": " + std::to_string(racer.laps) +
                " laps, last pass at " +
                std::to_string(racer.pass_ms[static_cast<size_t>(std::max(racer.laps, 0))]) + ", " +
                std::to_string(crossings.size()) + " merged crossings";
        if (!crossings.empty()) {
            text += ", the last at " + std::to_string(crossings.back().moment_ms) +
                    (crossings.back().counted ? " counted" : " not counted");
            if (crossings.size() > 1) {
                text += ", the one before at " +
                        std::to_string(crossings[crossings.size() - 2].moment_ms);
            }
        }
        text += "; race started at " + std::to_string(form.race.race_start_ms.load()) + ";";
    }
    return text;
}

// The median and 99th percentile of the samples as NAME_median_us and NAME_p99_us.
void report_named(benchmark::State& state, const std::string& name, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    state.counters[name + "_median_us"] = at(0.5);
    state.counters[name + "_p99_us"] = at(0.99);
}

// The round's signal to the twelve pages, and what came back of their taps.
struct TapRounds {
    std::atomic<uint64_t> round_now{0};
    std::atomic<bool> stop_now{false};
    std::mutex mutex;
    std::array<Clock::time_point, 13> sent_at{};
    std::atomic<int> answered{0};
    std::atomic<bool> refused{false};
    std::atomic<bool> broken{false};
    std::string trouble;  // the first page's answer that was not its tap's taken, under mutex
};

// Judge `boat`'s page: a tap for its boat each round, its answer read, and the pings answered
// at once all along, as a browser's page answers them (a late answer would move the page's
// clock on the race's).
void tap_each_round(JudgeClient& page, int32_t boat, TapRounds& rounds) {
    uint64_t seen = 0;
    while (!rounds.stop_now.load()) {
        const uint64_t round = rounds.round_now.load();
        if (round != seen) {
            seen = round;
            {
                std::lock_guard lock(rounds.mutex);
                rounds.sent_at[static_cast<size_t>(boat)] = Clock::now();
            }
            if (!page.send_tap(seen, boat, steady_ms())) rounds.broken = true;
        }
        const std::optional<nlohmann::json> message = page.poll(1ms);
        if (!page.usable()) {
            rounds.broken = true;
            std::lock_guard lock(rounds.mutex);
            if (rounds.trouble.empty()) rounds.trouble = "page " + std::to_string(boat) + " lost";
        }
        if (!message || message->value("type", "") != "answer") continue;
        if (message->value("seq", uint64_t{0}) != seen || !message->value("taken", false)) {
            rounds.refused = true;
            std::lock_guard lock(rounds.mutex);
            if (rounds.trouble.empty()) {
                rounds.trouble = "boat " + std::to_string(boat) + ", round " +
                                 std::to_string(seen) + ": " + message->dump();
            }
        }
        rounds.answered.fetch_add(1);
        QMetaObject::invokeMethod(
            qApp, [] { bench::stop_waiting(); }, Qt::QueuedConnection);
    }
}

// Twelve judges, judge k watching boat k; state.range(0) of them (1 or all twelve) tapping at
// once each round: the time until the last of their boats' panels shows, and each tap's own
// time to its panel.
void BM_TwelveJudgesTapping(benchmark::State& state) {
    constexpr int32_t boats = 12;
    const auto judges = static_cast<int32_t>(state.range(0));
    // The taps come on the real clock: a shortest lap of 50 ms (a merge window of 25 ms), and a
    // round 60 ms after the last.
    constexpr int32_t min_lap_ms = 50;
    constexpr auto round_every = 60ms;
    std::vector<std::vector<int32_t>> boat_lists;
    for (int32_t boat = 1; boat <= boats; ++boat) boat_lists.push_back({boat});
    JudgedBoard board(boat_lists);
    if (!board.on) return state.SkipWithError("the live view did not come on");
    std::vector<std::unique_ptr<JudgeClient>> pages;
    for (int32_t judge = 1; judge <= judges; ++judge) {
        pages.push_back(board.open_page(judge));
        if (!pages.back()) return state.SkipWithError("a judge's page did not open");
    }
    TapRounds rounds;
    std::vector<std::thread> tappers;
    for (int32_t boat = 1; boat <= judges; ++boat) {
        tappers.emplace_back(
            [&, boat] { tap_each_round(*pages[static_cast<size_t>(boat - 1)], boat, rounds); });
    }
    board.run_race(min_lap_ms);
    pause_for(round_every);

    TForm1& form = board.form;
    std::array<Clock::time_point, 13> shown_at{};
    std::array<bool, 13> shown_now{};
    int shown = 0;
    // Each boat's first showing in the round.
    form.racer_shown_probe = [&](int32_t racer_no) {
        if (racer_no < 1 || racer_no > judges) return;
        const auto k = static_cast<size_t>(racer_no);
        if (shown_now[k]) return;
        shown_now[k] = true;
        shown_at[k] = Clock::now();
        if (++shown == judges) bench::stop_waiting();
    };
    std::vector<double> last_samples;
    std::vector<double> tap_samples;
    std::vector<double> notice_samples;  // from the tap's sending to its notice on the server
    int count = 0;
    for (auto _ : state) {
        shown = 0;
        shown_now.fill(false);
        rounds.answered = 0;
        const Clock::time_point given = Clock::now();
        rounds.round_now.fetch_add(1);
        const bool all_shown = wait_until([&] { return shown >= judges; }, 5s);
        const bool all_answered = wait_until([&] { return rounds.answered == judges; }, 5s);
        if (!all_shown || !all_answered || rounds.broken || rounds.refused) {
            std::lock_guard lock(rounds.mutex);
            const std::string what = "round " + std::to_string(count + 1) + ": " +
                                     std::to_string(shown) + " panels shown, " +
                                     std::to_string(rounds.answered.load()) + " answers; " +
                                     rounds.trouble + unshown(form, shown_now, judges);
            state.SkipWithError(what.c_str());
            break;
        }
        Clock::time_point first = Clock::time_point::max();
        Clock::time_point last = given;
        // The next round a shortest lap and some after this round's latest tap, however late
        // its page's thread woke.
        Clock::time_point next_round = given + round_every;
        {
            std::lock_guard lock(rounds.mutex);
            for (int32_t boat = 1; boat <= judges; ++boat) {
                const auto k = static_cast<size_t>(boat);
                last = std::max(last, shown_at[k]);
                first = std::min(first, rounds.sent_at[k]);
                next_round = std::max(next_round, rounds.sent_at[k] + round_every);
                tap_samples.push_back(bench::micros(shown_at[k] - rounds.sent_at[k]));
                const Clock::time_point noticed{Clock::duration(board.noticed_at[k].load())};
                notice_samples.push_back(bench::micros(noticed - rounds.sent_at[k]));
            }
        }
        // From the first tap's sending: the pages see the round within a poll of theirs.
        const double us = bench::micros(last - first);
        last_samples.push_back(us);
        state.SetIterationTime(us / 1e6);
        // The records hold 120 laps; a fresh race long before that.
        if (++count % 100 == 0) {
            form.stop_race();
            form.restart_race();
            pause_for(round_every);
        }
        const auto left = next_round - Clock::now();
        if (left > 0ms) pause_for(std::chrono::ceil<std::chrono::milliseconds>(left));
    }
    form.racer_shown_probe = nullptr;
    rounds.stop_now = true;
    for (auto& tapper : tappers) tapper.join();
    board.view->switch_off();
    bench::report_percentiles(state, last_samples);
    report_named(state, "tap", tap_samples);
    report_named(state, "notice", notice_samples);
}
BENCHMARK(BM_TwelveJudgesTapping)
    ->ArgName("tapping")
    ->Arg(1)
    ->Arg(12)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The view's remembered choice goes into a folder of its own.
    QTemporaryDir settings;
    settings_folder = &settings;
    return bench::run_board_benchmarks(argc, argv);
}
