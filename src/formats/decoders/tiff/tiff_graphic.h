#pragma once

#include "formats/common/pixel_limits.h"
#include "formats/decoders/decoder_graphic.h"
#include "formats/registry/picture_class.h"

#include <memory>

namespace vistrel::formats {

// TIFF through libtiff, first page only: strips and tiles, every compression
// libtiff reads (CCITT fax included), palette, CMYK, 16-bit, greyscale and
// alpha. 8-bit RGB, RGBA and greyscale strips are read row by row straight
// into the picture; everything else goes through libtiff's RGBA reader. The
// picture is straight (not premultiplied) ARGB32, turned upright as the
// page's Orientation tag (274) says.
//
// A file named .fax that is not TIFF is read as a raw Group 3 fax page
// (see raw_fax.h); other names never are, so a damaged TIFF stays an error.
// Such a page is a received fax: a few lines with bad codes (one in ten at
// most) are shown as libtiff decodes them rather than refusing the page.
class TTIFFGraphic : public TDecoderGraphic {
public:
    QImage loadFromFile(const QString& path) override;
    QImage decode(const uchar* data, qint64 size) override;
    QString formatName() const override { return QStringLiteral("TIFF"); }

    // Reads bytes without a TIFF header as a raw fax page (what loadFromFile
    // does for .fax files).
    void setRawFaxAllowed(bool allowed) { m_rawFaxAllowed = allowed; }

private:
    QImage decodeRawFax(const uchar* data, qint64 size);

    bool m_rawFaxAllowed = false;
    bool m_damagedLinesAllowed = false; // a raw fax's lines with bad codes are shown as decoded
};

std::unique_ptr<TDecoderGraphic> CreateTIFFGraphic();

extern const PictureClass TTIFFGraphicClass;

} // namespace vistrel::formats
