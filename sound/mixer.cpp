/*
 * Adds a short key tone to the speech samples and writes the sum as 16-bit samples, one device
 * buffer at a time. A key press only stores a time and a word; render compares that word with the
 * last one it saw and so starts or restarts the tone. Speech passes through a one-call slot under
 * a lock: speak fills it, render swaps it in once the current call has run out, and the done
 * callback follows the last sample.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace sound {
namespace {

// 22050 * 60 / 1000 = 1323 samples; the ramp below comes to 88, the integer division dropping the
// fraction.
constexpr int32_t tone_samples = sample_rate * tone_ms / 1000;
constexpr int32_t ramp_samples = sample_rate * 4 / 1000;
constexpr double tone_level = 0.35 * 32767;

}  // namespace

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double tone_envelope(int32_t pos, int32_t length) {
    if (pos < 0 || pos >= length) return 0;
    const int32_t edge = std::min(pos, length - 1 - pos);
    if (edge >= ramp_samples) return 1;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp_samples);
}

void Mixer::key(bool accepted) noexcept {
    // The time goes in before the word, whose release store pairs with the acquire load in render,
    // so a render that sees this word also sees this press's time or a later one.
    press_ns_.store(steady_ns(), std::memory_order_relaxed);
    // The sequence makes two accepted keys in a row give different words, so the second is noticed
    // too.
    const uint32_t seq = (press_word_.load(std::memory_order_relaxed) >> 1) + 1;
    press_word_.store((seq << 1) | (accepted ? 1U : 0U), std::memory_order_release);
}

void Mixer::speak(std::vector<int16_t> samples) {
    std::lock_guard lock(speech_lock_);
    next_speech_ = std::move(samples);
    next_waiting_ = true;
    speaking_.store(true);
}

bool Mixer::speaking() const {
    return speaking_.load();
}

void Mixer::set_speech_done(std::function<void()> done) {
    speech_done_ = std::move(done);
}

void Mixer::render(int16_t* out, int64_t frames) {
    const uint32_t word = press_word_.load(std::memory_order_acquire);
    bool tone_began = false;
    if (word != seen_word_) {
        seen_word_ = word;
        // Restarted past its opening ramp, a tone already sounding goes on without a click.
        tone_pos_ = tone_pos_ >= 0 ? std::min(tone_pos_, ramp_samples) : 0;
        // Only a tone begun from silence resets the phase; a restarted one keeps it, so the wave
        // has no jump.
        if (tone_pos_ == 0) phase_ = 0;
        step_ = 2 * std::numbers::pi * ((word & 1U) != 0 ? accepted_hz : refused_hz) / sample_rate;
        tone_began = true;
    }
    bool speech_began = false;
    {
        std::unique_lock lock(speech_lock_, std::try_to_lock);
        // The speech thread holds the lock only to hand over; a busy lock waits a period.
        if (lock.owns_lock() && next_waiting_ && speech_pos_ >= speech_.size()) {
            speech_.swap(next_speech_);
            next_speech_.clear();
            next_waiting_ = false;
            speech_pos_ = 0;
            speech_began = !speech_.empty();
        }
    }
    // Taken before the loop, so the end of a call is reported only by the render that used up its
    // last sample.
    const bool had_speech = speech_pos_ < speech_.size();
    for (int64_t i = 0; i < frames; ++i) {
        double v = 0;
        if (tone_pos_ >= 0) {
            v += tone_level * tone_envelope(tone_pos_, tone_samples) * std::sin(phase_);
            phase_ += step_;
            if (phase_ > 2 * std::numbers::pi) phase_ -= 2 * std::numbers::pi;
            if (++tone_pos_ >= tone_samples) tone_pos_ = -1;
        }
        if (speech_pos_ < speech_.size()) v += speech_[speech_pos_++];
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    const int64_t now = steady_ns();
    if (tone_began) {
        tone_key_ns.store(press_ns_.load(std::memory_order_relaxed));
        tone_rendered_ns.store(now);
    }
    if (speech_began) speech_rendered_ns.store(now);
    if ((had_speech || speech_began) && speech_pos_ >= speech_.size()) {
        {
            std::lock_guard lock(speech_lock_);
            // Tested and cleared under the lock, so a speak arriving here cannot have its flag
            // wiped. The callback comes after, so a worker it wakes finds speaking() false.
            if (!next_waiting_) speaking_.store(false);
        }
        if (speech_done_) speech_done_();
    }
}

}  // namespace sound
