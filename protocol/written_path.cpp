/*
 * Resolves a path against the folder and accepts it only if the resulting file's parent is that
 * very folder.
 */
#include "protocol/written_path.h"

#include <QDir>
#include <QFileInfo>

namespace protocol {

bool stays_inside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty()) return false;
    // ".." is folded before the comparison: "../x.txt" in "/a/b" becomes "/a/x.txt", whose parent
    // is "/a".
    const QString file = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    const QFileInfo info(file);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
    return info.absolutePath() == QDir::cleanPath(QDir(folder).absolutePath());
}

}  // namespace protocol
