// The synthesiser's Russian voice writing samples: every lap call fits its time.
#include "sound/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/calls.h"
#include "sound/mixer.h"

namespace {

// Runs calls through the real synthesiser and judges them by the length of the samples it returns,
// taken at the mixer's sample rate. Each test opens its own Synth before speaking; open returns an
// error text, and anything but an empty one ends the test there.
double length_ms(const std::vector<int16_t>& samples) {
    return 1000.0 * static_cast<double>(samples.size()) / sound::sample_rate;
}

TEST(Synth, TheLongestLapCallsFitTheirTime) {
    sound::Synth synth;
    ASSERT_EQ(synth.open(), QString{});
    // The calls with the most letters are the longest spoken.
    std::vector<QString> calls;
    for (int32_t racer = 1; racer <= 12; ++racer) {
        for (int32_t lap = 1; lap <= 120; ++lap) calls.push_back(sound::lap_call(racer, lap));
    }
    std::sort(calls.begin(), calls.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // Keeps the 12 longest texts of the 1440, so just these are synthesised. The sort is not
    // stable, so which of several equally long calls stay is not fixed.
    calls.resize(12);
    for (const QString& call : calls) {
        const double ms = length_ms(synth.say(call, sound::lap_call_ms));
        // The lower bound also catches a failed synthesis, since no samples give a length of 0.
        EXPECT_GT(ms, 500) << call.toStdString();
        EXPECT_LE(ms, 1300) << call.toStdString();
    }
}

TEST(Synth, AShortCallKeepsItsPaceAndALongOneIsNotCut) {
    sound::Synth synth;
    ASSERT_EQ(synth.open(), QString{});
    const double short_call = length_ms(synth.say(sound::lap_call(3, 7), sound::lap_call_ms));
    EXPECT_GT(short_call, 400);
    EXPECT_LT(short_call, 1100);
    const std::vector<int16_t> podium = synth.say(sound::podium_call(
        {{1, 1, QStringLiteral("Иванов")}, {2, 2, QStringLiteral("Петров")}, {3, 3, {}}}));
    EXPECT_GT(length_ms(podium), 2500) << "a podium has no time limit";
    EXPECT_GT(std::abs(podium.front()), 0) << "silence cut from the start";
    EXPECT_GT(std::abs(podium.back()), 0) << "and from the end";
}

}  // namespace
