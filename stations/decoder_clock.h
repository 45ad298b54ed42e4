#pragma once

#include <cstdint>

#include "stations/clock_offset.h"

namespace stations {

// Carries a decoder's race clock, which starts from zero when it is told the race started, to
// the program's race clock; its clock messages correct the drift. A crossing keeps the moment
// the decoder stamped, not the moment its message arrived.
class DecoderClock {
  public:
    // How far a clock message may lie from where the drift puts it before it counts as a jump
    // (the decoder restarted, or its clock was set): then the clock is taken afresh from it.
    static constexpr int64_t jump_ms = 1000;

    enum class Reading { taken, backwards, jump };

    // The decoder was told to start at the program's moment `program_ms`.
    void start(int64_t program_ms);
    bool started() const { return started_; }
    // A clock message of the decoder's `decoder_ms`, read at the program's `program_ms`.
    Reading clock(int64_t decoder_ms, int64_t program_ms);
    // A crossing's decoder moment: false when it is older than the decoder's clock has already
    // been (a clock that ran backwards), which no crossing of this race can be.
    bool in_order(int64_t decoder_ms) const { return decoder_ms >= newest_ms_ - jump_ms; }
    void crossed(int64_t decoder_ms);
    int64_t to_program(int64_t decoder_ms) const { return offset_.to_program(decoder_ms); }

  private:
    void restart(int64_t decoder_ms, int64_t program_ms);

    ClockOffset offset_;
    bool started_ = false;
    int64_t newest_ms_ = 0;
};

}  // namespace stations
