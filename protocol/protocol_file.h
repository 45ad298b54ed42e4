#pragma once

#include <QString>
#include <QStringList>

#include "engine/race_data.h"
#include "protocol/protocol_text.h"

namespace protocol {

enum class WriteResult { written, create_failed, write_failed, close_failed };

// What became of a confirmed race's protocol.
struct WriteOutcome {
    WriteResult result = WriteResult::create_failed;
    // The file the protocol went into, or was to go into at the last attempt:
    // the race's own name, or the next free name beside it when the operator
    // kept an earlier file of that name.
    QString path;
    // The system's words for a failed close (close_failed only).
    QString close_error;
    // The snapshot the protocol was written from, for what is written beside it.
    ProtocolInput input;
    bool written() const { return result == WriteResult::written; }
};

// The folder a race's files go into: the protocol folder, or the test folder when set.
QString race_files_folder();
// Full path in the protocol folder (or the test folder, when set).
QString protocol_file_name(const engine::RaceData& race);
// "<name> (n).txt" for the smallest n from 2 for which neither that file nor
// one with any of the companion suffixes (".html", ...) exists yet.
QString next_free_name(const QString& path, const QStringList& companions = {});

// Writes the protocol of the confirmed race, asking before it overwrites it or
// a companion file of its name, and reporting every failure in a message box.
// After "No" to the overwrite the earlier files stay and the protocol goes
// under the next free name. After a failure the operator may try again with
// the same results, as often as needed.
WriteOutcome write_protocol(engine::RaceData& race, const QStringList& companions = {});
// The Protocol button: opens the file with the desktop's viewer, or says it could not.
void Button6Click(const QString& path);

// Test seam: the folder protocols go into instead of the protocol folder; empty resets.
void set_protocol_folder_for_tests(const QString& folder);

}  // namespace protocol
