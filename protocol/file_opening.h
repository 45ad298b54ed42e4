#pragma once

#include <QString>

namespace protocol {

// Opens a race file or the protocols' folder with the desktop's viewer. When nothing opens it,
// a message box says so and names its full path, so the official can open it by hand.
void open_or_tell(const QString& path);

// The message for a file or folder at path that did not open.
QString not_opened_message(const QString& path, bool is_folder);

}  // namespace protocol
