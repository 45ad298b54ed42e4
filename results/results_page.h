#pragma once

#include <QByteArray>

#include "protocol/protocol_text.h"

namespace results {

// The race's results page: one self-contained UTF-8 HTML file, in Russian,
// written as well-formed XML so that any XML reader takes it apart; its two
// charts are inline SVG. It prints on A4, in black and white too.
QByteArray results_page(const protocol::ProtocolInput& input);

}  // namespace results
