#pragma once

#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <string_view>

namespace platform {

// A text file in Windows-1251 with CR LF after every line. Write errors are
// collected and tested once; the writer goes on after a failed line.
class TextFile1251 {
public:
    // Creates the file or empties an existing one; false when that fails.
    bool create(const QString& path);
    // Writes one line (UTF-8) and its CR LF.
    void write_line(std::string_view utf8);
    bool write_failed() const { return write_failed_; }
    // Flushes and closes; false when that fails (data may be lost).
    bool close();
    QString error_text() const;

private:
    QFile file_;
    QStringEncoder encoder_{"windows-1251"};
    bool write_failed_ = false;
};

}  // namespace platform
