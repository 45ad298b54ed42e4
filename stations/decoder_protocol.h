#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stations {

// The text protocol of lap-counting decoders: messages open with '%' and close with '&'.
inline constexpr std::string_view decoder_connect = "%C&";
inline constexpr std::string_view decoder_start = "%I&";
inline constexpr std::string_view decoder_finish = "%F&";
// Longest message taken, its '%' and '&' included.
inline constexpr std::size_t decoder_message_limit = 64;

enum class DecoderMessageKind {
    answer,    // %A&: the decoder answered the connection
    clock,     // %Thhhh&: the decoder's race clock
    crossing,  // %LTT,hhhh& or %LTThhhh&: transponder TT crossed at its race time hhhh
};

struct DecoderMessage {
    DecoderMessageKind kind = DecoderMessageKind::answer;
    uint32_t transponder = 0;
    int64_t ms = 0;  // the decoder's race clock, for clock and crossing

    friend bool operator==(const DecoderMessage&, const DecoderMessage&) = default;
};

// What the reader passed over instead of a message, for the decoder window's counts.
struct DecoderSkips {
    uint64_t garbage = 0;       // runs of bytes outside any message
    uint64_t overlong = 0;      // messages longer than the limit
    uint64_t unterminated = 0;  // messages cut off by the next '%'
    uint64_t malformed = 0;     // framed messages that say nothing the reader knows
};

// Reads the decoder's byte stream as it comes, in pieces of any size: a message split over
// two reads or two messages in one read are all the same to it. Never fails: whatever is not
// a message is counted in skips() and the next good message is read.
class DecoderReader {
  public:
    std::vector<DecoderMessage> feed(std::string_view bytes);
    const DecoderSkips& skips() const { return skips_; }

  private:
    enum class State { between, inside, overlong };
    void finish_message(std::vector<DecoderMessage>& out);

    State state_ = State::between;
    bool in_garbage_ = false;
    std::string body_;
    DecoderSkips skips_;
};

// The body of one message, between '%' and '&'; false when it is no message the reader knows.
bool parse_decoder_body(std::string_view body, DecoderMessage& out);

}  // namespace stations
