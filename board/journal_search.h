#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "journal/journal_restore.h"

// The journals found at start-up in the race's folder. A journal there is outside input
// (another user's, a copied stick, a damaged disk), so only regular files are read, each up to
// a limit, and all of them together up to another.
struct JournalLimits {
    // Far above any race's journal (some hundred kilobytes).
    qint64 per_file = qint64(64) << 20;
    qint64 total = qint64(256) << 20;
};

// The bytes of a regular file (a link is followed), when it holds at most `limit` bytes; never
// more than limit + 1 bytes are read, whatever the file system says its size is.
std::optional<QByteArray> read_regular_file(const QString& path, qint64 limit);

// A digest of a journal's bytes: the same journal, unchanged, has the same one.
QByteArray journal_fingerprint(const QByteArray& bytes);

struct JournalSearch {
    // Every journal read; only those that can be offered keep their records.
    std::vector<journal::FoundJournal> found;
    // For each found journal: the digest of the bytes read at its path.
    std::vector<QByteArray> fingerprints;
    // Journals of a later format version: found, but they cannot be read.
    QStringList newer;
};

// The "*.journal" files of the folder, newest first. A journal emptier than a ".restored" copy
// beside it (a restore cut short) is read from the longer copy. `skip` leaves out a journal
// (by its path and bytes) the operator declined where it could not be set aside.
JournalSearch find_journals(
    const QString& folder, const JournalLimits& limits = {},
    const std::function<bool(const QString&, const QByteArray&)>& skip = {});
