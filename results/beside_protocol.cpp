/*
 * Builds the results' file names from the protocol's path.
 */
#include "results/beside_protocol.h"

namespace results {

const QStringList& results_suffixes() {
    static const QStringList suffixes{QStringLiteral(".html"), QStringLiteral(".csv"),
                                      QStringLiteral(".xlsx")};
    return suffixes;
}

QString beside_protocol(const QString& protocol_path, const QString& suffix) {
    const QString txt = QStringLiteral(".txt");
    // Without a ".txt" ending nothing is cut: "race" and ".csv" give "race.csv".
    const QString stem =
        protocol_path.endsWith(txt) ? protocol_path.chopped(txt.size()) : protocol_path;
    return stem + suffix;
}

}  // namespace results
