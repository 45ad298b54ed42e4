/*
 * Checks the text the web layer hands to a browser. The page tests search the returned HTML for
 * strings that must or must not occur, so the rest of the markup may change freely. The JSON tests
 * fill a RaceSnapshot, serialise it and parse the result back, which keeps them independent of
 * spacing and key order. Hostile or malformed names run through both kinds of test, because names
 * must survive as plain data.
 */
#include "web/pages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/nasty_names.h"
#include "web/snapshot.h"

namespace {

TEST(ResultsIndex, ShowsNamesAsTextAndLinksThemEncoded) {
    // The first name carries markup for the text of the page, the second a quote that could end
    // the href attribute early.
    const std::string page =
        web::results_index_page({"Итоги <b>&x</b> 25-12-2026.csv", "a\"onclick=\"x.html"});
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("Итоги &lt;b&gt;&amp;x&lt;/b&gt; 25-12-2026.csv"), std::string::npos);
    // Inside the link the quote must become %22 and the equals sign %3D; HTML escaping alone would
    // not make a correct URL.
    EXPECT_NE(page.find("href=\"/results/a%22onclick%3D%22x.html\""), std::string::npos);
    EXPECT_EQ(page.find("\"onclick"), std::string::npos);
}

TEST(LivePage, NeedsNothingFromOutside) {
    const std::string& page = web::live_page();
    // Each string is a way for HTML or CSS to load something. Banning src= also rules out scripts
    // and images from the same server, so everything has to be inline.
    for (const char* outside : {"http://", "https://", "src=", "@import", "url(", "<link"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    // Names reach the page only as text.
    EXPECT_EQ(page.find("innerHTML"), std::string::npos);
}

TEST(JudgePage, NeedsNothingFromOutsideAndHoldsNoToken) {
    const std::string& page = web::judge_page();
    for (const char* outside : {"http://", "https://", "src=", "@import", "url(", "<link"}) {
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    }
    EXPECT_EQ(page.find("innerHTML"), std::string::npos);
    // The link is read from the page's own address, never written into it.
    EXPECT_NE(page.find("location.pathname"), std::string::npos);
    int run = 0;
    // Counts consecutive lowercase hex digits: "fade" brings run to 4 and the next other character
    // resets it to 0. A run of 32 would be as long as a judge token.
    for (const char c : page) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        run = hex ? run + 1 : 0;
        ASSERT_LT(run, 32);
    }
    for (const char* said : {"нет связи", "ссылка отозвана", "открыта на другом устройстве",
                             "ожидание старта", "идёт", "остановлен", "финиш", "lang=\"ru\""}) {
        EXPECT_NE(page.find(said), std::string::npos) << said;
    }
}

TEST(StateJson, HasTheDocumentedShape) {
    web::RaceSnapshot snapshot;
    snapshot.state = "finished";
    snapshot.clock = "05:00";
    snapshot.finished = true;
    snapshot.fastest = 2;
    snapshot.class_text = "Гидро, 5 мин";
    snapshot.heat_text = "1";
    snapshot.group_text = "A";
    snapshot.racers = {{1, "", 4, "30,01", "29,50", 2, true},
                       {2, "<Петров>", 5, "28,00", "27,90", 1, false}};
    const nlohmann::json document = nlohmann::json::parse(web::state_json(snapshot));
    // Whole objects are compared, so an added, missing or renamed key fails as well as a wrong
    // value.
    EXPECT_EQ(document, nlohmann::json::parse(R"({"state":"finished","clock":"05:00",
        "finished":true,"fastest":2,"class":"Гидро, 5 мин","heat":"1","group":"A","racers":[
        {"number":1,"name":"","laps":4,"last_lap":"30,01","best_lap":"29,50","place":2,"closed":true},
        {"number":2,"name":"<Петров>","laps":5,"last_lap":"28,00","best_lap":"27,90","place":1,
         "closed":false}]})"));
}

TEST(StateJson, KeepsANameLikeAFormatMarkerAsItIs) {
    for (const char* nasty : test_support::nasty_names) {
        web::RaceSnapshot snapshot;
        snapshot.class_text = nasty;
        // The fields after the name and the second racer are checked too: a name taken for a
        // placeholder would shift or replace what follows it.
        snapshot.racers = {{1, nasty, 4, "30,01", "29,50", 2, false},
                           {2, std::string(nasty) + " 2", 5, "28,00", "27,90", 1, false}};
        const nlohmann::json document = nlohmann::json::parse(web::state_json(snapshot));
        EXPECT_EQ(document["class"], nasty);
        EXPECT_EQ(document["racers"][0]["name"], nasty);
        EXPECT_EQ(document["racers"][0]["laps"], 4);
        EXPECT_EQ(document["racers"][1]["name"], std::string(nasty) + " 2");
        EXPECT_EQ(document["racers"][1]["place"], 1);
    }
}

TEST(ClockText, ShowsWholeMinutesAndSeconds) {
    // Part seconds are cut, not rounded: 59'999 ms stays 00:59. Minutes do not roll over into
    // hours: 7'207'000 ms is 7207 s, that is 120 minutes and 7 seconds. A negative time shows as
    // zero.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "00:00"},       {999, "00:00"},     {59'999, "00:59"},     {300'000, "05:00"},
        {299'999, "04:59"}, {600'500, "10:00"}, {7'207'000, "120:07"}, {-5, "00:00"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(web::clock_text(ms), text) << ms;
}

TEST(StateJson, KeepsABadNameReadable) {
    web::RaceSnapshot snapshot;
    // The byte ff cannot occur in UTF-8 and would make the parse throw. It has to arrive as
    // U+FFFD, whose bytes are ef bf bd.
    snapshot.racers = {{1, "a\xff", 0, "", "", 0, false}};
    const nlohmann::json document = nlohmann::json::parse(web::state_json(snapshot));
    EXPECT_EQ(document["racers"][0]["name"], "a\xef\xbf\xbd");
}

}  // namespace
