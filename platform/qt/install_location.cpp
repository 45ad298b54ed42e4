/*
 * Two facts about the host system, its program folders and its file name case, chosen at compile
 * time.
 */
#include "platform/qt/install_location.h"

#include <QDir>

namespace platform {

QStringList system_program_folders() {
#ifdef _WIN32
    QStringList folders;
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString folder = qEnvironmentVariable(name);
        if (!folder.isEmpty()) folders << QDir::cleanPath(QDir::fromNativeSeparators(folder));
    }
    return folders;
#else
    return {QStringLiteral("/usr"), QStringLiteral("/usr/local"), QStringLiteral("/opt")};
#endif
}

Qt::CaseSensitivity file_name_case() {
#ifdef _WIN32
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

}  // namespace platform
