/*
 * Chooses the folder for the protocols from two answers: whether the executable belongs to an
 * install, and whether its own folder takes a new file. The protocol_folder without arguments
 * gathers the executable's folder, the documents location and this build's layout, then hands them
 * to the overload that decides. is_installed and that overload get the paths as arguments, so they
 * can be run on any layout.
 */
#include "protocol/protocol_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "platform/qt/install_location.h"
#include "platform/qt/shell.h"

namespace protocol {
namespace {

bool same_or_inside(const QString& path, const QString& folder, Qt::CaseSensitivity name_case) {
    if (folder.isEmpty()) return false;
    const QString base = QDir::cleanPath(folder);
    if (path.compare(base, name_case) == 0) return true;
    // The separator keeps "/usr" from matching "/usrlocal/bin". A root folder "/" already ends
    // with one and must not get a second.
    return path.startsWith(base.endsWith('/') ? base : base + '/', name_case);
}

}  // namespace

InstallLayout this_install_layout() {
    InstallLayout layout;
    layout.system_folders = platform::system_program_folders();
    layout.full_bin_folder = QStringLiteral(ECOBOARD_INSTALL_FULL_BINDIR);
    layout.bin_subfolder = QStringLiteral(ECOBOARD_INSTALL_BINDIR);
    layout.entry_in_prefix = QStringLiteral(ECOBOARD_INSTALL_ENTRY);
    layout.name_case = platform::file_name_case();
    return layout;
}

bool is_installed(const QString& executable_folder, const InstallLayout& layout) {
    if (executable_folder.isEmpty()) return false;
    const QString exe = QDir::cleanPath(QDir::fromNativeSeparators(executable_folder));
    for (const QString& folder : layout.system_folders) {
        if (same_or_inside(exe, folder, layout.name_case)) return true;
    }
    if (!layout.full_bin_folder.isEmpty() &&
        exe.compare(QDir::cleanPath(layout.full_bin_folder), layout.name_case) == 0) {
        return true;
    }
    if (layout.bin_subfolder.isEmpty() || layout.entry_in_prefix.isEmpty()) return false;
    // For "bin" and an executable in "/opt/eco/bin" the tail is "/bin" and the prefix "/opt/eco",
    // where the entry must then be a file.
    const QString tail = '/' + QDir::cleanPath(layout.bin_subfolder);
    if (!exe.endsWith(tail, layout.name_case)) return false;
    const QString prefix = exe.chopped(tail.size());
    // An executable in "/bin" leaves an empty prefix, which QDir would take for the current
    // directory, so the root stands in.
    return QFileInfo(QDir(prefix.isEmpty() ? QStringLiteral("/") : prefix)
                         .filePath(layout.entry_in_prefix))
        .isFile();
}

bool accepts_new_files(const QString& folder) {
    // An empty folder would turn the probe's template into a path in the root.
    if (folder.isEmpty() || !QDir(folder).exists()) return false;
    // Removed again when the probe goes out of scope.
    QTemporaryFile probe(folder + "/.ecoboard-probe-XXXXXX");
    return probe.open();
}

QString protocol_folder(const QString& executable_folder, const QString& documents_folder,
                        bool installed) {
    // The order matters: an installed program never has a probe file created in its folder.
    if (!installed && accepts_new_files(executable_folder)) return executable_folder;
    const QString folder = QDir(documents_folder).filePath(QString::fromUtf8(documents_subfolder));
    // When it cannot be made, writing the protocol fails and names this path.
    QDir().mkpath(folder);
    return folder;
}

QString protocol_folder() {
    const QString exe = platform::executable_folder();
    return protocol_folder(exe, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                           is_installed(exe, this_install_layout()));
}

}  // namespace protocol
