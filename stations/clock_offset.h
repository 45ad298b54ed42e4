#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace stations {

// One round trip between a station's page and the program: the page's own clock when it sent
// the question and when the answer came back, and the race's clock when the program answered.
struct ClockSample {
    int64_t sent_ms = 0;
    int64_t program_ms = 0;
    int64_t received_ms = 0;
};

// The same round trip measured from the program's side: the race's clock when the program sent
// the question and when the answer came back, and the station's clock when it answered.
struct ProgramSample {
    int64_t sent_ms = 0;
    int64_t station_ms = 0;
    int64_t received_ms = 0;
};

// Carries a station's clock to the race's clock. Of the round trips of each stretch of the
// station's time only the fastest is kept (a slow one says least about the offset); over
// several stretches a line through them follows the station's drift, so a moment stamped a
// minute after the last round trip (a page that lost its connection) still lands right.
class ClockOffset {
  public:
    // Round trips within one stretch of `stretch_ms` of the station's clock compete; at most
    // `stretches` of them are remembered, the oldest forgotten first.
    explicit ClockOffset(int64_t stretch_ms = 5000, std::size_t stretches = 48);

    void add(const ClockSample& sample);
    // A round trip the program timed itself.
    void add_measured(const ProgramSample& sample);
    bool known() const { return !best_.empty(); }
    // Whether a round trip puts the station's clock where the ones remembered cannot: the two
    // ranges (the trip's half round trip about its middle, the uncertainty about the carried
    // moment) more than `slack_ms` apart. The station's clock was set, or restarted on another
    // base, and what is remembered says nothing of it any more.
    bool contradicts(const ProgramSample& sample, int64_t slack_ms) const;

    // The race's clock at the station's moment `station_ms`; 0 while nothing is known.
    int64_t to_program(int64_t station_ms) const;
    // Half the fastest round trip remembered: how far off a carried moment may be.
    int32_t uncertainty_ms() const;

  private:
    struct Best {
        int64_t stretch;
        int64_t middle_ms;  // the station's clock halfway through the round trip
        int64_t offset_ms;  // the race's clock less the station's at that middle
        int64_t round_trip_ms;
    };
    void keep(const Best& best);

    int64_t stretch_ms_;
    std::size_t stretches_;
    std::deque<Best> best_;
};

}  // namespace stations
