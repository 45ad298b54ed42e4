// How soon the sound follows: from a key to the first sample of its tone handed to the audio
// device, and from a posted call to the first sample of its speech, through the real output
// (run it with a sound server: bench/sound/measure.sh starts one on a null sink); and what the
// tone adds to a key on the UI thread.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "platform/core/clock.h"
#include "sound/calls.h"
#include "sound/sound_service.h"

namespace {

void report_percentiles(benchmark::State& state, std::vector<double>& samples, const char* unit) {
    if (samples.empty()) {
        state.SkipWithError("nothing was heard: is a sound server running?");
        return;
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    state.counters[std::string("median_") + unit] = at(0.5);
    state.counters[std::string("p99_") + unit] = at(0.99);
    state.counters[std::string("max_") + unit] = samples.back();
}

// Waits, serving the events, until done holds or limit_ms passed; false on the limit.
bool wait_until(const std::function<bool()>& done, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Says why the sound failed, if it did.
void tell_failures(sound::SoundService& service) {
    QObject::connect(&service, &sound::SoundService::failed, [](const QString& message) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    });
}

void BM_KeyToToneSample(benchmark::State& state) {
    sound::SoundService service;
    tell_failures(service);
    service.set_tones(true);
    sound::Mixer& mixer = service.mixer();
    // The output opens on its own thread, and a null sink idle before takes up to its idle
    // latency (2 s) to read a new stream at all: neither is measured.
    wait_until([] { return false; }, 3000);
    std::vector<double> samples;
    for (auto _ : state) {
        const int64_t before = mixer.tone_rendered_ns.load();
        service.key_pressed(1, true);
        if (!wait_until([&] { return mixer.tone_rendered_ns.load() != before; }, 1000)) break;
        const double ms =
            static_cast<double>(mixer.tone_rendered_ns.load() - mixer.tone_key_ns.load()) / 1e6;
        samples.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        // Past the tone, so the next key starts one of its own.
        wait_until([] { return false; }, sound::tone_ms + 20);
    }
    report_percentiles(state, samples, "ms");
}
BENCHMARK(BM_KeyToToneSample)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CallToSpeechSample(benchmark::State& state) {
    sound::SoundService service;
    tell_failures(service);
    service.set_voice(true);
    sound::Mixer& mixer = service.mixer();
    wait_until([] { return false; }, 3000);
    std::vector<double> samples;
    int32_t lap = 1;
    for (auto _ : state) {
        const int64_t posted = sound::steady_ns();
        service.say(sound::lap_call(12, lap++), sound::lap_call_ms);
        if (!wait_until([&] { return mixer.speech_rendered_ns.load() >= posted; }, 2000)) break;
        const double ms = static_cast<double>(mixer.speech_rendered_ns.load() - posted) / 1e6;
        samples.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        wait_until([&] { return !mixer.speaking(); }, 2000);
    }
    report_percentiles(state, samples, "ms");
}
BENCHMARK(BM_CallToSpeechSample)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// One accepted key on the UI thread, with the tones off (state.range(0) == 0) and on.
void BM_KeyWithTone(benchmark::State& state) {
    platform::ManualClock clock(36'000'000);
    engine::RaceData race;
    engine::RaceSettings settings;
    settings.racer_count = 12;
    settings.min_lap_ms = 0;
    settings.race_duration_ms = 1'080'000;
    engine::arm_race(race, settings);
    engine::start_race_data(race);
    sound::SoundService service;
    service.set_tones(state.range(0) != 0);
    engine::bind_key_sink(&service);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::press_pass(race, 1));
        // The lap worker is not running: the crossing stays pending and is taken again.
    }
    engine::bind_key_sink(nullptr);
}
BENCHMARK(BM_KeyWithTone)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
