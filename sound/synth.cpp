/*
 * Has espeak-ng synthesise text and gathers the samples its callback delivers. say makes a first
 * pass at the usual rate and, under a time limit, further passes at higher rates; say_at does one
 * pass and trims the quiet ends. Nothing is spoken until open has initialised the library.
 */
#include "sound/synth.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdlib>

#include "sound/mixer.h"

namespace sound {
namespace {

// Brisk, as a race is called; the longest calls are sped up further to fit their time.
constexpr int usual_words_per_minute = 260;
constexpr int fastest_words_per_minute = 450;
// Below this a sample counts as the silence around the words.
constexpr int silence_level = 200;

// Called with one chunk of samples after another during a synthesis; user_data is the vector
// say_at passed in. A null wav marks the end and adds nothing.
int collect(short* wav, int count, espeak_EVENT* events) {
    if (wav != nullptr && count > 0 && events != nullptr && events->user_data != nullptr) {
        auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0;  // go on
}

}  // namespace

QString Synth::open() {
    if (open_) return {};
    // Static, so the library is initialised once per process and a later Synth reuses the rate or
    // the failure. The option makes missing data come back as an error rather than end the
    // process.
    static const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return QStringLiteral("не найдены данные синтезатора речи.");
    open_ = true;
    if (rate != sample_rate) return QStringLiteral("синтезатор речи работает с другой частотой.");
    if (espeak_SetVoiceByName("ru") != EE_OK) {
        return QStringLiteral("не найден русский голос синтезатора речи.");
    }
    espeak_SetSynthCallback(collect);
    return {};
}

std::vector<int16_t> Synth::say(const QString& text, int32_t longest_ms) {
    if (!open_) return {};
    const QByteArray utf8 = text.toUtf8();
    std::vector<int16_t> samples = say_at(utf8, usual_words_per_minute);
    // The limit in samples: 1250 ms gives 27562.
    const int64_t longest = int64_t{longest_ms} * sample_rate / 1000;
    int rate = usual_words_per_minute;
    // The rate is not quite proportional to the length, hence a margin and a second try.
    for (int tries = 0; longest > 0 && static_cast<int64_t>(samples.size()) > longest &&
                        rate < fastest_words_per_minute && tries < 3;
         ++tries) {
        // For that limit, 33075 samples at 260 words give 260 * 1.1 * 1.2, so 343 for the next
        // pass. After three more passes, or at the fastest rate, the result is returned even if it
        // is still too long.
        rate = std::min(fastest_words_per_minute,
                        static_cast<int>(rate * 1.1 * static_cast<double>(samples.size()) /
                                         static_cast<double>(longest)));
        samples = say_at(utf8, rate);
    }
    return samples;
}

std::vector<int16_t> Synth::say_at(const QByteArray& utf8, int words_per_minute) {
    std::vector<int16_t> samples;
    espeak_SetParameter(espeakRATE, words_per_minute, 0);
    // The size counts the terminating zero. In synchronous mode the callback has run for the whole
    // text before this returns, so samples is complete.
    if (espeak_Synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8, nullptr, &samples) != EE_OK) {
        return {};
    }
    const auto loud = [](int16_t s) { return std::abs(s) >= silence_level; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return {};
    // base() of the reverse iterator lies one past the last loud sample, so the range keeps that
    // sample.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return {first, last};
}

}  // namespace sound
