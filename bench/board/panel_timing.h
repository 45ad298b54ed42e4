#pragma once

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The median, the 99th percentile and the slowest of the samples, as the benchmark's counters.
inline void report_percentiles(benchmark::State& state, std::vector<double>& samples) {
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

// Called by a probe on the UI thread once what is measured has happened. Qt's own UNIX event
// dispatcher (QT_NO_GLIB=1), having delivered the posted events, still blocks when asked to wait
// for more; this ends that wait so that wait_for_events_until sees the probe's result. It comes
// after the moment measured, so it costs the figures nothing.
inline void stop_waiting() {
    QAbstractEventDispatcher::instance()->interrupt();
}

inline void wait_for_events_until(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace bench
