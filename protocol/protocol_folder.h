#pragma once

#include <QString>

namespace protocol {

// The folder in the operator's documents that takes the protocols of an installed program.
inline constexpr char documents_subfolder[] = "Протоколы гонок";

// Where protocols go, and the files written beside them: the executable's folder when a file can
// be created there (a copy run from its own folder), otherwise the documents subfolder, created
// when missing. No trailing separator.
QString protocol_folder();
// The same choice between the given executable and documents folders.
QString protocol_folder(const QString& executable_folder, const QString& documents_folder);

// True when a new file can be created in folder. Asks the file system itself: permission bits
// say nothing of a read-only mount, and on Windows nothing of the folder's access rights.
bool accepts_new_files(const QString& folder);

}  // namespace protocol
