#pragma once

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>

class QTextCodec;

namespace platform {

// Where the Windows-1251 bytes come from. Qt Core has the code page only when
// it is built with ICU (Qt is often built without it on Windows); Qt 5
// Compat's codec carries the code page itself.
enum class Converter1251 { qt_core, compat_codec, none };

// Turns text into Windows-1251; a character the code page lacks becomes "?".
class Encoder1251 {
  public:
    Encoder1251();
    Converter1251 converter() const { return converter_; }
    bool valid() const { return converter_ != Converter1251::none; }
    // Empty for any text when no converter is valid.
    QByteArray encode(QStringView text);

  private:
    QByteArray convert(QStringView text);
    Converter1251 converter_ = Converter1251::none;
    QStringEncoder core_;
    QTextCodec* codec_ = nullptr;
};

// Test seam: converters an encoder made from now on treats as missing.
void set_missing_converters_for_tests(bool qt_core_missing, bool compat_codec_missing);

}  // namespace platform
