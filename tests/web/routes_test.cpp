/*
 * Checks how a request target becomes a route, how text is recognised as UTF-8 and how judge
 * tokens are compared. The first two are tables of cases run through one parameterised test each,
 * so a new case is one more row. In the route table the refusals outnumber the accepted targets,
 * because the decoded name goes on to pick a file or a judge's page.
 */
#include "web/routes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the route table. The name becomes the suffix of the test's name, so it must be unique
// and hold only letters, digits and underscores. For judge routes file holds the token; for routes
// without a name it is empty.
struct RouteCase {
    const char* name;
    std::string target;
    web::RouteKind kind;
    std::string file;  // the decoded name of a results file
};

class Routes : public ::testing::TestWithParam<RouteCase> {};

// Both parts are compared, so a refused target must also leave the route's name empty, not half
// decoded.
TEST_P(Routes, MapsTarget) {
    const web::Route route = web::route_for(GetParam().target);
    EXPECT_EQ(route.kind, GetParam().kind);
    EXPECT_EQ(route.name, GetParam().file);
}

using K = web::RouteKind;
// With .html added the name has 305 bytes, more than the 255 that common file systems allow for
// one name.
const std::string long_name(300, 'a');
// A well-formed token: 32 lowercase hex digits. The judge rows cut it, lengthen it or add a tail,
// and the comparison test below changes single characters of it.
const std::string token = "0123456789abcdef0123456789abcdef";

