#pragma once

#include <QString>
#include <QStringList>

namespace protocol {

// The folder in the operator's documents that takes the protocols of an installed program.
inline constexpr char documents_subfolder[] = "Протоколы гонок";

// How an install lays the program out.
struct InstallLayout {
    QStringList system_folders;  // a program anywhere under one of them is installed
    QString full_bin_folder;     // the bin folder of the configured install prefix
    QString bin_subfolder;       // the bin folder relative to any prefix ("bin")
    QString entry_in_prefix;     // the desktop entry the install puts beside it, relative too
    Qt::CaseSensitivity name_case = Qt::CaseSensitive;
};
// The layout of this build's install on this system.
InstallLayout this_install_layout();

// Whether the executable's folder is that of an installed program: under a system folder, the
// configured install's bin folder, or the bin folder of any prefix that holds the install's entry.
// Decided from the path alone, never from whether the folder is writable (root writes anywhere).
bool is_installed(const QString& executable_folder, const InstallLayout& layout);

// Where protocols go, and the files written beside them: the documents subfolder (created when
// missing) for an installed program, and for a copy whose own folder takes no new files;
// otherwise the executable's folder. No trailing separator.
QString protocol_folder();
// The same choice between the given executable and documents folders.
QString protocol_folder(const QString& executable_folder, const QString& documents_folder,
                        bool installed);

// True when a new file can be created in folder. Asks the file system itself: permission bits
// say nothing of a read-only mount, and on Windows nothing of the folder's access rights.
bool accepts_new_files(const QString& folder);

}  // namespace protocol
