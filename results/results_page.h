#pragma once

#include <QByteArray>

#include "protocol/protocol_text.h"
#include "results/racer_names.h"

namespace results {

// The race's results page: one self-contained UTF-8 HTML file, in Russian,
// written as well-formed XML so that any XML reader takes it apart; its two
// charts are inline SVG. It prints on A4, in black and white too. Racers with a name are shown
// with it.
QByteArray results_page(const protocol::ProtocolInput& input, const RacerNames& names = {});

}  // namespace results
