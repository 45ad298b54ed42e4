#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace web {

// One judge's station as the server knows it: the link's secret and the boats it may tap for.
struct JudgeAccess {
    int32_t judge = 0;                    // the station's number, 1..
    std::string token;                    // the link's secret: 32 lowercase hex digits (128 bits)
    std::string title;                    // "Судья 2" or the name the operator gave
    std::vector<int32_t> boats;           // 1..12, ascending
    std::vector<std::string> boat_names;  // one per boat, "" where the entries name none
};

// What a judge's page did, told to the program on the server's thread.
enum class JudgeNoticeKind {
    report,        // a tap, its moment carried to the program's clock
    connected,     // a page of this judge opened its socket
    taken_over,    // a second page of the same link took over; the first was closed
    disconnected,  // the judge's page is gone
    refused,       // a message refused as abuse or malformed; `detail` says what, in Russian
};

struct JudgeNotice {
    JudgeNoticeKind kind = JudgeNoticeKind::report;
    int32_t judge = 0;
    // report only:
    int32_t boat = 0;
    uint64_t sequence = 0;       // the page's own number of the tap
    int64_t moment_ms = 0;       // on the program's clock (ServerConfig::judge_clock)
    int32_t uncertainty_ms = 0;  // half the best round trip
    std::string detail;
};

// The program's answer to a reported tap, which the page shows: taken (counted as the program
// counts it) or refused with the reason in Russian.
struct JudgeAnswer {
    int32_t judge = 0;
    uint64_t sequence = 0;
    bool taken = false;
    std::string reason;
};

}  // namespace web
