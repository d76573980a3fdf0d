#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vistrel::formats {

// A JPEG file (JFIF, YCbCr 4:2:0 as libjpeg chooses by default) of quality
// 1..100, optionally progressive. Alpha is dropped. Throws WriteError for a
// quality out of range, a null picture or a library error.
QByteArray EncodeJpeg(const QImage& image, int quality, bool progressive);
void WriteJpegFile(const QImage& image, const QString& path, int quality, bool progressive);

} // namespace vistrel::formats
