#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace sound {

// The Russian voice of the speech synthesiser, writing its samples (mono, sample_rate) rather
// than playing them. The synthesiser is one per process, set up on the first open and kept
// to the end (taken down and set up again it can hang): use one Synth at a time, on one thread.
class Synth {
  public:
    Synth() = default;
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // Empty where the voice is ready, otherwise what is missing, for the operator.
    QString open();
    // The spoken text, its leading and trailing silence cut off; empty where it failed. Where
    // it would last longer than longest_ms (unless 0) it is spoken faster to fit.
    std::vector<int16_t> say(const QString& text, int32_t longest_ms = 0);

  private:
    std::vector<int16_t> say_at(const QByteArray& utf8, int words_per_minute);
    bool open_ = false;
};

}  // namespace sound
