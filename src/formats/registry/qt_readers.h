#pragma once

#include <QImage>
#include <QString>

namespace vistrel::formats {

// The class library's bitmap and icon readers, here Qt's own BMP and ICO
// handlers, with our pixel limit and messages. Results in Format_ARGB32.

// A Windows bitmap: "BM" files of every header version Qt knows, RLE4/RLE8
// included, and packed DIBs that start at the info header (clipboard dumps).
QImage ReadBitmapFile(const QString& path);
QImage ReadBitmapData(const QByteArray& data);

// A Windows icon: the first image of the icon directory.
QImage ReadIconFile(const QString& path);

// The picture in Format_ARGB32, converting in place where it can.
QImage ToArgb32(QImage image);

// Throws DecodeError(Io) unless the file opens for reading as a regular file
// (OpenPictureFile).
void RequireReadableFile(const QString& path);

} // namespace vistrel::formats
