#pragma once

#include <QString>
#include <QStringList>

namespace results {

// ".html", ".csv", ".xlsx": the files written beside the protocol under its base name.
const QStringList& results_suffixes();
// The protocol's path with its ".txt" replaced by the suffix.
QString beside_protocol(const QString& protocol_path, const QString& suffix);

}  // namespace results
