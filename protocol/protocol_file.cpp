/*
 * Puts a race's protocol on disk, with the operator deciding about overwrites and retries.
 * write_protocol takes one snapshot and one name, then repeats write_once until the file is
 * written or the operator gives up. Each attempt looks for earlier files, settles the path, writes
 * through TextFile1251 and returns a WriteOutcome telling how far it got. The static test folder,
 * when set, redirects both the file name and the folder check.
 */
#include "protocol/protocol_file.h"

#include <QDir>
#include <QFileInfo>

#include "platform/qt/shell.h"
#include "platform/qt/text_file.h"
#include "protocol/file_opening.h"
#include "protocol/protocol_folder.h"
#include "protocol/protocol_text.h"
#include "protocol/written_path.h"

namespace protocol {
namespace {

QString& test_folder() {
    static QString folder;
    return folder;
}

// Wider than stands_as_file: a folder or a symbolic link whose target is gone also makes a name
// unusable for a new file.
bool taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A folder of that name is no file to overwrite; creating the file then fails and says so.
bool stands_as_file(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Companions share the stem: "a.txt" gives "a", so the suffix ".html" leads to "a.html".
QString stem_of(const QString& path) {
    return path.endsWith(".txt") ? path.chopped(4) : path;
}

// The first file of the race that stands there already: the protocol, else a companion.
QString existing_file(const QString& path, const QStringList& companions) {
    if (stands_as_file(path)) return path;
    for (const QString& suffix : companions) {
        if (stands_as_file(stem_of(path) + suffix)) return stem_of(path) + suffix;
    }
    return {};
}

// One attempt at the file: the question before an overwrite, the writing and
// the message of a failure.
WriteOutcome write_once(const ProtocolInput& input, const QString& name,
                        const QStringList& companions) {
    WriteOutcome outcome;
    outcome.path = name;
    // A companion left without its protocol is enough to raise the question. With nothing there,
    // no question is asked and the race's own name is used.
    const QString existing = existing_file(name, companions);
    const bool kept_earlier =
        !existing.isEmpty() && !platform::ask_yes_no("File " + QDir::toNativeSeparators(existing) +
                                                     " already exists. Overwrite?");
    if (kept_earlier) outcome.path = next_free_name(name, companions);
    const QString shown = QDir::toNativeSeparators(outcome.path);

    platform::TextFile1251 file;
    // The folder check comes first, so a path outside the race folder is never created. Either
    // refusal leaves the result at its initial create_failed.
    if (!stays_inside(race_files_folder(), outcome.path) || !file.create(outcome.path)) {
        platform::show_message("Could not write the race protocol file " + shown +
                               " . Some error has occured");
        return outcome;
    }
    // Every line is attempted even after a failed one; the failure is reported once.
    for (const std::string& line : protocol_lines(input)) file.write_line(line);
    // Tested before close(), which would also return false after a failed line, but the outcome
    // would then read close_failed.
    if (file.write_failed()) {
        file.discard();
        platform::show_message("Невозможно записать протокол.Произошла какая-то ошибка");
        outcome.result = WriteResult::write_failed;
        return outcome;
    }
    if (!file.close()) {
        outcome.result = WriteResult::close_failed;
        outcome.close_error = file.error_text();
        platform::show_message(outcome.close_error);
        return outcome;
    }
    outcome.result = WriteResult::written;
    if (kept_earlier) {
        platform::show_message("Файл " + QDir::toNativeSeparators(existing) +
                               " оставлен без изменений. Протокол этой гонки записан в файл " +
                               shown);
    }
    return outcome;
}

}  // namespace

void set_protocol_folder_for_tests(const QString& folder) {
    test_folder() = folder;
}

QString race_files_folder() {
    return test_folder().isEmpty() ? protocol_folder() : test_folder();
}

QString protocol_file_name(const engine::RaceData& race) {
    return race_files_folder() + "/" + QString::fromStdString(protocol_base_name(race));
}

// With "a.txt" and ".html", an existing "a (2).html" alone rules out 2, so the result is "a
// (3).txt" if both names with 3 are free.
QString next_free_name(const QString& path, const QStringList& companions) {
    for (int n = 2;; ++n) {
        const QString stem = stem_of(path) + " (" + QString::number(n) + ")";
        bool free = !taken(stem + ".txt");
        for (const QString& suffix : companions) free = free && !taken(stem + suffix);
        if (free) return stem + ".txt";
    }
}

WriteOutcome write_protocol(engine::RaceData& race, const QStringList& companions) {
    // The results are final: every attempt writes the same ones.
    const ProtocolInput input = protocol_snapshot(race);
    const QString name = protocol_file_name(race);
    // Each retry starts again from the race's own name, so the overwrite question can come up
    // again.
    for (;;) {
        WriteOutcome outcome = write_once(input, name, companions);
        if (outcome.written() ||
            !platform::ask_yes_no("Протокол не записан. Попробовать записать его ещё раз?")) {
            outcome.input = input;
            return outcome;
        }
    }
}

void Button6Click(const QString& path) {
    if (!path.isEmpty()) open_or_tell(path);
}

}  // namespace protocol
