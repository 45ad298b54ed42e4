// A judge's tap from the page's socket to the program's notice, over loopback, while live pages
// follow the race.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "bench/web/client_pool.h"
#include "tests/web/judge_client.h"
#include "web/live_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Given to both the server and the judge's page, so the two sides stamp taps from one clock.
int64_t steady_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// Sorts the caller's samples in place. The index is rounded down: of 5000 samples the median is
// number 2499 and the 99th percentile number 4949, counted from 0. An empty set returns early,
// since size() - 1 would wrap around.
void report(benchmark::State& state, const char* name, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    state.counters[std::string(name) + "_median_us"] = at(0.5);
    state.counters[std::string(name) + "_p99_us"] = at(0.99);
}

// state.range(0): live pages connected beside the judge.
void BM_TapToNotice(benchmark::State& state) {
    // Guards last, which the notice callback writes and the benchmark loop reads. All three locals
    // are declared before the server, so they outlive it when the function returns.
    std::mutex mutex;
    std::condition_variable reported;
    uint64_t last = 0;
    web::ServerConfig config;
    config.address = "127.0.0.1";
    // A page's limit is a human's pace; the benchmark taps as fast as it can.
    config.limits.judge_taps_per_second = 1'000'000;
    config.judge_clock = steady_ms;
    config.on_judge = [&](const web::JudgeNotice& notice) {
        if (notice.kind != web::JudgeNoticeKind::report) return;
        {
            std::lock_guard lock(mutex);
            last = notice.sequence;
        }
        // Notified after the lock is released, so the woken loop does not run straight into a held
        // mutex.
        reported.notify_one();
    };
    web::StartResult started = web::LiveServer::start(config);
    if (!started.server) return state.SkipWithError("the server did not start");
    web::LiveServer& server = *started.server;
    web::JudgeAccess access;
    access.judge = 1;
    access.token = "0123456789abcdef0123456789abcdef";
    access.boats = {1, 2, 3};
    access.boat_names = {"", "", ""};
    server.set_judges({access});
    ClientPool pool(server.port(), static_cast<int>(state.range(0)));
    JudgeClient page(steady_ms);
    // 101 is HTTP's answer for a switch to WebSocket. Taps start only once the page has also
    // received its "synced" message.
    if (page.open(server.port(), "/judge/" + access.token + "/socket") != 101 ||
        !page.next_of("synced")) {
        return state.SkipWithError("the judge's page did not open");
    }
    std::vector<double> samples;
    uint64_t sequence = 0;
    for (auto _ : state) {
        ++sequence;
        const Clock::time_point sent = Clock::now();
        // The boats take turns: sequence 1 taps boat 2, sequence 2 boat 3, sequence 3 boat 1.
        if (!page.send_tap(sequence, 1 + static_cast<int32_t>(sequence % 3), steady_ms())) {
            return state.SkipWithError("the page's socket closed");
        }
        std::unique_lock lock(mutex);
        // The notice may come before this wait begins. The predicate is checked first, so an early
        // notification is not lost, and a spurious wake-up does not end the wait.
        if (!reported.wait_for(lock, 2s, [&] { return last == sequence; })) {
            return state.SkipWithError("a tap was not reported");
        }
        // Covers the send, the server's handling and the waking of this thread.
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - sent).count();
        samples.push_back(us);
        // Manual time is given in seconds.
        state.SetIterationTime(us / 1e6);
    }
    report(state, "tap", samples);
}
// Each argument runs the function anew with its own server, so sequences restart at 1. The fixed
// count leaves 50 samples above the 99th percentile.
BENCHMARK(BM_TapToNotice)
    ->ArgName("live_pages")
    ->Arg(0)
    ->Arg(100)
    ->Iterations(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
