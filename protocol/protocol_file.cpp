#include "protocol/protocol_file.h"

#include <QDir>
#include <QFileInfo>

#include "platform/qt/shell.h"
#include "platform/qt/text_file.h"
#include "protocol/protocol_folder.h"
#include "protocol/protocol_text.h"

namespace protocol {
namespace {

QString& test_folder() {
    static QString folder;
    return folder;
}

}  // namespace

void set_protocol_folder_for_tests(const QString& folder) {
    test_folder() = folder;
}

QString protocol_file_name(const engine::RaceData& race) {
    const QString folder = test_folder().isEmpty() ? protocol_folder() : test_folder();
    return folder + "/" + QString::fromStdString(protocol_base_name(race));
}

namespace {

// The first file of the race that stands there already: the protocol, else a
// companion. A folder of that name is no file to overwrite; creating the file
// then fails and says so.
bool stands_as_file(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString existing_file(const QString& path, const Companions* companions) {
    if (stands_as_file(path)) return path;
    if (companions == nullptr) return {};
    const QString stem = path.chopped(QStringLiteral(".txt").size());
    for (const QString& suffix : companions->suffixes) {
        if (stands_as_file(stem + suffix)) return stem + suffix;
    }
    return {};
}

}  // namespace

WriteResult write_protocol(engine::RaceData& race, QString* close_error, Companions* companions) {
    const QString path = protocol_file_name(race);
    const QString shown = QDir::toNativeSeparators(path);

    const QString existing = existing_file(path, companions);
    if (!existing.isEmpty() && !platform::ask_yes_no("File " + QDir::toNativeSeparators(existing) +
                                                     " already exists. Overwrite?")) {
        return WriteResult::declined;
    }

    platform::TextFile1251 file;
    if (!file.create(path)) {
        platform::show_message("Could not write the race protocol file " + shown +
                               " . Some error has occured");
        return WriteResult::create_failed;
    }

    // Every line is attempted even after a failed one: the file keeps what could
    // be written, and the failure is reported once.
    const ProtocolInput input = protocol_snapshot(race);
    for (const std::string& line : protocol_lines(input)) file.write_line(line);
    const bool write_failed = file.write_failed();
    if (write_failed)
        platform::show_message("Невозможно записать протокол.Произошла какая-то ошибка");

    if (!file.close()) {
        if (close_error) *close_error = file.error_text();
        return WriteResult::close_failed;
    }
    if (write_failed) return WriteResult::write_failed;
    if (companions) {
        companions->protocol_path = path;
        companions->input = input;
    }
    return WriteResult::written;
}

void Button6Click(const engine::RaceData& race) {
    platform::open_with_viewer(protocol_file_name(race));
}

}  // namespace protocol
