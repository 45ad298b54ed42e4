// The decoder's byte stream read whole and read in pieces split where the input's first byte
// says: the same messages and the same skips either way, and never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "stations/decoder_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = data[0] % 7 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    stations::DecoderReader whole;
    const auto all = whole.feed(bytes);
    stations::DecoderReader pieces;
    std::size_t n = 0;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        for (const stations::DecoderMessage& m : pieces.feed(bytes.substr(at, step))) {
            if (n >= all.size() || !(all[n] == m)) std::abort();
            ++n;
        }
    }
    const auto& a = whole.skips();
    const auto& b = pieces.skips();
    if (n != all.size() || a.garbage != b.garbage || a.overlong != b.overlong ||
        a.unterminated != b.unterminated || a.malformed != b.malformed) {
        std::abort();
    }
    for (const stations::DecoderMessage& m : all) {
        if (m.ms < 0) std::abort();
    }
    return 0;
}
