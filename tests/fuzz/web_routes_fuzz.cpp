// The live view's mapping of request targets to what it serves, on arbitrary bytes: a target
// never names a file outside the published ones, and a published name survives its own link.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/pages.h"
#include "web/routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view target(reinterpret_cast<const char*>(data), size);
    const web::Route route = web::route_for(target);
    if (route.kind == web::RouteKind::judge_page || route.kind == web::RouteKind::judge_socket) {
        // A judge's route carries its token and nothing else.
        if (!web::is_judge_token(route.name) || target.substr(0, 7) != "/judge/" ||
            target.substr(7, 32) != route.name) {
            std::abort();
        }
        return 0;
    }
    if (route.kind != web::RouteKind::results_file) {
        if (!route.name.empty()) std::abort();
        return 0;
    }
    const std::string& name = route.name;
    if (name.empty() || name.size() > 255 || name == "." || name == ".." || !web::is_utf8(name)) {
        std::abort();
    }
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) std::abort();
    }
    if (!web::is_results_page_name(name) && !web::is_standings_sheet_name(name)) std::abort();
    // The link the results list gives leads back to the same file.
    const web::Route again = web::route_for("/results/" + web::url_segment(name));
    if (again.kind != web::RouteKind::results_file || again.name != name) std::abort();
    // Markup never survives escaping.
    const std::string escaped = web::html_escape(name);
    if (escaped.find_first_of("<>\"'") != std::string::npos) std::abort();
    return 0;
}
