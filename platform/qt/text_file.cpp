#include "platform/qt/text_file.h"

#include <QByteArray>

namespace platform {

bool TextFile1251::create(const QString& path) {
    discard();
    write_failed_ = false;
    error_text_.clear();
    file_.setFileName(path);
    if (file_.open(QIODevice::WriteOnly)) return true;
    note_error(file_.errorString());
    return false;
}

void TextFile1251::write_line(std::string_view utf8) {
    if (!encoder_.valid()) {
        write_failed_ = true;
        note_error(QStringLiteral("No Windows-1251 converter"));
        return;
    }
    QByteArray bytes = encoder_.encode(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    bytes.append("\r\n", 2);
    if (!file_.isOpen() || file_.write(bytes) != bytes.size()) {
        write_failed_ = true;
        note_error(file_.isOpen() ? file_.errorString() : QStringLiteral("File is not open"));
    }
}

bool TextFile1251::close() {
    if (!file_.isOpen()) return true;
    if (write_failed_) {
        discard();
        return false;
    }
    // The commit of this Qt drops the error of flushing its buffer and would
    // put a cut file in place: the buffer is flushed first.
    if (!file_.flush()) {
        note_error(file_.errorString());
        discard();
        return false;
    }
    // Closes and renames; on a failure the temporary file is removed.
    if (file_.commit()) return true;
    note_error(file_.errorString());
    return false;
}

void TextFile1251::discard() {
    if (!file_.isOpen()) return;
    file_.cancelWriting();
    file_.commit();
}

void TextFile1251::note_error(const QString& text) {
    if (error_text_.isEmpty()) error_text_ = text;
}

}  // namespace platform
