#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The folders the system installs programs under (cleaned paths, no trailing separator).
QStringList system_program_folders();

// Whether the file system tells names apart by case alone.
Qt::CaseSensitivity file_name_case();

}  // namespace platform
