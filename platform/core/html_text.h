#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text made safe inside an HTML or XML element or a quoted attribute, for every page the program
// writes or serves: & < > " ' as entities, a carriage return dropped, any other control character
// but a tab or a line feed a space (XML has no place for them). UTF-8 passes as it is.
std::string html_escape(std::string_view text);

// The same, each line feed a <br/>: a text shown on the lines it was written on.
std::string html_text(std::string_view text);

}  // namespace platform
