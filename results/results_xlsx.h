#pragma once

#include <QByteArray>

#include "protocol/protocol_text.h"

namespace results {

// The race's table as a spreadsheet workbook (.xlsx): the rows of the CSV table, with the racer,
// place, lap and seconds stored as numbers (the seconds shown to the hundredth), so a spreadsheet
// in any locale sums them. Empty when the workbook could not be made.
QByteArray results_xlsx(const protocol::ProtocolInput& input);

}  // namespace results
