#pragma once

#include <QString>
#include <QStringList>

#include "protocol/protocol_text.h"
#include "results/beside_protocol.h"
#include "results/racer_names.h"

namespace results {

// Writes the page and the table of the race beside its protocol, each through
// a save file, so that a failed write leaves an earlier file of that name as it
// was. Tells the operator once which files could not be written, and returns them.
QStringList write_results(const protocol::ProtocolInput& input, const QString& protocol_path,
                          const RacerNames& names = {});

}  // namespace results
