#pragma once

#include <QByteArray>
#include <QImage>

namespace tarnwick::ui {

// Decodes a baseline or progressive JPEG with libjpeg into an RGB image; a
// null image when the bytes are not a JPEG it can read.
QImage decodeJpeg(const QByteArray& bytes);

}  // namespace tarnwick::ui
