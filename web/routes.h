#pragma once

#include <string>
#include <string_view>

namespace web {

// What a request's target asks for. Everything the view serves is listed here; any other
// target is not_found, whatever it decodes to.
enum class RouteKind {
    live_page,      // "/"
    state_json,     // "/state.json"
    live_socket,    // "/live": the pushed state, over a WebSocket
    results_index,  // "/results"
    results_file,   // "/results/<name>": one published file, by its exact name
    judge_page,     // "/judge/<token>": a judge's counting page
    judge_socket,   // "/judge/<token>/socket": that page's WebSocket
    not_found,
};

struct Route {
    RouteKind kind = RouteKind::not_found;
    std::string name;  // results_file: the decoded UTF-8 file name; judge_*: the token
};

// A judge link's secret as it stands in a link: 32 lowercase hex digits, nothing else.
bool is_judge_token(std::string_view text);

// Whether two tokens are equal, in a time that does not tell how much of them matched.
bool same_token(std::string_view a, std::string_view b);

// The route of a request target as it stands in the request line. The query is ignored;
// only a results file's name is percent-decoded, and a name that could leave the folder
// (a separator of any system, ".", "..", a control character, bad UTF-8, overlong) is no name.
Route route_for(std::string_view target);

// Whether a decoded file name is one the view may publish: a results page "<base>.html"
// (published only when the protocol "<base>.txt" lies beside it) or the day's standings sheet
// "Итоги <class> <dd-mm-yyyy>.html", ".xlsx" or ".csv", or the final's
// "Итоги <class> Final <dd-mm-yyyy>.csv".
bool is_results_page_name(std::string_view name);
bool is_standings_sheet_name(std::string_view name);

// The protocol a results page belongs to: "<base>.txt" for "<base>.html".
std::string protocol_of_page(std::string_view page_name);

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view text);

}  // namespace web
