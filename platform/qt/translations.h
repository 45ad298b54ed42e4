#pragma once

class QCoreApplication;

namespace platform {

// Installs Qt's own Russian texts (the file dialog, the standard buttons) into the application,
// whatever the desktop's language: the program speaks Russian only. Call once the application
// object exists and before any window is made. False where the translations are not installed;
// Qt's texts then stay English and the program runs as ever.
bool install_qt_translations(QCoreApplication& app);

}  // namespace platform
