#include "sound/synth.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdlib>

#include "sound/mixer.h"

namespace sound {
namespace {

// Fast enough that the longest lap call, "Двенадцатый — сто двадцатый", stays well under 1.3 s.
constexpr int words_per_minute = 230;
// Below this a sample counts as the silence around the words.
constexpr int silence_level = 200;

int collect(short* wav, int count, espeak_EVENT* events) {
    if (wav != nullptr && count > 0 && events != nullptr && events->user_data != nullptr) {
        auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0;  // go on
}

}  // namespace

Synth::~Synth() {
    if (open_) espeak_Terminate();
}

QString Synth::open() {
    if (open_) return {};
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return QStringLiteral("не найдены данные синтезатора речи.");
    open_ = true;
    if (rate != sample_rate) return QStringLiteral("синтезатор речи работает с другой частотой.");
    if (espeak_SetVoiceByName("ru") != EE_OK) {
        return QStringLiteral("не найден русский голос синтезатора речи.");
    }
    espeak_SetParameter(espeakRATE, words_per_minute, 0);
    espeak_SetSynthCallback(collect);
    return {};
}

std::vector<int16_t> Synth::say(const QString& text) {
    std::vector<int16_t> samples;
    if (!open_) return samples;
    const QByteArray utf8 = text.toUtf8();
    if (espeak_Synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8, nullptr, &samples) != EE_OK) {
        return {};
    }
    const auto loud = [](int16_t s) { return std::abs(s) >= silence_level; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return {};
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return {first, last};
}

}  // namespace sound
