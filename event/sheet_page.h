#pragma once

#include <string>

#include "event/day_sheet.h"
#include "platform/core/html_text.h"

namespace event {

// A class's standings of the day as one self-contained UTF-8 HTML page, well-formed XML too: the
// class, the date, N and the rule, the final's ranking above the groups', the counted heats
// marked so that a black-and-white print shows them, the penalties with their reasons, the races
// that do not count and why. It prints on A4.
std::string class_page(const DaySheet& sheet, const ClassSheet& standings);

// Text made safe inside an element, its line feeds as line breaks.
using platform::html_text;

}  // namespace event
