#pragma once

#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <string_view>

namespace platform {

// A text file in Windows-1251 with CR LF after every line. Write errors are
// collected and tested once; the writer goes on after a failed line.
// Lines are buffered: a failure the device shows only when the buffer is
// flushed may come out of close() rather than write_failed().
class TextFile1251 {
  public:
    // Creates the file or empties an existing one; false when that fails.
    bool create(const QString& path);
    // Writes one line (UTF-8) and its CR LF. Characters without a
    // Windows-1251 form become "?".
    void write_line(std::string_view utf8);
    bool write_failed() const { return write_failed_; }
    // Flushes and closes; false when that fails (data may be lost). True when
    // no file is open.
    bool close();
    // What went wrong first, in the system's words; empty while nothing failed.
    QString error_text() const { return error_text_; }

  private:
    void note_error();
    QFile file_;
    QStringEncoder encoder_{"windows-1251"};
    bool write_failed_ = false;
    QString error_text_;
};

}  // namespace platform
