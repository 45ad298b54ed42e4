#pragma once

#include <QString>
#include <QStringList>

#include "engine/race_data.h"
#include "protocol/protocol_text.h"

namespace protocol {

enum class WriteResult { written, declined, create_failed, write_failed, close_failed };

// Files written beside the protocol under its base name. The overwrite
// question covers them too; the path and the snapshot are filled in only when
// the protocol itself was written in full.
struct Companions {
    QStringList suffixes;  // ".html", ...
    QString protocol_path;
    ProtocolInput input;
};

// Full path in the protocol folder (or the test folder, when set).
QString protocol_file_name(const engine::RaceData& race);
// Writes the protocol of the confirmed race, asking before it overwrites and
// reporting failures in message boxes, except a failed close, which it leaves
// to the caller (close_failed, with the error text in *close_error).
WriteResult write_protocol(engine::RaceData& race, QString* close_error = nullptr,
                           Companions* companions = nullptr);
// The Protocol button: opens the file with the desktop's viewer.
void Button6Click(const engine::RaceData& race);

// Test seam: the folder protocols go into instead of the protocol folder; empty resets.
void set_protocol_folder_for_tests(const QString& folder);

}  // namespace protocol
