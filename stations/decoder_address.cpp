/*
 * Converts decoder addresses between text, serial:PATH or tcp:HOST:PORT, and their parsed form.
 * Parsing yields nullopt for text that does not fit; it strips the brackets from a v6 host, and
 * writing puts them back.
 */
#include "stations/decoder_address.h"

#include <algorithm>

namespace stations {

std::optional<DecoderAddress> parse_decoder_address(std::string_view text) {
    constexpr std::string_view serial = "serial:";
    constexpr std::string_view tcp = "tcp:";
    // substr stops at the end of a shorter text, which then simply compares unequal.
    if (text.substr(0, serial.size()) == serial) {
        const std::string_view path = text.substr(serial.size());
        if (path.empty()) return std::nullopt;
        return DecoderAddress{DecoderAddress::Kind::serial, std::string(path), 0};
    }
    if (text.substr(0, tcp.size()) != tcp) return std::nullopt;
    const std::string_view rest = text.substr(tcp.size());
    // The last colon, since a v6 host has its own: tcp:[::1]:5000 splits into [::1] and 5000, and
    // ::1 is stored.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // a v6 address needs its brackets
    }
    // Five characters at most, checked below to be digits, keep std::stoi from throwing: the
    // largest value is 99999, which the range check then refuses.
    if (host.empty() || port.empty() || port.size() > 5) return std::nullopt;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int value = std::stoi(std::string(port));
    if (value < 1 || value > 65535) return std::nullopt;
    return DecoderAddress{DecoderAddress::Kind::tcp, std::string(host),
                          static_cast<uint16_t>(value)};
}

std::string decoder_address_text(const DecoderAddress& address) {
    if (address.kind == DecoderAddress::Kind::serial) return "serial:" + address.target;
    const bool v6 = address.target.find(':') != std::string::npos;
    return "tcp:" + (v6 ? "[" + address.target + "]" : address.target) + ":" +
           std::to_string(address.port);
}

}  // namespace stations
