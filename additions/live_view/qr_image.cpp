/*
 * Encodes a text with libqrencode and paints the dark modules as squares on a white image.
 */
#include "additions/live_view/qr_image.h"

#include <qrencode.h>

#include <QPainter>
#include <memory>

namespace board {

QImage qr_image(const QString& text, int module_px) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest code that fits. The pointer frees the code on
    // each return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code || module_px <= 0) return {};
    constexpr int quiet = 4;  // modules of white around the code, as scanners expect
    // A code 21 modules wide at 8 pixels gives (21 + 8) * 8 = 232 pixels.
    const int side = (code->width + 2 * quiet) * module_px;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit tells dark from light; the others carry the library's own marks.
            if ((code->data[y * code->width + x] & 1) == 0) continue;
            painter.fillRect((x + quiet) * module_px, (y + quiet) * module_px, module_px, module_px,
                             Qt::black);
        }
    }
    return image;
}

}  // namespace board
