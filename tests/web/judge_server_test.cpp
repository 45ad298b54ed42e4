/*
 * Runs a real LiveServer on loopback and plays the judges' pages against it with JudgeClient, plus
 * plain HTTP requests through LoopbackClient. A tap goes from the client through the server to the
 * on_judge callback, which stores it in Notices; the test waits there, then sends the program's
 * decision back with answer. Taps carry the page's time, so most tests sync first: the client has
 * to answer a ping before the server can place its taps on the program's clock. Checks that
 * something did not happen come after a wait for a later event, because notices arrive
 * asynchronously.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "judge_client.h"
#include "loopback_client.h"
#include "web/live_server.h"

namespace {

using namespace std::chrono_literals;
using web::JudgeNotice;
using web::JudgeNoticeKind;

const std::string token_a = "0123456789abcdef0123456789abcdef";
const std::string token_b = "fedcba9876543210fedcba9876543210";
// Not listed by start, so it serves as an unknown link until a test hands it to a judge.
const std::string token_c = "00112233445566778899aabbccddeeff";

// What the server told the program, as the program's UI thread would take it.
class Notices {
  public:
    void add(const JudgeNotice& notice) {
        {
            // The lock ends before the notify, so a woken waiter doesn't block on it at once.
            std::lock_guard lock(mutex_);
            list_.push_back(notice);
        }
        changed_.notify_all();
    }
    // Counts what has come so far without waiting. A count of 0 says little unless the test has
    // first waited for something later.
    int count(JudgeNoticeKind kind, int32_t judge) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const JudgeNotice& notice : list_) n += notice.kind == kind && notice.judge == judge;
        return n;
    }
    // Waits, bounded, until `at_least` notices of a kind and judge came.
    bool wait(JudgeNoticeKind kind, int32_t judge, int at_least = 1,
              std::chrono::milliseconds limit = 5s) {
        // The predicate recounts the whole list, so a notice that came before the call is enough.
        // `at_least` is therefore a total since the test began: to wait for one more after two,
        // pass 3.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            int n = 0;
            for (const JudgeNotice& notice : list_) {
                n += notice.kind == kind && notice.judge == judge;
            }
            return n >= at_least;
        });
    }
    // Copies in order of arrival, so the result can be read without the lock while more notices
    // come in.
    std::vector<JudgeNotice> of(JudgeNoticeKind kind, int32_t judge) {
        std::lock_guard lock(mutex_);
        std::vector<JudgeNotice> out;
        for (const JudgeNotice& notice : list_) {
            if (notice.kind == kind && notice.judge == judge) out.push_back(notice);
        }
        return out;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<JudgeNotice> list_;
};

// For server state that has no notice to wait on. The condition is tried once more after the
// deadline, so a slow last sleep doesn't fail a test whose condition has just become true.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

web::JudgeAccess judge(int32_t number, const std::string& token, std::vector<int32_t> boats,
                       std::vector<std::string> names = {}) {
    web::JudgeAccess access;
    access.judge = number;
    access.token = token;
    access.title = "Судья " + std::to_string(number);
    access.boats = std::move(boats);
    access.boat_names = std::move(names);
    // Keeps one name per boat: a judge listed without names gets as many blank ones as there are
    // boats.
    if (access.boat_names.empty()) access.boat_names.resize(access.boats.size());
    return access;
}

std::string request_for(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string socket_of(const std::string& token) {
    return "/judge/" + token + "/socket";
}

// The program's clock stands still unless a test moves it, so a carried moment is exact: a
// round trip takes no time on it, and the page's clock is this one moved by an offset.
class JudgeServerTest : public ::testing::Test {
  protected:
    // An ASSERT in here returns only from start and not from the test that called it.
    void start(web::Limits limits = {}, bool real_clock = false) {
        web::ServerConfig config;
        config.address = "127.0.0.1";
        config.limits = limits;
        if (!real_clock) {
            config.judge_clock = [this] { return program_ms.load(); };
        } else {
            // The 555 ms keep the program's clock off the raw steady clock, so a moment that was
            // never converted would show.
            config.judge_clock = [] { return steady_ms() + 555; };
        }
        config.on_judge = [this](const JudgeNotice& notice) { notices.add(notice); };
        web::StartResult result = web::LiveServer::start(config);
        ASSERT_EQ(result.error, web::StartError::none) << result.detail;
        server = std::move(result.server);
        // The list most tests rely on: judge 1 may tap boats 3 and 5, judge 2 only boat 7.
        server->set_judges({judge(1, token_a, {3, 5}, {"Иванов", ""}), judge(2, token_b, {7})});
    }

    static int64_t steady_ms() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // A page whose clock stands `offset_ms` off the program's.
    std::unique_ptr<JudgeClient> page(int64_t offset_ms = page_offset) {
        // Reads program_ms at each call, so the page follows the program's clock. It holds a
        // pointer to the fixture, which outlives the clients local to a test.
        return std::make_unique<JudgeClient>([this, offset_ms] { return program_ms + offset_ms; });
    }

    // A page opened on a link and synced.
    std::unique_ptr<JudgeClient> synced_page(const std::string& token,
                                             int64_t offset_ms = page_offset) {
        auto client = page(offset_ms);
        // EXPECT and not ASSERT, since a function that returns a value can't use ASSERT.
        EXPECT_EQ(client->open(server->port(), socket_of(token)), 101);
        // next_of answers the pings that lead to "synced" and drops what came before it, the first
        // hello and state included. A test that needs those opens a page itself.
        EXPECT_TRUE(client->next_of("synced").has_value());
        return client;
    }

    std::string get(const std::string& target) {
        // Each request gets a connection of its own, which also counts towards the limit per
        // address while it is open.
        LoopbackClient client(server->port());
        EXPECT_TRUE(client.connected());
        client.send(request_for(target));
        return client.read_response(5s);
    }

    static constexpr int64_t page_offset = -1'700'000'000'000;  // a phone's wall clock
    // Atomic because the server calls the clock while the test's thread may use it too.
    std::atomic<int64_t> program_ms{1'000'000};
    Notices notices;
    // Declared last so that it is destroyed first: its callbacks use program_ms and notices, which
    // must still exist while it shuts down.
    std::unique_ptr<web::LiveServer> server;
};

TEST_F(JudgeServerTest, PageLearnsItsBoatsAndTheRace) {
    start();
    web::RaceSnapshot race;
    race.state = "running";
    race.clock = "01:02";
    race.racers = {{3, "Иванов", 4, "", "", 0, false}, {7, "", 2, "", "", 0, true}};
    // Published before any page connects, so the page can only learn of it from what the server
    // keeps.
    server->publish(std::make_unique<web::RaceSnapshot>(race));
    auto client = page();
    ASSERT_EQ(client->open(server->port(), socket_of(token_a)), 101);
    const auto hello = client->next_of("hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["judge"], 1);
    EXPECT_EQ((*hello)["title"], "Судья 1");
    EXPECT_EQ((*hello)["boats"],
              nlohmann::json::parse(R"([{"boat":3,"name":"Иванов"},{"boat":5,"name":""}])"));
    // The race, though published before the page came, and then each change of it.
    auto state = client->next_of("state");
    ASSERT_TRUE(state);
    // Compared with the same serializer's output, so this checks delivery and not the format.
    EXPECT_EQ((*state)["state"], nlohmann::json::parse(web::state_json(race)));
    race.clock = "01:03";
    server->publish(std::make_unique<web::RaceSnapshot>(race));
    state = client->next_of("state");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["state"]["clock"], "01:03");
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::connected, 1));
    EXPECT_EQ(server->judge_count(), 1);
}

TEST_F(JudgeServerTest, TapReachesTheProgramOnItsClock) {
    start();
    auto client = synced_page(token_a);
    // Tapped 250 ms ago on the page's clock.
    ASSERT_TRUE(client->send_tap(41, 3, program_ms + page_offset - 250));
    // The send only shows that the bytes left the client; the report reaches Notices later.
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1));
    const JudgeNotice report = notices.of(JudgeNoticeKind::report, 1).front();
    EXPECT_EQ(report.boat, 3);
    EXPECT_EQ(report.sequence, 41u);
    // The page stamped 1'000'000 + page_offset - 250; taking the learned offset away leaves
    // 999'750 on the program's clock.
    EXPECT_EQ(report.moment_ms, 1'000'000 - 250);
    // Zero because the program's clock stands still, so the round trip had no length and leaves no
    // doubt about the offset.
    EXPECT_EQ(report.uncertainty_ms, 0);
}

TEST_F(JudgeServerTest, TapOnRealClocksLandsWithinItsUncertainty) {
    start({}, true);
    // The page's clock runs on its own base, read as the page reads it.
    const int64_t base = 1'766'700'000'000;
    // Both clocks are steady_ms plus a constant, so the true offset is known exactly while the
    // round trips take real time.
    auto client = std::make_unique<JudgeClient>([base] { return base + steady_ms(); });
    ASSERT_EQ(client->open(server->port(), socket_of(token_b)), 101);
    ASSERT_TRUE(client->next_of("synced"));
    // Taken once and used for both the tap and the check. The page's stamp below works out to base
    // + steady_ms() at this instant, because the 555 cancels.
    const int64_t program_at_tap = steady_ms() + 555;
    ASSERT_TRUE(client->send_tap(1, 7, base + program_at_tap - 555));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 2));
    const JudgeNotice report = notices.of(JudgeNoticeKind::report, 2).front();
    // The extra 1 ms covers clocks that are cut to whole milliseconds.
    EXPECT_LE(std::llabs(report.moment_ms - program_at_tap), report.uncertainty_ms + 1)
        << report.moment_ms << " " << program_at_tap << " ±" << report.uncertainty_ms;
    // Without this bound a huge uncertainty would let the check above pass for any moment.
    EXPECT_LT(report.uncertainty_ms, 1000);
}

TEST_F(JudgeServerTest, AnswerReachesTheRightPage) {
    start();
    auto first = synced_page(token_a);
    auto second = synced_page(token_b);
    // Both judges use sequence 10, and the answers below go out in the opposite order. Routing by
    // sequence alone or by order of arrival would give a page the other's answer.
    ASSERT_TRUE(first->send_tap(10, 5, program_ms + page_offset));
    ASSERT_TRUE(second->send_tap(10, 7, program_ms + page_offset));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 2));
    server->answer({2, 10, false, "лодка закрыта"});
    server->answer({1, 10, true, ""});
    const auto to_first = first->next_of("answer");
    ASSERT_TRUE(to_first);
    EXPECT_EQ(*to_first,
              nlohmann::json::parse(R"({"type":"answer","seq":10,"taken":true,"reason":""})"));
    const auto to_second = second->next_of("answer");
    ASSERT_TRUE(to_second);
    EXPECT_EQ((*to_second)["taken"], false);
    EXPECT_EQ((*to_second)["reason"], "лодка закрыта");
}

TEST_F(JudgeServerTest, RefusedTapsAreAnsweredAndCountedNowhere) {
    start();
    auto client = synced_page(token_a);
    // The expected outcome is the same for every case, so a case holds only the input.
    struct Case {
        uint64_t sequence;
        int32_t boat;
        int64_t ahead_ms;  // of the program's clock
    };
    // Boat 7 is the other judge's; a moment ahead of the program's clock was never tapped.
    // The page's clock has a grain of its own: 2 ms ahead still counts, 3 ms does not.
    for (const Case& c : {Case{1, 7, 0}, Case{2, 0, 0}, Case{3, 3, 3}, Case{4, 5, 60'000}}) {
        ASSERT_TRUE(client->send_tap(c.sequence, c.boat, program_ms + page_offset + c.ahead_ms));
        // Each answer is awaited before the next tap, so it can be matched to its case by
        // sequence.
        const auto answer = client->next_of("answer");
        ASSERT_TRUE(answer) << c.sequence;
        EXPECT_EQ((*answer)["seq"], c.sequence);
        EXPECT_EQ((*answer)["taken"], false);
        EXPECT_FALSE((*answer)["reason"].get<std::string>().empty());
    }
    // The page is still there, and a good tap counts after them.
    ASSERT_TRUE(client->send_tap(5, 3, program_ms + page_offset + 2));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1));
    const auto reports = notices.of(JudgeNoticeKind::report, 1);
    // Exactly one report means that none of the four refused taps got through before it.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().sequence, 5u);
    // This kind of notice is for a page closed for abuse; a tap refused with an answer doesn't
    // raise it.
    EXPECT_EQ(notices.count(JudgeNoticeKind::refused, 1), 0);
}

TEST_F(JudgeServerTest, RepeatedSequenceCountsOnceAndGetsItsAnswerAgain) {
    start();
    auto client = synced_page(token_a);
    ASSERT_TRUE(client->send_tap(7, 3, program_ms + page_offset - 100));
    // The same sequence with another boat: the first tap stands, and this one neither replaces it
    // nor adds a report.
    ASSERT_TRUE(client->send_tap(7, 5, program_ms + page_offset - 50));
    ASSERT_TRUE(client->send_tap(8, 3, program_ms + page_offset));
    // Two is the total for sequences 7 and 8. Had the repeat been counted, the list would run 7,
    // 7, 8 and the checks at the end would fail.
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1, 2));
    server->answer({1, 7, true, ""});
    ASSERT_TRUE(client->next_of("answer"));
    // The page lost its connection before the answer and sends the tap again.
    client.reset();
    client = synced_page(token_a);
    ASSERT_TRUE(client->send_tap(7, 3, program_ms + page_offset - 100));
    // No answer call was made since the reconnect, so this one comes from what the server
    // remembers for the judge, not for the connection.
    const auto again = client->next_of("answer");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["seq"], 7);
    EXPECT_EQ((*again)["taken"], true);
    ASSERT_TRUE(client->send_tap(9, 3, program_ms + page_offset));
    // Sequence 9 marks the end: it was sent after the repeat, so a repeat that counted would stand
    // in its place as the third report.
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1, 3));
    const auto reports = notices.of(JudgeNoticeKind::report, 1);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].sequence, 7u);
    EXPECT_EQ(reports[0].boat, 3);
    EXPECT_EQ(reports[1].sequence, 8u);
    EXPECT_EQ(reports[2].sequence, 9u);
}

TEST_F(JudgeServerTest, TapBeforeSyncIsSentAgainLater) {
    start();
    auto client = page();
    // With no pong the first round trip can't finish, which holds the page in the state before
    // sync.
    client->auto_pong = false;
    ASSERT_EQ(client->open(server->port(), socket_of(token_a)), 101);
    ASSERT_TRUE(client->send_tap(1, 3, program_ms + page_offset));
    const auto later = client->next_of("later");
    ASSERT_TRUE(later);
    EXPECT_EQ((*later)["seq"], 1);
    EXPECT_GE(client->pings, 1);
    EXPECT_EQ(notices.count(JudgeNoticeKind::report, 1), 0);
    // Not refused for good: synced by the next round trip, the same tap counts.
    client->auto_pong = true;
    // Pings already passed over get no pong afterwards, so this waits for the server's next one,
    // hence more than the default 5 s.
    ASSERT_TRUE(client->next_of("synced", 8s));
    // The same sequence again: a "later" must not mark it as used, or this tap would be taken for
    // a repeat.
    ASSERT_TRUE(client->send_tap(1, 3, program_ms + page_offset));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1));
}

TEST_F(JudgeServerTest, ClockIsKeptAcrossReconnectsUntilThePhoneSetsIt) {
    start();
    // Syncs once and disconnects, which leaves the server with a learned offset for this judge and
    // no page.
    synced_page(token_a).reset();
    // Reloaded: its taps count at once, before any new round trip.
    auto client = page();
    // Without pongs this page can't complete a round trip, so a report can only come from the
    // offset kept from the page before.
    client->auto_pong = false;
    ASSERT_EQ(client->open(server->port(), socket_of(token_a)), 101);
    ASSERT_TRUE(client->send_tap(1, 3, program_ms + page_offset - 10));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1));
    EXPECT_EQ(notices.of(JudgeNoticeKind::report, 1).back().moment_ms, 1'000'000 - 10);
    client.reset();
    // The phone's clock was set an hour forward meanwhile: the old round trips are dropped.
    const int64_t moved = page_offset + 3'600'000;
    // synced_page returns only after a pong carried the new clock, so the tap below follows the
    // change.
    client = synced_page(token_a, moved);
    ASSERT_TRUE(client->send_tap(2, 3, program_ms + moved - 20));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1, 2));
    // The latest report is checked. By the old offset the tap would land at 4'599'980, an hour
    // into the program's future, instead of 999'980.
    EXPECT_EQ(notices.of(JudgeNoticeKind::report, 1).back().moment_ms, 1'000'000 - 20);
}

TEST_F(JudgeServerTest, ReloadOnAShiftedBaseStartsTheClockOver) {
    start();
    synced_page(token_a).reset();
    // A reloaded page's clock may stand a few milliseconds off the last one's: were the old
    // round trips kept, its taps would land that far off, here in the program's future.
    const int64_t shifted = page_offset + 10;
    auto client = synced_page(token_a, shifted);
    // By the old offset this tap would land at 1'000'010, 10 ms ahead of the program's clock and
    // past the 2 ms that are let through, so it would be refused and no report would come.
    ASSERT_TRUE(client->send_tap(1, 3, program_ms + shifted));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1));
    EXPECT_EQ(notices.of(JudgeNoticeKind::report, 1).back().moment_ms, 1'000'000);
}

TEST_F(JudgeServerTest, TwentyTapsASecondAreFine) {
    start();
    auto client = synced_page(token_a);
    // All twenty carry the same page time and go out at once, the densest burst that must still be
    // accepted; one more is the abuse case further down.
    for (uint64_t i = 1; i <= 20; ++i)
        ASSERT_TRUE(client->send_tap(i, 3, program_ms + page_offset));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1, 20));
    server->answer({1, 20, true, ""});
    // An answer that still arrives shows the page was not closed for the burst.
    EXPECT_TRUE(client->next_of("answer"));
    EXPECT_EQ(notices.count(JudgeNoticeKind::refused, 1), 0);
}

struct AbuseCase {
    const char* name;
    // Gets the page's current time for abuse made of well-formed taps; the cases that send fixed
    // text ignore it.
    std::function<void(JudgeClient&, int64_t page_ms)> abuse;
    // The exact text the refusal notice must carry, so a case can't pass by being refused for
    // another reason.
    std::string detail;
};

// Joins the server fixture with the table's parameter, so each row gets a fresh server.
class Abuse : public JudgeServerTest, public ::testing::WithParamInterface<AbuseCase> {};

TEST_P(Abuse, ClosesThePageAndTellsTheProgram) {
    start();
    auto client = synced_page(token_a);
    GetParam().abuse(*client, program_ms + page_offset);
    // closed_within skips whatever the server sends before it closes. The cases ignore the result
    // of their sends, as the server may hang up partway through.
    EXPECT_TRUE(client->closed_within(5s));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::refused, 1));
    EXPECT_EQ(notices.of(JudgeNoticeKind::refused, 1).front().detail, GetParam().detail);
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::disconnected, 1));
    // Nothing of it counts, and the judge may open the page again.
    EXPECT_LE(notices.count(JudgeNoticeKind::report, 1), 20);
    auto again = synced_page(token_a);
    // The flood case may have had up to 20 taps reported before it was cut off, so the new tap is
    // awaited as one more than the count so far.
    const int reported = notices.count(JudgeNoticeKind::report, 1);
    // Sequence 1000 lies beyond the flood's 1 to 21, so it can't be mistaken for a repeat.
    ASSERT_TRUE(again->send_tap(1000, 3, program_ms + page_offset));
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::report, 1, reported + 1));
}

// A well-formed tap, so in the binary case only the frame kind is wrong.
const std::string tap_text = R"({"type":"tap","seq":1,"boat":3,"t":0})";

INSTANTIATE_TEST_SUITE_P(
    Table, Abuse,
    ::testing::Values(
        AbuseCase{"malformed_json", [](JudgeClient& c, int64_t) { c.send("{\"type\":\"tap\","); },
                  "неверное сообщение"},
        AbuseCase{"not_an_object", [](JudgeClient& c, int64_t) { c.send("[1,2,3]"); },
                  "неверное сообщение"},
        AbuseCase{"unknown_type", [](JudgeClient& c, int64_t) { c.send(R"({"type":"count"})"); },
                  "неверное сообщение"},
        AbuseCase{
            "sequence_not_a_number",
            [](JudgeClient& c, int64_t) { c.send(R"({"type":"tap","seq":"1","boat":3,"t":0})"); },
            "неверное сообщение"},
        AbuseCase{
            "negative_sequence",
            [](JudgeClient& c, int64_t) { c.send(R"({"type":"tap","seq":-1,"boat":3,"t":0})"); },
            "неверное сообщение"},
        AbuseCase{"binary", [](JudgeClient& c, int64_t) { c.send(tap_text, true); },
                  "неверное сообщение"},
        AbuseCase{"oversize",
                  [](JudgeClient& c, int64_t) {
                      // The extra field alone would make the message invalid; the expected detail
                      // shows that the length is what gets reported.
                      c.send(R"({"type":"tap","seq":1,"boat":3,"t":0,"x":")" +
                             std::string(600, 'a') + "\"}");
                  },
                  "слишком длинное сообщение"},
        AbuseCase{"twenty_one_taps_a_second",
                  [](JudgeClient& c, int64_t t) {
                      // One tap more than the twenty that pass in TwentyTapsASecondAreFine, all
                      // well formed, so only their number is at fault.
                      for (uint64_t i = 1; i <= 21; ++i) c.send_tap(i, 3, t);
                  },
                  "слишком много нажатий"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JudgeServerTest, UnknownTokenIsAnyUnknownTarget) {
    start();
    // The reply for an ordinary unknown path is the yardstick. The targets below are compared with
    // it whole, so a differing header or body would fail as well as a status; they include a token
    // one digit short, one digit long, in capitals, with non-hex letters and with an extra path.
    const std::string not_found = get("/nothing");
    ASSERT_EQ(status_of(not_found), 404);
    for (const std::string& target :
         {"/judge/" + token_c, socket_of(token_c), "/judge/" + token_a.substr(0, 31),
          "/judge/" + token_a + "0", std::string("/judge/0123456789ABCDEF0123456789ABCDEF"),
          "/judge/" + std::string(32, 'g'), "/judge/" + token_a + "/other"}) {
        EXPECT_EQ(get(target), not_found) << target;
    }
    auto client = page();
    // The WebSocket upgrade has to be refused with the same status as a plain request.
    EXPECT_EQ(client->open(server->port(), socket_of(token_c)), 404);
    // A listed token gets the page.
    const std::string page = get("/judge/" + token_a);
    EXPECT_EQ(status_of(page), 200);
    EXPECT_EQ(header_of(page, "Referrer-Policy"), "no-referrer");
}

TEST_F(JudgeServerTest, NoPageShowsAToken) {
    start();
    web::RaceSnapshot race;
    race.racers = {{3, "Иванов", 4, "", "", 0, false}};
    server->publish(std::make_unique<web::RaceSnapshot>(race));
    auto client = synced_page(token_a);
    // The snapshot may take a moment to show up in the served state. Without this wait the pages
    // could be searched before they hold any race.
    ASSERT_TRUE(eventually(
        [&] { return body_of(get("/state.json")).find("Иванов") != std::string::npos; }));
    for (const std::string& target : {std::string("/"), std::string("/state.json"),
                                      std::string("/results"), "/judge/" + token_a}) {
        const std::string response = get(target);
        EXPECT_EQ(status_of(response), 200) << target;
        // Both tokens are searched for on each page, the judge's own page among them, although its
        // address holds one.
        for (const std::string& token : {token_a, token_b}) {
            EXPECT_EQ(response.find(token), std::string::npos) << target;
        }
    }
}

TEST_F(JudgeServerTest, RevokedLinkIsClosedAndRefused) {
    start();
    auto revoked = synced_page(token_a);
    auto moved = synced_page(token_b);
    auto kept_client = page();
    // Judge 1 is gone; judge 2 now has another token; judge 3 is new.
    server->set_judges(
        {judge(2, token_c, {7}), judge(3, token_a.substr(0, 16) + token_b.substr(16), {1})});
    for (JudgeClient* client : {revoked.get(), moved.get()}) {
        // The page is told the reason before the connection ends, so the message has to be read
        // before closed_within, which would drop it.
        const auto told = client->next_of("revoked");
        ASSERT_TRUE(told);
        EXPECT_TRUE(client->closed_within(5s));
    }
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::disconnected, 1));
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::disconnected, 2));
    EXPECT_EQ(status_of(get("/judge/" + token_a)), 404);
    EXPECT_EQ(status_of(get("/judge/" + token_b)), 404);
    EXPECT_EQ(page()->open(server->port(), socket_of(token_a)), 404);
    // Judge 2 goes on under the new token, and the tap shows that boat 7 came along with it. Judge
    // 3's token is the first half of one old token and the second half of the other, so a match on
    // only a part would confuse the links.
    auto fresh = synced_page(token_c);
    ASSERT_TRUE(fresh->send_tap(1, 7, program_ms + page_offset));
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::report, 2));
}

TEST_F(JudgeServerTest, ListedAgainTheSameLinkStaysOpen) {
    start();
    auto client = synced_page(token_a);
    server->set_judges({judge(1, token_a, {3, 5, 9}), judge(2, token_b, {7})});
    // synced_page has already read past the first hello, so this one was sent because of the new
    // list.
    const auto hello = client->next_of("hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["boats"].size(), 3u);
    // Boat 9 was not in the list the page connected under, so a report shows that the open
    // connection uses the new one.
    ASSERT_TRUE(client->send_tap(1, 9, program_ms + page_offset));
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::report, 1));
    // Checked after the report has come, so a reconnect caused by the new list would have had time
    // to show.
    EXPECT_EQ(notices.count(JudgeNoticeKind::disconnected, 1), 0);
}

TEST_F(JudgeServerTest, SecondPageTakesTheLinkOver) {
    start();
    auto first = synced_page(token_a);
    auto second = synced_page(token_a);
    // Read before closed_within, which would throw the message away.
    const auto told = first->next_of("taken_over");
    ASSERT_TRUE(told);
    EXPECT_TRUE(first->closed_within(5s));
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::taken_over, 1));
    // Each page counts as a connection, the one pushed out included.
    EXPECT_EQ(notices.count(JudgeNoticeKind::connected, 1), 2);
    ASSERT_TRUE(second->send_tap(1, 3, program_ms + page_offset));
    ASSERT_TRUE(notices.wait(JudgeNoticeKind::report, 1));
    // The answer names only the judge and the sequence, so the server has to pick the page that
    // holds the link now.
    server->answer({1, 1, true, ""});
    EXPECT_TRUE(second->next_of("answer"));
    // The page taken over is no disconnection of the judge.
    EXPECT_EQ(notices.count(JudgeNoticeKind::disconnected, 1), 0);
    // Polled, because the first page may leave the count a little after its socket closes.
    EXPECT_TRUE(eventually([&] { return server->judge_count() == 1; }));
}

TEST_F(JudgeServerTest, ConnectionLimitsHoldForJudgesToo) {
    web::Limits limits;
    limits.max_clients_per_address = 2;
    start(limits);
    auto one = synced_page(token_a);
    auto two = synced_page(token_b);
    // 0 and not an HTTP status: the connection over the limit is dropped without a reply.
    EXPECT_EQ(page()->open(server->port(), socket_of(token_a)), 0);
    // Another device is let in.
    auto other = page();
    EXPECT_EQ(other->open(server->port(), socket_of(token_a), "127.0.0.2"), 101);
}

TEST_F(JudgeServerTest, PageThatStopsAnsweringIsDropped) {
    web::Limits limits;
    // Shortened so that the drop comes well within the 5 s waited for below.
    limits.io_timeout = 1s;
    start(limits);
    // The client stays in scope with its socket open, so the disconnection can only come from its
    // silence. Its context runs only inside its own calls, and none is made after this.
    auto client = synced_page(token_a);
    // It reads nothing more, so it answers no WebSocket ping either.
    EXPECT_TRUE(notices.wait(JudgeNoticeKind::disconnected, 1, 1, 5s));
}

}  // namespace
