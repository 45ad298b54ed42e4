#include "results/results_files.h"

#include <QByteArray>
#include <QDir>
#include <QSaveFile>

#include "platform/qt/shell.h"
#include "protocol/written_path.h"
#include "results/results_csv.h"
#include "results/results_page.h"
#include "results/results_xlsx.h"

namespace results {
namespace {

bool save(const QString& path, const QByteArray& bytes) {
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

const QStringList& results_suffixes() {
    static const QStringList suffixes{QStringLiteral(".html"), QStringLiteral(".csv"),
                                      QStringLiteral(".xlsx")};
    return suffixes;
}

QString beside_protocol(const QString& protocol_path, const QString& suffix) {
    const QString txt = QStringLiteral(".txt");
    const QString stem =
        protocol_path.endsWith(txt) ? protocol_path.chopped(txt.size()) : protocol_path;
    return stem + suffix;
}

QStringList write_results(const protocol::ProtocolInput& input, const QString& protocol_path,
                          const RacerNames& names) {
    const QString page = beside_protocol(protocol_path, results_suffixes()[0]);
    const QString table = beside_protocol(protocol_path, results_suffixes()[1]);
    QStringList failed;
    if (!save(page, results_page(input, names))) failed << page;
    const std::string csv = results_csv(input, names);
    if (!save(table, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())))) failed << table;
    const QString workbook = beside_protocol(protocol_path, results_suffixes()[2]);
    const QByteArray xlsx = results_xlsx(input);
    if (xlsx.isEmpty() || !save(workbook, xlsx)) failed << workbook;
    if (!failed.isEmpty()) platform::show_message(failure_text(failed));
    return failed;
}

protocol::WriteOutcome write_race_files(engine::RaceData& race) {
    protocol::WriteOutcome outcome = protocol::write_protocol(race, results_suffixes());
    if (outcome.written()) write_results(outcome.input, outcome.path, racer_names(race.settings));
    return outcome;
}

}  // namespace results
