#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace sound {

constexpr int32_t sample_rate = 22050;  // the synthesiser's own rate, mono
constexpr int32_t accepted_hz = 1760;
constexpr int32_t refused_hz = 440;
constexpr int32_t tone_ms = 60;

// Nanoseconds of a steady clock, for the moments the benchmarks compare.
int64_t steady_ns();

// What the audio device is handed: the latest key's tone over the call being spoken. The key
// path only stores a word; the audio thread renders; the speech thread hands over samples.
class Mixer {
  public:
    // UI thread, on the key path: no lock, no allocation. A key while a tone sounds
    // restarts it, so a burst of keys gives one tone, not a queue of them.
    void key(bool accepted) noexcept;
    // Speech thread: the samples of the next call, played once the current one ends.
    void speak(std::vector<int16_t> samples);
    bool speaking() const;
    // Told on the audio thread when a call's last sample was rendered; set before rendering.
    void set_speech_done(std::function<void()> done);

    // Audio thread: fills frames samples.
    void render(int16_t* out, int64_t frames);

    // For the benchmarks: the key moment behind the tone whose first sample the last render
    // handed over, and when; likewise for the first sample of a call.
    std::atomic<int64_t> tone_key_ns{0};
    std::atomic<int64_t> tone_rendered_ns{0};
    std::atomic<int64_t> speech_rendered_ns{0};

  private:
    // Sequence number shifted left by one, the low bit set for an accepted key.
    std::atomic<uint32_t> press_word_{0};
    std::atomic<int64_t> press_ns_{0};
    uint32_t seen_word_ = 0;
    int32_t tone_pos_ = -1;  // samples into the tone; -1 when silent
    double phase_ = 0;
    double step_ = 0;

    mutable std::mutex speech_lock_;
    std::vector<int16_t> next_speech_;
    bool next_waiting_ = false;
    std::vector<int16_t> speech_;  // audio thread only
    size_t speech_pos_ = 0;
    std::atomic<bool> speaking_{false};
    std::function<void()> speech_done_;
};

// The tone's envelope, 0..1, at sample pos of a tone of length samples: short ramps at either
// end so it starts and stops without a click.
double tone_envelope(int32_t pos, int32_t length);

}  // namespace sound
