#pragma once

#include <QImage>
#include <QtGlobal>

namespace vistrel::formats {

// The eight Exif/TIFF orientations: the turn that takes the stored pixels to
// the picture as it is meant to be seen. 1 is "as stored".
//
// The name says where the stored row 0 and column 0 lie in the picture seen;
// for a stored W x H picture S and the upright picture D:
//
//   1 TopLeft      D(x, y) = S(x, y)                  W x H
//   2 TopRight     D(x, y) = S(W-1-x, y)              mirrored left-right
//   3 BottomRight  D(x, y) = S(W-1-x, H-1-y)          half turn
//   4 BottomLeft   D(x, y) = S(x, H-1-y)              mirrored top-bottom
//   5 LeftTop      D(x, y) = S(y, x)                  H x W, transposed
//   6 RightTop     D(x, y) = S(y, H-1-x)              quarter turn clockwise
//   7 RightBottom  D(x, y) = S(W-1-y, H-1-x)          transposed the other way
//   8 LeftBottom   D(x, y) = S(W-1-y, x)              quarter turn counter-clockwise
enum class Orientation : quint8 {
    TopLeft = 1,
    TopRight = 2,
    BottomRight = 3,
    BottomLeft = 4,
    LeftTop = 5,
    RightTop = 6,
    RightBottom = 7,
    LeftBottom = 8
};

// A tag value; anything outside 1..8 gives TopLeft.
Orientation OrientationFromTag(int value);

// `first` applied, then `then`: the single orientation doing both.
Orientation ComposeOrientation(Orientation first, Orientation then);

// The viewer's three commands as orientations: mirror left-right (2),
// mirror top-bottom (4), a quarter turn counter-clockwise (8).
inline constexpr Orientation MirrorLeftRight = Orientation::TopRight;
inline constexpr Orientation MirrorTopBottom = Orientation::BottomLeft;
inline constexpr Orientation QuarterTurnCounterClockwise = Orientation::LeftBottom;

// Whether the orientation swaps width and height (5 to 8).
inline bool SwapsAxes(Orientation orientation) {
    return quint8(orientation) >= 5;
}

// The stored pixels turned so they show upright (Format_ARGB32 in and out;
// TopLeft returns the image as it is). A failed allocation returns a null
// QImage.
QImage ApplyOrientation(const QImage& stored, Orientation orientation);

} // namespace vistrel::formats
