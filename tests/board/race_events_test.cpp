// The race's events: a listener subscribed while an event is being told (an addition's module
// installed from a listener) is told from the next event on, and nobody is told twice or lost.
#include "board/race_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using board::RaceEvent;
using board::RaceEventKind;

TEST(RaceEventsTest, ListenersSubscribedDuringATellHearTheNextEvent) {
    board::RaceEvents events;
    std::vector<int> heard_by_late(40, 0);
    int first = 0, last = 0;
    events.subscribe([&](const RaceEvent& e) {
        ++first;
        // Enough listeners to move the others in memory, each capturing more than fits in place.
        if (e.kind != RaceEventKind::confirmed) return;
        for (int i = 0; i < static_cast<int>(heard_by_late.size()); ++i) {
            events.subscribe([&heard_by_late, i, pad = std::vector<int>(8, i)](const RaceEvent&) {
                heard_by_late[static_cast<size_t>(i)] += pad.front() == i ? 1 : 100;
            });
        }
    });
    events.subscribe([&](const RaceEvent&) { ++last; });

    events.tell({RaceEventKind::confirmed});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1) << "a listener after the subscribing one was lost or told twice";
    EXPECT_EQ(heard_by_late, std::vector<int>(40, 0)) << "told an event before they came";

    events.tell({RaceEventKind::armed});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(heard_by_late, std::vector<int>(40, 1));
}

}  // namespace
