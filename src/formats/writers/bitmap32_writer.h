#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vistrel::formats {

// An uncompressed 32-bit Windows bitmap: BITMAPFILEHEADER, BITMAPINFOHEADER
// (32 bpp, BI_RGB), bottom-up rows of B, G, R, A. Alpha is written as it is;
// most readers (Qt's among them) ignore the fourth byte of a BI_RGB file.
// Throws WriteError for a null picture or one too large for the format.
QByteArray EncodeBitmap32(const QImage& image);

// Writes through a QSaveFile: the target is replaced only when all went well.
void WriteBitmap32File(const QImage& image, const QString& path);

// Commits bytes to a file through a QSaveFile; throws WriteError.
void SaveBytesAtomically(const QByteArray& bytes, const QString& path);

} // namespace vistrel::formats
