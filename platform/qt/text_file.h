#pragma once

#include <QSaveFile>
#include <QString>
#include <string_view>

#include "platform/qt/encoder_1251.h"

namespace platform {

// A text file in Windows-1251 with CR LF after every line. The lines go into
// a temporary file beside the target, which takes the target's place only
// when every line has been written and flushed: a failure leaves no partial
// file, and a file already standing at the path as it was.
// Write errors are collected and tested once; the writer goes on after a
// failed line. Lines are buffered: a failure the device shows only when the
// buffer is flushed comes out of close() rather than write_failed().
class TextFile1251 {
  public:
    // Opens the temporary file for the path; false when that fails (a folder
    // at the path, a folder that cannot be written).
    bool create(const QString& path);
    // Writes one line (UTF-8) and its CR LF. Characters without a
    // Windows-1251 form become "?". Without any Windows-1251 converter every
    // line fails.
    void write_line(std::string_view utf8);
    bool write_failed() const { return write_failed_; }
    // Puts the file in place; false when a line failed or flushing or moving
    // it failed, and then nothing is left of it. True when no file is open.
    bool close();
    // Drops what was written; the path keeps what stood there.
    void discard();
    // What went wrong first, in the system's words; empty while nothing failed.
    QString error_text() const { return error_text_; }

  private:
    void note_error(const QString& text);
    QSaveFile file_;
    Encoder1251 encoder_;
    bool write_failed_ = false;
    QString error_text_;
};

}  // namespace platform
