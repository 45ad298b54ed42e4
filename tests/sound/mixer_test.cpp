// What the audio device is handed: the tones' pitch and length, bursts, speech mixed in.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Stands in for the audio device: it pulls the mixer's output block by block into one vector and
// measures length and pitch from the samples. No real time passes; rendering alone moves the mixer
// on, and it carries on where the last render stopped. The order of key, speak and render_ms in a
// test is therefore its timeline.
constexpr int64_t period = sound::sample_rate / 100;  // 10 ms, as the device asks

std::vector<int16_t> render_ms(sound::Mixer& mixer, int32_t duration_ms) {
    std::vector<int16_t> out(static_cast<size_t>(sound::sample_rate) * duration_ms / 1000);
    for (size_t at = 0; at < out.size(); at += period) {
        mixer.render(out.data() + at, std::min<int64_t>(period, out.size() - at));
    }
    return out;
}

struct Heard {
    double length_ms = 0;
    double pitch_hz = 0;
};

// The stretch from the first to the last sample above a whisper, and its pitch from the zero
// crossings.
Heard hear(const std::vector<int16_t>& s) {
    size_t first = s.size();
    size_t last = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Quiet samples at either end shorten the measured stretch, which is why the tone tests
        // allow 15 ms less than tone_ms. Quiet samples between loud ones still count as length.
        if (std::abs(s[i]) < 300) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first >= s.size()) return {};
    size_t crossings = 0;
    for (size_t i = first + 1; i <= last; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    const double seconds = static_cast<double>(last - first + 1) / sound::sample_rate;
    // A wave changes sign twice per period, hence the 2: 100 crossings in 0.05 s are 1000 Hz.
    return {seconds * 1000, crossings / (2 * seconds)};
}

struct ToneCase {
    const char* name;
    bool accepted;
    int32_t hz;
};

class Tones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(Tones, PitchAndLength) {
    sound::Mixer mixer;
    EXPECT_EQ(hear(render_ms(mixer, 50)).length_ms, 0) << "silent before a key";
    mixer.key(GetParam().accepted);
    const Heard heard = hear(render_ms(mixer, 200));
    // The tolerance covers the counting: over 0.05 s, one crossing more or less moves the pitch by
    // 10 Hz.
    EXPECT_NEAR(heard.pitch_hz, GetParam().hz, GetParam().hz * 0.03);
    EXPECT_GT(heard.length_ms, sound::tone_ms - 15);
    EXPECT_LE(heard.length_ms, 80);
    EXPECT_EQ(hear(render_ms(mixer, 50)).length_ms, 0) << "silent after it";
}

INSTANTIATE_TEST_SUITE_P(Table, Tones,
                         ::testing::Values(ToneCase{"accepted_high", true, sound::accepted_hz},
                                           ToneCase{"refused_low", false, sound::refused_hz}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tones, TwelveKeysAtOnceGiveOneTone) {
    sound::Mixer mixer;
    for (int k = 0; k < 12; ++k) mixer.key(k % 2 == 0);
    const Heard heard = hear(render_ms(mixer, 1000));
    EXPECT_LE(heard.length_ms, 80);
    EXPECT_GT(heard.length_ms, sound::tone_ms - 15);
}

TEST(Tones, AKeyDuringAToneExtendsItWithoutAGap) {
    sound::Mixer mixer;
    mixer.key(true);
    std::vector<int16_t> out = render_ms(mixer, 40);
    mixer.key(true);
    const std::vector<int16_t> rest = render_ms(mixer, 200);
    out.insert(out.end(), rest.begin(), rest.end());
    const Heard heard = hear(out);
    EXPECT_GT(heard.length_ms, 40 + sound::tone_ms - 15);
    EXPECT_LE(heard.length_ms, 40 + 80);
    // This is the check for a gap: silence between the tones would add time but no crossings, and
    // so lower the pitch.
    EXPECT_NEAR(heard.pitch_hz, sound::accepted_hz, sound::accepted_hz * 0.03);
}

TEST(Mixer, PlaysSpeechOnceAndSaysWhenDone) {
    sound::Mixer mixer;
    int done = 0;
    mixer.set_speech_done([&done] { ++done; });
    std::vector<int16_t> speech(sound::sample_rate / 2);  // half a second of a steady hum
    for (size_t i = 0; i < speech.size(); ++i) speech[i] = (i / 10) % 2 == 0 ? 8000 : -8000;
    mixer.speak(speech);
    EXPECT_TRUE(mixer.speaking());
    const Heard heard = hear(render_ms(mixer, 1000));
    EXPECT_NEAR(heard.length_ms, 500, 2);
    EXPECT_FALSE(mixer.speaking());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(hear(render_ms(mixer, 200)).length_ms, 0) << "spoken once";
    EXPECT_EQ(done, 1);
}

TEST(Mixer, ANextCallWaitsForTheCurrentOne) {
    sound::Mixer mixer;
    std::vector<int16_t> hum(sound::sample_rate / 5, 8000);  // 200 ms
    mixer.speak(hum);
    render_ms(mixer, 100);
    mixer.speak(hum);
    const std::vector<int16_t> out = render_ms(mixer, 1000);
    // Counts samples of exactly 8000, so hums mixed over each other would be missed, as they add
    // up to 16000. Half of the first hum was rendered above, which leaves 100 ms of it and 200 ms
    // of the second.
    const auto loud = std::count(out.begin(), out.end(), int16_t{8000});
    EXPECT_EQ(loud, hum.size() / 2 + hum.size()) << "the rest of the first, then all of the second";
    EXPECT_FALSE(mixer.speaking());
}

TEST(Mixer, LoudSpeechAndAToneAreClippedNotWrapped) {
    sound::Mixer mixer;
    mixer.speak(std::vector<int16_t>(sound::sample_rate / 10, 32000));
    mixer.key(true);
    // The speech lasts the whole 100 ms, so no sample is silent. A sum such as 37000 wrapped into
    // 16 bits would be -28536, while a clipped one stays positive.
    for (const int16_t s : render_ms(mixer, 100)) ASSERT_GT(s, 0);
}

}  // namespace
