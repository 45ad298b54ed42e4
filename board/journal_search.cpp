/*
 * Reads the journals of a folder into memory and examines each for what can be restored from it.
 * One budget of bytes runs through the whole search, journals and their restored copies alike, and
 * a file that cannot be read within it is passed over. Each journal is read, offered to `skip`,
 * compared with its copies and then trimmed to the records worth keeping.
 */
#include "board/journal_search.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

std::optional<QByteArray> read_regular_file(const QString& path, qint64 limit) {
    // A device, a pipe or a socket never ends or never answers: only regular files are read.
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The one byte extra tells a file that fits from a larger one: with a limit of 10, a file of
    // 10 bytes gives 10 and is taken, a longer one gives 11 and is refused.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit) return std::nullopt;
    return bytes;
}

QByteArray journal_fingerprint(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

namespace {

journal::FoundJournal examined(const QString& path, const QByteArray& bytes) {
    return journal::examine_journal(path.toStdString(),
                                    std::string_view(bytes.constData(), bytes.size()));
}

// The copies a restore set aside: "X.journal.restored", "X.journal.restored-2", ...
QStringList restored_copies(const QDir& folder, const QString& name) {
    // Name order puts "-10" before "-2", which matters only between copies with equally many
    // applied records, where the first one stays.
    return folder.entryList({name + QStringLiteral(".restored*")}, QDir::Files, QDir::Name);
}

}  // namespace

JournalSearch find_journals(const QString& folder_path, const JournalLimits& limits,
                            const std::function<bool(const QString&, const QByteArray&)>& skip) {
    JournalSearch out;
    const QDir folder(folder_path);
    // The newest first, so the limit on the total leaves out the oldest.
    const QStringList names =
        folder.entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Readable, QDir::Time);
    qint64 budget = limits.total;
    const auto read = [&](const QString& path) -> std::optional<QByteArray> {
        if (budget <= 0) return std::nullopt;
        // The limit shrinks with the budget: with 6 MiB left, a journal of 10 MiB is passed over
        // and costs nothing, while an older one of 2 MiB is still read.
        std::optional<QByteArray> bytes =
            read_regular_file(path, std::min(limits.per_file, budget));
        if (bytes) budget -= bytes->size();
        return bytes;
    };
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        const std::optional<QByteArray> bytes = read(path);
        if (!bytes) continue;
        // Judged by the bytes at the journal's own path, before any copy is read; a skipped
        // journal has still used its share of the budget.
        if (skip && skip(path, *bytes)) continue;
        journal::FoundJournal found = examined(path, *bytes);
        for (const QString& copy : restored_copies(folder, name)) {
            const std::optional<QByteArray> copy_bytes = read(folder.filePath(copy));
            if (!copy_bytes) continue;
            journal::FoundJournal earlier = examined(path, *copy_bytes);
            // The continued journal goes on at the journal's own path all the same.
            if (earlier.replay.applied > found.replay.applied) found = std::move(earlier);
        }
        // A journal in an older format is not listed as newer; either way the journal still goes
        // into `found`.
        if (found.read.status == journal::ReadStatus::other_version &&
            found.read.version > journal::format_version) {
            out.newer << path;
        }
        if (!journal::offerable(found.replay.image)) {
            // clear() alone keeps the memory allocated, and the search may hold many journals at
            // once.
            found.read.records.clear();
            found.read.records.shrink_to_fit();
        } else {
            // Drops the records after the last one the replay applied: of 500 read with 480
            // applied, the first 480 stay.
            found.read.records.resize(static_cast<std::size_t>(found.replay.applied));
            found.read.records.shrink_to_fit();
        }
        out.found.push_back(std::move(found));
        // Pushed together with the journal, so the two lists share their indexes. The digest is of
        // the journal's own bytes even where a copy was longer, the same bytes `skip` is given.
        out.fingerprints.push_back(journal_fingerprint(*bytes));
    }
    return out;
}
