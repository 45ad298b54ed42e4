#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stations {

// Where the decoder is reached: a serial port by its name, or a host and port the program
// connects to.
struct DecoderAddress {
    enum class Kind { serial, tcp };
    Kind kind = Kind::tcp;
    std::string target;  // the serial port's name or path, or the host
    uint16_t port = 0;   // tcp only

    friend bool operator==(const DecoderAddress&, const DecoderAddress&) = default;
};

// "serial:PATH" or "tcp:HOST:PORT" (HOST may be [v6]); nullopt for anything else.
std::optional<DecoderAddress> parse_decoder_address(std::string_view text);
// The same text back, as parse_decoder_address reads it.
std::string decoder_address_text(const DecoderAddress& address);

}  // namespace stations
