#pragma once

#include <QImage>
#include <QString>

namespace board {

// The QR code of a text, black on white with its quiet zone, module_px pixels a module; a null
// image when the text cannot be encoded.
QImage qr_image(const QString& text, int module_px);

}  // namespace board
