/*
 * Renders a race's page, CSV table and workbook and puts them beside the protocol, one after
 * another. Each goes through the same save step, and a failure of one does not stop the others.
 * The paths that failed are collected, reported in a single message and returned, so an empty list
 * means all three were written.
 */
#include "results/results_files.h"

#include <QByteArray>
#include <QDir>
#include <QSaveFile>

#include "platform/qt/shell.h"
#include "protocol/protocol_file.h"
#include "protocol/written_path.h"
#include "results/results_csv.h"
#include "results/results_page.h"
#include "results/results_xlsx.h"

namespace results {
namespace {

bool save(const QString& path, const QByteArray& bytes) {
    // A path outside the race files' folder is refused before anything is opened, and then counts
    // as a failed write.
    if (!protocol::stays_inside(protocol::race_files_folder(), path)) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Without a commit the save file goes away and the earlier file stays.
    if (file.write(bytes) != bytes.size()) return false;
    return file.commit();
}

QString failure_text(const QStringList& failed) {
    QStringList shown;
    for (const QString& path : failed) shown << QDir::toNativeSeparators(path);
    if (shown.size() == 1) return "Не удалось записать файл результатов " + shown.front();
    return "Не удалось записать файлы результатов:\n" + shown.join('\n');
}

}  // namespace

QStringList write_results(const protocol::ProtocolInput& input, const QString& protocol_path,
                          const RacerNames& names) {
    // Suffixes are taken by position (page, table, workbook), so their order must match the
    // contents saved here.
    const QString page = beside_protocol(protocol_path, results_suffixes()[0]);
    const QString table = beside_protocol(protocol_path, results_suffixes()[1]);
    QStringList failed;
    if (!save(page, results_page(input, names))) failed << page;
    const std::string csv = results_csv(input, names);
    if (!save(table, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())))) failed << table;
    const QString workbook = beside_protocol(protocol_path, results_suffixes()[2]);
    const QByteArray xlsx = results_xlsx(input);
    // No bytes means the workbook could not be built; skipping the save leaves an earlier workbook
    // in place.
    if (xlsx.isEmpty() || !save(workbook, xlsx)) failed << workbook;
    if (!failed.isEmpty()) platform::show_message(failure_text(failed));
    return failed;
}

}  // namespace results
