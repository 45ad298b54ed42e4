#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace sound {

// The Russian voice of the speech synthesiser, writing its samples (mono, sample_rate) rather
// than playing them. The synthesiser is one per process: use one Synth, on one thread.
class Synth {
  public:
    Synth() = default;
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // Empty where the voice is ready, otherwise what is missing, for the operator.
    QString open();
    // The spoken text, its leading and trailing silence cut off; empty where it failed.
    std::vector<int16_t> say(const QString& text);

  private:
    bool open_ = false;
};

}  // namespace sound