// The query is dropped before matching, so "/?x=1" is the root. Fixed paths are compared
// undecoded: "/%73tate.json" is not found. A results name is judged by its decoded form, so
// "..%2f" fails like "../", while raw UTF-8 and spaces are accepted as they stand. A token is not
// decoded either: %30 stands for 0 and would complete 32 digits, yet the row expects not_found. A
// summary sheet needs a four-digit year, and one marked Final exists only as csv. The lambda at
// the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, Routes,
    ::testing::Values(
        RouteCase{"root", "/", K::live_page, ""},
        RouteCase{"root_query", "/?x=1", K::live_page, ""},
        RouteCase{"state", "/state.json", K::state_json, ""},
        RouteCase{"live", "/live", K::live_socket, ""},
        RouteCase{"results", "/results", K::results_index, ""},
        RouteCase{"results_slash", "/results/", K::results_index, ""},
        RouteCase{"page", "/results/a.html", K::results_file, "a.html"},
        RouteCase{"page_encoded",
                  "/results/%D0%93%D0%B8%D0%B4%D1%80%D0%BE%205%20%D0%BC%D0%B8%D0%BD.html",
                  K::results_file, "Гидро 5 мин.html"},
        RouteCase{"sheet_xlsx", "/results/%D0%98%D1%82%D0%BE%D0%B3%D0%B8%20F1-E%2025-12-2026.xlsx",
                  K::results_file, "Итоги F1-E 25-12-2026.xlsx"},
        RouteCase{"sheet_csv", "/results/Итоги F1-E 25-12-2026.csv", K::results_file,
                  "Итоги F1-E 25-12-2026.csv"},
        RouteCase{"final_csv", "/results/Итоги F1-E Final 25-12-2026.csv", K::results_file,
                  "Итоги F1-E Final 25-12-2026.csv"},
        RouteCase{"final_xlsx", "/results/Итоги F1-E Final 25-12-2026.xlsx", K::not_found, ""},
        RouteCase{"final_twice", "/results/Итоги F1 Final Final 25-12-2026.csv", K::not_found, ""},
        RouteCase{"protocol_txt", "/results/a.txt", K::not_found, ""},
        RouteCase{"sheet_bad_date", "/results/Итоги F1-E 25-12-26.csv", K::not_found, ""},
        RouteCase{"sheet_no_token", "/results/Итоги  25-12-2026.csv", K::not_found, ""},
        RouteCase{"csv_not_sheet", "/results/a.csv", K::not_found, ""},
        RouteCase{"empty", "", K::not_found, ""},
        RouteCase{"absolute_form", "http://127.0.0.1/", K::not_found, ""},
        RouteCase{"double_slash", "//etc/passwd", K::not_found, ""},
        RouteCase{"dotdot", "/../etc/passwd", K::not_found, ""},
        RouteCase{"results_dotdot", "/results/../state.json", K::not_found, ""},
        RouteCase{"encoded_dotdot", "/results/%2e%2e", K::not_found, ""},
        RouteCase{"encoded_slash", "/results/..%2f..%2fetc%2fx.html", K::not_found, ""},
        RouteCase{"encoded_upper", "/results/%2E%2E%2Fa.html", K::not_found, ""},
        RouteCase{"backslash", "/results/..\\a.html", K::not_found, ""},
        RouteCase{"encoded_backslash", "/results/..%5Ca.html", K::not_found, ""},
        RouteCase{"drive", "/results/C:a.html", K::not_found, ""},
        RouteCase{"nul", "/results/a.html%00", K::not_found, ""},
        RouteCase{"nul_inside", "/results/a%00.html", K::not_found, ""},
        RouteCase{"bad_escape", "/results/a%zz.html", K::not_found, ""},
        RouteCase{"cut_escape", "/results/a.html%2", K::not_found, ""},
        RouteCase{"non_utf8", "/results/%ff%fe.html", K::not_found, ""},
        RouteCase{"overlong_utf8", "/results/%c0%afa.html", K::not_found, ""},
        RouteCase{"surrogate", "/results/%ed%a0%80.html", K::not_found, ""},
        RouteCase{"overlong_name", "/results/" + long_name + ".html", K::not_found, ""},
        RouteCase{"trailing_dot", "/results/a.html.", K::not_found, ""},
        RouteCase{"subfolder", "/results/x/a.html", K::not_found, ""},
        RouteCase{"case", "/Results", K::not_found, ""},
        RouteCase{"state_slash", "/state.json/", K::not_found, ""},
        RouteCase{"encoded_state", "/%73tate.json", K::not_found, ""},
        RouteCase{"index_html", "/index.html", K::not_found, ""},
        RouteCase{"judge", "/judge/" + token, K::judge_page, token},
        RouteCase{"judge_query", "/judge/" + token + "?x=1", K::judge_page, token},
        RouteCase{"judge_socket", "/judge/" + token + "/socket", K::judge_socket, token},
        RouteCase{"judge_short", "/judge/" + token.substr(1), K::not_found, ""},
        RouteCase{"judge_long", "/judge/" + token + "0", K::not_found, ""},
        RouteCase{"judge_upper", "/judge/0123456789ABCDEF0123456789abcdef", K::not_found, ""},
        RouteCase{"judge_not_hex", "/judge/0123456789abcdeg0123456789abcdef", K::not_found, ""},
        RouteCase{"judge_encoded", "/judge/%30123456789abcdef0123456789abcdef", K::not_found, ""},
        RouteCase{"judge_slash", "/judge/" + token + "/", K::not_found, ""},
        RouteCase{"judge_socket_slash", "/judge/" + token + "/socket/", K::not_found, ""},
        RouteCase{"judge_other_tail", "/judge/" + token + "/state.json", K::not_found, ""},
        RouteCase{"judge_only_socket", "/judge//socket", K::not_found, ""},
        RouteCase{"judge_empty", "/judge/", K::not_found, ""},
        RouteCase{"judge_folder", "/judge", K::not_found, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the UTF-8 table. The bytes come from a literal, so a row containing a zero byte would
// be cut there and needs an explicit length.
struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, Checks) {
    EXPECT_EQ(web::is_utf8(GetParam().bytes), GetParam().valid);
}

// The refused rows cover separate rules. c0 af and e0 80 af both spell the slash, 2f, in more
// bytes than the one it needs. ed a0 80 gives U+D800, a surrogate. f4 90 80 80 gives U+110000, one
// past the last code point U+10FFFF. d0 alone lacks its second byte, and 80 has no lead byte.
INSTANTIATE_TEST_SUITE_P(Table, Utf8,
                         ::testing::Values(Utf8Case{"ascii", "abc", true},
                                           Utf8Case{"cyrillic", "Итоги", true},
                                           Utf8Case{"four_bytes", "\xf0\x9f\x9a\xa4", true},
                                           Utf8Case{"lone_continuation", "\x80", false},
                                           Utf8Case{"cut_sequence", "\xd0", false},
                                           Utf8Case{"overlong_slash", "\xc0\xaf", false},
                                           Utf8Case{"overlong_three", "\xe0\x80\xaf", false},
                                           Utf8Case{"surrogate", "\xed\xa0\x80", false},
                                           Utf8Case{"above_max", "\xf4\x90\x80\x80", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JudgeToken, ComparesWholeTokens) {
    EXPECT_TRUE(web::same_token(token, token));
    std::string other = token;
    // The first, a middle and the last of the 32 positions: a comparison that skips either end or
    // stops early would miss one of them.
    for (std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{31}}) {
        // Starts again from the true token, so that exactly one character differs in each round.
        other = token;
        // Picks b where the character is already a, otherwise a, so the replacement is certain to
        // differ from the original.
        other[at] = other[at] == 'a' ? 'b' : 'a';
        EXPECT_FALSE(web::same_token(token, other)) << at;
    }
    // The 31 characters all match the start of the token, so a comparison bounded by the shorter
    // string would wrongly accept them. The empty string is the extreme of the same case.
    EXPECT_FALSE(web::same_token(token, token.substr(0, 31)));
    EXPECT_FALSE(web::same_token(token, ""));
}

}  // namespace
