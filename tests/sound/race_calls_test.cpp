// What each kind of the board's race events calls, and what it leaves the calls following.
#include "sound/race_calls.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace sound {
namespace {

using board::RaceEvent;
using board::RaceEventKind;
using Kind = CallStep::Kind;

const QString podium = QStringLiteral("Первое место — третий");

// A board whose racer k has laps[k], at 4 min 45 s of a 5 min race.
struct Board {
    std::array<int32_t, 16> laps{};
    int32_t elapsed_ms = 285'000;
    int32_t duration_ms = 300'000;
    QString podium_call = podium;
    std::vector<int32_t> asked;  // the racers whose laps were read

    RaceView view() {
        RaceView v;
        v.laps = [this](int32_t racer) {
            asked.push_back(racer);
            return laps.at(static_cast<std::size_t>(racer));
        };
        v.elapsed_ms = [this] { return elapsed_ms; };
        v.duration_ms = [this] { return duration_ms; };
        v.podium = [this] { return podium_call; };
        return v;
    }
};

struct Case {
    const char* name;
    RaceEvent event;
    int32_t followed_laps;     // racer 3's laps the calls last saw
    int32_t followed_elapsed;  // the race clock they last saw
    std::vector<CallStep> steps;
    int32_t laps_after;  // racer 3's laps they see after the event
    int32_t elapsed_after;
};

CallStep say(const QString& text, int32_t within_ms = 0) {
    return {Kind::say, text, within_ms};
}
const CallStep forget{Kind::forget, {}, 0};

// Racer 3 has 7 laps on the board; the clock stands at 4:45 of 5:00. Built on first use, after
// the calls' own words are.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"a new lap called within its time",
         {RaceEventKind::racer_shown, 3},
         6,
         0,
         {say(lap_call(3, 7), lap_call_ms)},
         7,
         0},
        {"the same laps shown again, no call", {RaceEventKind::racer_shown, 3}, 7, 0, {}, 7, 0},
        {"places are seen, not heard", {RaceEventKind::places_shown}, 6, 0, {}, 6, 0},
        {"the clock past the half minute",
         {RaceEventKind::clock_shown},
         6,
         269'000,
         {forget, say(half_minute_call)},
         6,
         285'000},
        {"the clock with no call due", {RaceEventKind::clock_shown}, 6, 280'000, {}, 6, 285'000},
        {"armed: everything forgotten", {RaceEventKind::armed}, 6, 1000, {forget}, 0, 0},
        {"started: silent", {RaceEventKind::started}, 6, 1000, {}, 6, 1000},
        {"stopped: silent", {RaceEventKind::stopped}, 6, 1000, {}, 6, 1000},
        {"restarted: everything forgotten", {RaceEventKind::restarted}, 6, 1000, {forget}, 0, 0},
        {"cancelled: everything forgotten", {RaceEventKind::cancelled}, 6, 1000, {forget}, 0, 0},
        {"finished: before the laps waiting",
         {RaceEventKind::finished},
         6,
         1000,
         {forget, say(finish_call)},
         6,
         1000},
        {"confirmed: the podium before the laps waiting",
         {RaceEventKind::confirmed},
         6,
         1000,
         {forget, say(podium)},
         6,
         1000},
        {"corrected: taken without a call", {RaceEventKind::corrected, 3}, 6, 1000, {}, 7, 1000},
        {"restored: every racer and the clock taken",
         {RaceEventKind::restored},
         6,
         1000,
         {},
         7,
         285'000},
    };
    return table;
}

std::string shown(const std::vector<CallStep>& steps) {
    std::string out;
    for (const CallStep& s : steps) {
        out += s.kind == Kind::forget ? "forget; "
                                      : "say " + s.text.toStdString() + " within " +
                                            std::to_string(s.within_ms) + "; ";
    }
    return out;
}

TEST(RaceCalls, EachKindOfEventMakesItsCallsAndMovesTheFollowOn) {
    for (const Case& c : cases()) {
        Board board;
        board.laps[3] = 7;
        RaceFollow follow;
        follow.laps.take(3, c.followed_laps);
        follow.elapsed_ms = c.followed_elapsed;
        const std::vector<CallStep> steps = race_calls(c.event, board.view(), follow);
        EXPECT_EQ(steps, c.steps) << c.name << ": " << shown(steps);
        EXPECT_EQ(follow.elapsed_ms, c.elapsed_after) << c.name;
        // The laps seen after the event: one more makes a call only if it is news to them.
        EXPECT_EQ(follow.laps.lap_shown(3, c.laps_after + 1), lap_call(3, c.laps_after + 1))
            << c.name;
        follow.laps.take(3, c.laps_after);
        EXPECT_TRUE(follow.laps.lap_shown(3, c.laps_after).isEmpty()) << c.name;
    }
}

// The kinds' names; built with -Werror=switch-enum, so a new kind stops the build here until it is
// named, and then the next test wants its case.
const char* kind_name(RaceEventKind kind) {
    switch (kind) {
        case RaceEventKind::racer_shown:
            return "racer_shown";
        case RaceEventKind::places_shown:
            return "places_shown";
        case RaceEventKind::clock_shown:
            return "clock_shown";
        case RaceEventKind::armed:
            return "armed";
        case RaceEventKind::started:
            return "started";
        case RaceEventKind::stopped:
            return "stopped";
        case RaceEventKind::restarted:
            return "restarted";
        case RaceEventKind::cancelled:
            return "cancelled";
        case RaceEventKind::finished:
            return "finished";
        case RaceEventKind::confirmed:
            return "confirmed";
        case RaceEventKind::corrected:
            return "corrected";
        case RaceEventKind::restored:
            return "restored";
    }
    return nullptr;
}

TEST(RaceCalls, EveryKindOfEventHasItsCase) {
    std::set<int> listed;
    for (const Case& c : cases()) listed.insert(static_cast<int>(c.event.kind));
    int k = 0;
    for (; kind_name(static_cast<RaceEventKind>(k)) != nullptr; ++k)
        EXPECT_TRUE(listed.count(k)) << "no case for " << kind_name(static_cast<RaceEventKind>(k));
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(k));
}

TEST(RaceCalls, AnEmptyPodiumStillPutsTheWaitingLapsAside) {
    Board board;
    board.podium_call.clear();
    RaceFollow follow;
    EXPECT_EQ(race_calls({RaceEventKind::confirmed}, board.view(), follow),
              std::vector<CallStep>{forget});
}

TEST(RaceCalls, OnlyTheEventsRacerIsReadButARestoreReadsThemAll) {
    Board board;
    RaceFollow follow;
    race_calls({RaceEventKind::racer_shown, 5}, board.view(), follow);
    race_calls({RaceEventKind::clock_shown}, board.view(), follow);
    EXPECT_EQ(board.asked, std::vector<int32_t>{5});
    board.asked.clear();
    race_calls({RaceEventKind::restored}, board.view(), follow);
    EXPECT_EQ(board.asked.size(), 15u);
}

}  // namespace
}  // namespace sound
