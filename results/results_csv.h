#pragma once

#include <string>

#include "protocol/protocol_text.h"

namespace results {

// One field, quoted when it holds a comma, a quote or a line break, quotes doubled; one that
// starts as a formula would ('=', '+', '-', '@', a tab or CR) is quoted after an apostrophe.
std::string csv_field(const std::string& text);
// The race as a spreadsheet table: UTF-8 with a byte-order mark (so that a
// spreadsheet takes it for UTF-8 without asking), a header row, CR LF after
// every row, one row per racer and lap in racer-number order. A racer without
// laps still gets one row, with its place and empty lap fields.
std::string results_csv(const protocol::ProtocolInput& input);

}  // namespace results
