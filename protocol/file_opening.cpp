#include "protocol/file_opening.h"

#include <QDir>
#include <QFileInfo>

#include "platform/qt/shell.h"

namespace protocol {

QString not_opened_message(const QString& path, bool is_folder) {
    const QString shown = QDir::toNativeSeparators(path);
    return is_folder
               ? QStringLiteral("Не удалось открыть папку %1. Откройте её вручную.").arg(shown)
               : QStringLiteral("Не удалось открыть файл %1. Откройте его вручную.").arg(shown);
}

void open_or_tell(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    const bool is_folder = QFileInfo(full).isDir();
    // By value: the opener may report long after the menu or button that asked is gone.
    platform::open_with_viewer(
        full, [full, is_folder] { platform::show_message(not_opened_message(full, is_folder)); });
}

}  // namespace protocol
