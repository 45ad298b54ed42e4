#pragma once

#include <QString>

namespace protocol {

// Whether a file the program is about to write at `path` lands directly in `folder`: a name
// built from outside text (a journal read back, say) may hold "..", separators or an absolute
// path, and then the file is not written at all. Checked where the files are written,
// whatever chose the folder.
bool stays_inside(const QString& folder, const QString& path);

}  // namespace protocol
