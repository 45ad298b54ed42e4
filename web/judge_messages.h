#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/judges.h"

namespace web {

// What a judge's page may send over its socket. Anything else, or anything malformed, is
// `invalid`, and the page is dropped for it.
//   {"type":"pong","id":N,"t":T}             the answer to the server's ping N, T its clock in ms
//   {"type":"tap","seq":N,"boat":B,"t":T}    a tap for boat B at its clock's T
struct PageMessage {
    enum class Kind { invalid, pong, tap };
    Kind kind = Kind::invalid;
    uint64_t id = 0;      // pong: the ping's number; tap: the page's sequence number
    int32_t boat = 0;     // tap
    int64_t page_ms = 0;  // the page's clock
};

PageMessage read_page_message(std::string_view text);

// What the server sends a judge's page, each a JSON object with "type":
std::string hello_message(const JudgeAccess& access);      // hello: the judge's boats
std::string state_message(const std::string& state_json);  // state: the race, as /state.json
std::string ping_message(uint64_t id);                     // ping: answer with a pong
std::string synced_message(int32_t uncertainty_ms);        // synced: taps may go now
std::string answer_message(uint64_t sequence, bool taken, std::string_view reason);
std::string later_message(uint64_t sequence);    // later: not synced yet, send it again then
std::string end_message(std::string_view type);  // revoked, taken_over

}  // namespace web
