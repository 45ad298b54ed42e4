// The speech thread against a mixer rendered by the test as a device would: calls spoken one
// after the other, a call that waited over 2 s dropped, a poster never held up.
#include "sound/speech_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sound/calls.h"
#include "sound/mixer.h"

namespace {

using namespace std::chrono_literals;

// Renders the mixer in 10 ms periods while running, counting the calls it began.
class Device {
  public:
    explicit Device(sound::Mixer& mixer) : mixer_(mixer) {}
    ~Device() { stop(); }
    void start() {
        running_ = true;
        thread_ = std::thread([this] {
            std::vector<int16_t> out(sound::sample_rate / 100);
            int64_t last_began = 0;
            while (running_) {
                mixer_.render(out.data(), static_cast<int64_t>(out.size()));
                const int64_t began = mixer_.speech_rendered_ns.load();
                if (began != last_began) {
                    last_began = began;
                    ++calls_begun;
                }
                // Faster than real time: a call takes a tenth of its length.
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    std::atomic<int> calls_begun{0};

  private:
    sound::Mixer& mixer_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

struct Fixture {
    sound::Mixer mixer;
    std::atomic<sound::SpeechWorker*> speech{nullptr};
    Device device{mixer};
    Fixture() {
        mixer.set_speech_done([this] {
            if (sound::SpeechWorker* s = speech.load()) s->wake();
        });
    }
};

TEST(SpeechWorker, SpeaksEachCallInTurn) {
    Fixture f;
    int failures = 0;
    sound::SpeechWorker speech(f.mixer, [&failures](const QString&) { ++failures; });
    f.speech = &speech;
    f.device.start();
    for (int32_t lap = 1; lap <= 3; ++lap) speech.post(sound::lap_call(5, lap), sound::lap_call_ms);
    EXPECT_TRUE(wait_for([&] { return f.device.calls_begun.load() == 3; }));
    EXPECT_TRUE(wait_for([&] { return !f.mixer.speaking(); }));
    EXPECT_EQ(speech.dropped(), 0);
    EXPECT_EQ(failures, 0);
    f.device.stop();
    f.speech = nullptr;
}

TEST(SpeechWorker, ACallThatWaitedTooLongIsDropped) {
    Fixture f;
    sound::SpeechWorker speech(f.mixer, {});
    f.speech = &speech;
    speech.post(sound::lap_call(1, 1));
    // No device renders: the first call waits in the mixer, the second in the queue.
    ASSERT_TRUE(wait_for([&] { return f.mixer.speaking(); }));
    const auto posting = std::chrono::steady_clock::now();
    speech.post(sound::lap_call(2, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - posting, 50ms) << "posting never waits";
    std::this_thread::sleep_for(2100ms);
    speech.post(sound::finish_call);
    f.device.start();
    EXPECT_TRUE(wait_for([&] { return f.device.calls_begun.load() == 2; }));
    EXPECT_TRUE(wait_for([&] { return !f.mixer.speaking(); }));
    EXPECT_EQ(speech.dropped(), 1);
    EXPECT_EQ(f.device.calls_begun.load(), 2) << "the first call and the fresh one";
    f.device.stop();
    f.speech = nullptr;
}

}  // namespace
