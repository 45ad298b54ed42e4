/*
 * Turns a decoder's byte stream into typed messages in two layers. feed walks the bytes through
 * three states and gathers the body between '%' and '&'; parse_decoder_body then judges that body
 * by itself, with no memory of earlier ones. State, body and skip counts stay in the reader
 * between calls, so the pieces have to be fed in the order they arrived.
 */
#include "stations/decoder_protocol.h"

namespace stations {
namespace {

// A race clock of fifteen hexadecimal digits already spans thousands of years.
constexpr std::size_t longest_time_digits = 15;
// Eight hexadecimal digits fill 32 bits exactly, so the narrowing to uint32_t below loses nothing.
constexpr std::size_t longest_transponder_digits = 8;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_hex(std::string_view digits, std::size_t longest, uint64_t& out) {
    if (digits.empty() || digits.size() > longest) return false;
    uint64_t v = 0;
    for (char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    // Written only once every digit has passed, so a refused text leaves the caller's value as it
    // was.
    out = v;
    return true;
}

bool line_break(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

bool parse_decoder_body(std::string_view body, DecoderMessage& out) {
    if (body.empty()) return false;
    const std::string_view rest = body.substr(1);
    uint64_t ms = 0;
    uint64_t transponder = 0;
    switch (body.front()) {
        case 'A':
            if (!rest.empty()) return false;
            out = {DecoderMessageKind::answer, 0, 0};
            return true;
        case 'T':
            if (!parse_hex(rest, longest_time_digits, ms)) return false;
            out = {DecoderMessageKind::clock, 0, static_cast<int64_t>(ms)};
            return true;
        case 'L': {
            const std::size_t comma = rest.find(',');
            // Without a comma the transponder is the first two digits.
            const std::string_view number =
                comma == std::string_view::npos ? rest.substr(0, 2) : rest.substr(0, comma);
            const std::string_view time =
                comma == std::string_view::npos
                    ? (rest.size() > 2 ? rest.substr(2) : std::string_view{})
                    : rest.substr(comma + 1);
            // "L0A1F4" reads as transponder 0A (10) at 1F4 (500 ms). A lone digit cannot be split
            // that way and is refused here; an empty time is refused by parse_hex.
            if (comma == std::string_view::npos && number.size() != 2) return false;
            if (!parse_hex(number, longest_transponder_digits, transponder)) return false;
            if (!parse_hex(time, longest_time_digits, ms)) return false;
            out = {DecoderMessageKind::crossing, static_cast<uint32_t>(transponder),
                   static_cast<int64_t>(ms)};
            return true;
        }
        default:
            return false;
    }
}

void DecoderReader::finish_message(std::vector<DecoderMessage>& out) {
    DecoderMessage m;
    if (parse_decoder_body(body_, m)) {
        out.push_back(m);
    } else {
        ++skips_.malformed;
    }
    body_.clear();
}

std::vector<DecoderMessage> DecoderReader::feed(std::string_view bytes) {
    std::vector<DecoderMessage> out;
    for (char c : bytes) {
        if (c == '%') {
            // A new message starts wherever a '%' comes: what was open is cut off.
            if (state_ == State::inside) ++skips_.unterminated;
            state_ = State::inside;
            in_garbage_ = false;
            body_.clear();
            continue;
        }
        switch (state_) {
            case State::between:
                if (line_break(c)) {
                    // A line break ends the run: "xx\r\nyy" counts as two runs of garbage, while
                    // bare line breaks between messages count as none.
                    in_garbage_ = false;
                } else if (!in_garbage_) {
                    in_garbage_ = true;
                    ++skips_.garbage;
                }
                break;
            case State::inside:
                if (c == '&') {
                    finish_message(out);
                    state_ = State::between;
                } else if (body_.size() + 2 >= decoder_message_limit) {
                    // The 2 stands for '%' and '&': a body of 62 characters still fits the limit
                    // of 64, and a 63rd lands here.
                    ++skips_.overlong;
                    body_.clear();
                    state_ = State::overlong;
                } else {
                    body_.push_back(c);
                }
                break;
            case State::overlong:
                // The message was counted when it passed the limit, so its rest is dropped
                // silently. A '%' also leaves this state, above, without adding to unterminated.
                if (c == '&') state_ = State::between;
                break;
        }
    }
    return out;
}

}  // namespace stations
