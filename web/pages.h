#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/html_text.h"

namespace web {

// The live board "/": one self-contained page (its style and script inside, no file or font
// from elsewhere) that follows the pushed state and reconnects by itself.
const std::string& live_page();

// "/judge/<token>": a judge's counting page, one big button per boat of his. The same page for
// every judge: it holds no token, its script takes the link from its own address.
const std::string& judge_page();

// "/results": the published files by name, linked; names shown as text.
std::string results_index_page(const std::vector<std::string>& names);

// The short page of an error answer, such as "404".
std::string error_page(int status, std::string_view reason);

// Text for HTML, every markup character escaped.
using platform::html_escape;
// A file name as one path segment of a link: everything but unreserved bytes percent-encoded.
std::string url_segment(std::string_view name);

}  // namespace web
