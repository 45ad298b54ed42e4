#include "protocol/protocol_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "platform/qt/shell.h"

namespace protocol {

bool accepts_new_files(const QString& folder) {
    if (folder.isEmpty() || !QDir(folder).exists()) return false;
    // Removed again when the probe goes out of scope.
    QTemporaryFile probe(folder + "/.ecoboard-probe-XXXXXX");
    return probe.open();
}

QString protocol_folder(const QString& executable_folder, const QString& documents_folder) {
    if (accepts_new_files(executable_folder)) return executable_folder;
    const QString folder = QDir(documents_folder).filePath(QString::fromUtf8(documents_subfolder));
    // When it cannot be made, writing the protocol fails and names this path.
    QDir().mkpath(folder);
    return folder;
}

QString protocol_folder() {
    return protocol_folder(platform::executable_folder(),
                           QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

}  // namespace protocol
