#pragma once

// JPEG fixtures with an Exif block, written with TurboJPEG in the test: a
// picture of four coloured quadrants, so that a turn shows in its corners.

#include "formats/common/orientation.h"

#include <QByteArray>
#include <QImage>

#include <array>

namespace vistrel::formats::testing {

// Top-left red, top-right green, bottom-left blue, bottom-right white.
inline constexpr std::array<QRgb, 4> QuadrantColours{0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
QImage Quadrants(int width, int height);

// The colours near the four corners of a picture (top-left, top-right,
// bottom-left, bottom-right) as indexes into QuadrantColours, -1 for a colour
// far from all of them.
std::array<int, 4> CornerQuadrants(const QImage& picture);

// Where each stored quadrant shows after the orientation: the expected
// CornerQuadrants of a stored Quadrants picture turned upright.
std::array<int, 4> ExpectedCorners(Orientation orientation);

// TJSAMP_444, TJSAMP_420 and the like; quality 95.
QByteArray EncodeWithTurbo(const QImage& picture, int subsampling);

// The APP1 payload "Exif\0\0" + a TIFF block (II or MM) whose IFD0 holds a
// few tags and the orientation (none when 0) as a SHORT.
QByteArray ExifPayload(bool bigEndian, int orientation);
// The file with an APP1 segment of this payload right after its start of image
// marker (and before the JFIF APP0, as cameras write it).
QByteArray WithApp1(const QByteArray& jpeg, const QByteArray& payload);
// Any segment (marker 0xE0..0xFE) inserted after the start of image.
QByteArray WithSegment(const QByteArray& jpeg, uchar marker, const QByteArray& payload);

// The pixels as stored (DecodeJpeg, accurate settings).
QImage DecodeStored(const QByteArray& jpeg);

} // namespace vistrel::formats::testing
