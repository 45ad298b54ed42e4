#include "platform/qt/text_file.h"

#include <QByteArray>

namespace platform {
namespace {

// The code page's own converter writes "?" for a character it lacks, while
// ICU writes its substitution control character without reporting an error;
// text showing that byte is redone one character at a time.
QByteArray encode_1251(QStringEncoder& encoder, QStringView text) {
    constexpr char substitute = '\x1A';
    QByteArray bytes = encoder.encode(text);
    if (!bytes.contains(substitute)) return bytes;
    bytes.clear();
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView one = text.mid(i, pair ? 2 : 1);
        const QByteArray encoded = encoder.encode(one);
        const bool lacking = encoded == QByteArrayView(&substitute, 1) && one != u"\x1A";
        bytes.append(lacking ? QByteArray("?") : encoded);
        i += one.size();
    }
    return bytes;
}

}  // namespace

bool TextFile1251::create(const QString& path) {
    if (file_.isOpen()) file_.close();
    write_failed_ = false;
    error_text_.clear();
    file_.setFileName(path);
    if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
    note_error();
    return false;
}

void TextFile1251::write_line(std::string_view utf8) {
    QByteArray bytes =
        encode_1251(encoder_, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    bytes.append("\r\n", 2);
    if (!file_.isOpen() || file_.write(bytes) != bytes.size()) {
        write_failed_ = true;
        note_error();
    }
}

bool TextFile1251::close() {
    if (!file_.isOpen()) return true;
    // QFile::close() flushes and keeps the error of a failed flush or close.
    file_.close();
    if (file_.error() == QFileDevice::NoError) return true;
    note_error();
    return false;
}

void TextFile1251::note_error() {
    if (!error_text_.isEmpty()) return;
    error_text_ = file_.isOpen() || file_.error() != QFileDevice::NoError
                      ? file_.errorString()
                      : QStringLiteral("File is not open");
}

}  // namespace platform
