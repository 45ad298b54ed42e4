#include "platform/qt/encoder_1251.h"

#include <QTextCodec>

namespace platform {
namespace {

bool& core_missing() {
    static bool missing = false;
    return missing;
}
bool& compat_missing() {
    static bool missing = false;
    return missing;
}

qsizetype code_points(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return count;
}

}  // namespace

void set_missing_converters_for_tests(bool qt_core_missing, bool compat_codec_missing) {
    core_missing() = qt_core_missing;
    compat_missing() = compat_codec_missing;
}

Encoder1251::Encoder1251() {
    if (!core_missing()) {
        core_ = QStringEncoder("windows-1251");
        if (core_.isValid()) {
            converter_ = Converter1251::qt_core;
            return;
        }
    }
    if (!compat_missing()) codec_ = QTextCodec::codecForName("windows-1251");
    if (codec_ != nullptr) converter_ = Converter1251::compat_codec;
}

QByteArray Encoder1251::convert(QStringView text) {
    switch (converter_) {
        case Converter1251::qt_core:
            return core_.encode(text);
        case Converter1251::compat_codec:
            return codec_->fromUnicode(text);
        case Converter1251::none:
            break;
    }
    return {};
}

// Each character of the code page is one byte. ICU writes its substitution
// control character for a character the page lacks, without reporting an
// error, and a table codec may write a "?" for each half of a surrogate pair;
// text showing either is redone one character at a time.
QByteArray Encoder1251::encode(QStringView text) {
    constexpr char substitute = '\x1A';
    QByteArray bytes = convert(text);
    if (!valid() || (!bytes.contains(substitute) && bytes.size() == code_points(text))) {
        return bytes;
    }
    bytes.clear();
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView one = text.mid(i, pair ? 2 : 1);
        const QByteArray encoded = convert(one);
        const bool lacking =
            encoded.size() != 1 || (encoded.front() == substitute && one != u"\x1A");
        bytes.append(lacking ? QByteArray("?") : encoded);
        i += one.size();
    }
    return bytes;
}

}  // namespace platform
