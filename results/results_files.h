#pragma once

#include <QString>
#include <QStringList>

#include "engine/race_data.h"
#include "protocol/protocol_file.h"
#include "protocol/protocol_text.h"
#include "results/racer_names.h"

namespace results {

// ".html", ".csv", ".xlsx": the files written beside the protocol under its base name.
const QStringList& results_suffixes();
// The protocol's path with its ".txt" replaced by the suffix.
QString beside_protocol(const QString& protocol_path, const QString& suffix);

// Writes the page and the table of the race beside its protocol, each through
// a save file, so that a failed write leaves an earlier file of that name as it
// was. Tells the operator once which files could not be written, and returns them.
QStringList write_results(const protocol::ProtocolInput& input, const QString& protocol_path,
                          const RacerNames& names = {});

// The confirmation's files: the protocol first, then, only when it was written
// in full, the page and the table from the same snapshot. The overwrite
// question covers all three, and after its "No" all three go under the next
// free name. The protocol's outcome is returned unchanged, whatever became of
// the results. The page and the table name the racers the names source knows.
protocol::WriteOutcome write_race_files(engine::RaceData& race);

}  // namespace results
