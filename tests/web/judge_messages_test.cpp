/*
 * Checks both directions of the judge page's JSON protocol without a socket. Text from a page goes
 * through read_page_message, where a table pairs each input with the kind and fields expected.
 * Messages to a page are built by the server's functions and parsed back, so the tests depend on
 * the content and not on key order or spacing.
 */
#include "web/judge_messages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "web/snapshot.h"

namespace {

using Kind = web::PageMessage::Kind;

// The numbers default to 0, so a row for an invalid text gives only its name, text and kind.
struct ReadCase {
    const char* name;
    std::string text;
    Kind kind;
    uint64_t id = 0;
    int32_t boat = 0;
    int64_t page_ms = 0;
};

class ReadsPageMessage : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsPageMessage, AsItStands) {
    const web::PageMessage message = web::read_page_message(GetParam().text);
    EXPECT_EQ(message.kind, GetParam().kind);
    // The other fields of an invalid message are left unchecked: only its kind is promised.
    if (GetParam().kind == Kind::invalid) return;
    EXPECT_EQ(message.id, GetParam().id);
    EXPECT_EQ(message.boat, GetParam().boat);
    EXPECT_EQ(message.page_ms, GetParam().page_ms);
}

// The huge values catch silent narrowing: 4294967299 is 2^32 + 3 and would pass for boat 3 in 32
// bits, and 18446744073709551615 would turn into -1 as a signed 64-bit time. pong_no_id has three
// fields like a good pong, so counting fields alone would let it through.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadsPageMessage,
    ::testing::Values(
        ReadCase{"tap", R"({"type":"tap","seq":17,"boat":3,"t":1766700000123})", Kind::tap, 17, 3,
                 1766700000123},
        ReadCase{"tap_any_order", R"({"t":-5,"boat":12,"seq":1766700000000,"type":"tap"})",
                 Kind::tap, 1766700000000, 12, -5},
        ReadCase{"pong", R"({"type":"pong","id":4,"t":99})", Kind::pong, 4, 0, 99},
        ReadCase{"empty", "", Kind::invalid},
        ReadCase{"cut", R"({"type":"tap","seq":1,)", Kind::invalid},
        ReadCase{"array", "[]", Kind::invalid}, ReadCase{"string", R"("tap")", Kind::invalid},
        ReadCase{"no_type", R"({"seq":1,"boat":3,"t":0})", Kind::invalid},
        ReadCase{"type_number", R"({"type":1,"seq":1,"boat":3,"t":0})", Kind::invalid},
        ReadCase{"unknown_type", R"({"type":"reset"})", Kind::invalid},
        ReadCase{"tap_missing_time", R"({"type":"tap","seq":1,"boat":3})", Kind::invalid},
        ReadCase{"tap_extra_field", R"({"type":"tap","seq":1,"boat":3,"t":0,"x":1})",
                 Kind::invalid},
        ReadCase{"tap_float_time", R"({"type":"tap","seq":1,"boat":3,"t":0.5})", Kind::invalid},
        ReadCase{"tap_string_boat", R"({"type":"tap","seq":1,"boat":"3","t":0})", Kind::invalid},
        ReadCase{"tap_negative_seq", R"({"type":"tap","seq":-1,"boat":3,"t":0})", Kind::invalid},
        ReadCase{"tap_huge_boat", R"({"type":"tap","seq":1,"boat":4294967299,"t":0})",
                 Kind::invalid},
        ReadCase{"tap_huge_time", R"({"type":"tap","seq":1,"boat":3,"t":18446744073709551615})",
                 Kind::invalid},
        ReadCase{"pong_no_id", R"({"type":"pong","t":99,"x":1})", Kind::invalid},
        ReadCase{"bad_utf8", "{\"type\":\"tap\xff\"}", Kind::invalid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JudgeMessages, HelloCarriesTheBoatsAndTheirNames) {
    web::JudgeAccess access;
    access.judge = 2;
    access.token = "0123456789abcdef0123456789abcdef";
    access.title = "Судья 2";
    access.boats = {4, 9};
    access.boat_names = {"Петров \"Ф\"", "\xff"};
    const std::string text = web::hello_message(access);
    // Searched in the raw text, so the token would be found under any key.
    EXPECT_EQ(text.find(access.token), std::string::npos);
    const nlohmann::json hello = nlohmann::json::parse(text);
    EXPECT_EQ(hello["type"], "hello");
    EXPECT_EQ(hello["judge"], 2);
    EXPECT_EQ(hello["title"], "Судья 2");
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(hello["boats"].size(), 2u);
    EXPECT_EQ(hello["boats"][0]["boat"], 4);
    EXPECT_EQ(hello["boats"][0]["name"], "Петров \"Ф\"");
    // A name that is not UTF-8 still leaves a document the page can read.
    EXPECT_EQ(hello["boats"][1]["name"], "\xef\xbf\xbd");
}

TEST(JudgeMessages, EachServerMessageIsOneDocumentOfItsType) {
    // An empty snapshot is enough here: the state only has to be a valid document that can be
    // embedded.
    const std::string state = web::state_json(web::RaceSnapshot{});
    for (const auto& [text, type] :
         {std::pair{web::state_message(state), "state"}, std::pair{web::ping_message(3), "ping"},
          std::pair{web::synced_message(12), "synced"},
          std::pair{web::answer_message(5, false, "лодка закрыта"), "answer"},
          std::pair{web::later_message(6), "later"},
          std::pair{web::end_message("revoked"), "revoked"}}) {
        // Parsing fails on anything after the first document, so this also shows that each text
        // holds exactly one. The argument of end_message becomes the type itself, which is why
        // "revoked" stands on both sides.
        const nlohmann::json message = nlohmann::json::parse(text);
        EXPECT_EQ(message["type"], type) << text;
    }
    // The state must arrive as a nested object; embedded as a quoted string it would not equal the
    // parsed snapshot.
    EXPECT_EQ(nlohmann::json::parse(web::state_message(state))["state"],
              nlohmann::json::parse(state));
    const nlohmann::json answer =
        nlohmann::json::parse(web::answer_message(5, false, "лодка закрыта"));
    EXPECT_EQ(answer["seq"], 5);
    EXPECT_EQ(answer["taken"], false);
    EXPECT_EQ(answer["reason"], "лодка закрыта");
}

}  // namespace
