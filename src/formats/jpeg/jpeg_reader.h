#pragma once

#include "formats/common/progress.h"
#include "formats/decoders/decoder_graphic.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace vistrel::formats {

// The fast decode settings: the integer fast DCT, no fancy upsampling, no
// block smoothing (and never progressive display). Off by default; the
// program turns them on when its window first shows. Process-wide.
class JpegFastSettings {
public:
    static void setEnabled(bool enabled);
    static bool enabled();
};

enum class JpegSpeed { FollowSwitch, Fast, Accurate };

// Decodes a complete JPEG file held in memory straight into a Format_ARGB32
// picture, as stored (JpegReader applies the Exif orientation); a large
// single-scan picture in two bands on two cores. Greyscale, YCbCr, RGB, CMYK
// and YCCK (Adobe inverted) are read. Throws DecodeError:
// Truncated when the data ends before the picture does, BadHeader /
// Unsupported for headers it cannot read, TooLarge above the pixel limit,
// BadData for damaged compressed data.
QImage DecodeJpeg(const uchar* data, qint64 size, const ProgressHandler& progress = {},
                  JpegSpeed speed = JpegSpeed::FollowSwitch);

// The same picture at 1/reduction of its size (1, 2, 4 or 8; sides rounded
// up), made by libjpeg's DCT scaling: every coefficient is still read, but
// the inverse DCT and the colour conversion work on the smaller picture. The
// pixel limit applies to the full size. Throws as DecodeJpeg.
QImage DecodeJpegReduced(const uchar* data, qint64 size, int reduction,
                         JpegSpeed speed = JpegSpeed::FollowSwitch);

// A first look at the picture at 1/reduction of its size: as
// DecodeJpegReduced, except that a progressive picture is drawn from its
// first scans only, as soon as they hold every coefficient that size shows
// (a fraction of the file; the later scans only refine). For a preview
// while the whole picture decodes; its pixels are not the final ones. A
// file cut short gives what its data holds. Throws as DecodeJpegReduced.
QImage DecodeJpegFirstLook(const uchar* data, qint64 size, int reduction);

// What the header tells of a picture. `stored` is its size as stored
// (before any Exif turn). `twoBands`: DecodeJpeg decodes it in two bands on
// two cores (a single-scan picture of a million pixels or more, on a machine
// with two processors or more), in about 0.8 of one thread's time, less than
// a reduced decode alone, which still reads every coefficient.
struct JpegLayout {
    QSize stored;
    bool twoBands = false;
};

// From the header alone, which `data` may hold without the rest of the
// file; nothing when the header cannot be read or is not all there.
std::optional<JpegLayout> ReadJpegLayout(const uchar* data, qint64 size);

// The largest reduction (8, 4, 2, else 1) whose picture still covers a
// width x height picture shown at this scale, so that showing it reduced
// never magnifies it.
int JpegReductionFor(int width, int height, double scale);

// Reads a JPEG file (mapped where possible) with JpegReader: upright.
QImage LoadJpegFile(const QString& path, const ProgressHandler& progress = {},
                    Orientation* applied = nullptr);

// The class library's JPEG picture over DecodeJpeg, so it loads like a
// decoder; the picture comes out turned as its Exif orientation says.
class JpegReader final : public TDecoderGraphic {
public:
    QImage decode(const uchar* data, qint64 size) override;
    QString formatName() const override { return QStringLiteral("JPEG"); }
    bool makesOpaquePictures() const override { return true; }
};

} // namespace vistrel::formats
