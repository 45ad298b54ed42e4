#include "stations/decoder_clock.h"

#include <algorithm>
#include <cstdlib>

namespace stations {

void DecoderClock::restart(int64_t decoder_ms, int64_t program_ms) {
    offset_ = ClockOffset();
    // A message carries the decoder's clock one way: taken as a round trip of no length, the
    // line's delay stays in the offset, a few milliseconds on a serial line.
    offset_.add({decoder_ms, program_ms, decoder_ms});
    newest_ms_ = decoder_ms;
    started_ = true;
}

void DecoderClock::start(int64_t program_ms) {
    restart(0, program_ms);
}

DecoderClock::Reading DecoderClock::clock(int64_t decoder_ms, int64_t program_ms) {
    if (!started_) {
        restart(decoder_ms, program_ms);
        return Reading::taken;
    }
    if (decoder_ms < newest_ms_) return Reading::backwards;
    if (std::llabs(offset_.to_program(decoder_ms) - program_ms) > jump_ms) {
        restart(decoder_ms, program_ms);
        return Reading::jump;
    }
    offset_.add({decoder_ms, program_ms, decoder_ms});
    newest_ms_ = decoder_ms;
    return Reading::taken;
}

void DecoderClock::crossed(int64_t decoder_ms) {
    newest_ms_ = std::max(newest_ms_, decoder_ms);
}

}  // namespace stations
