#pragma once

#include "formats/common/orientation.h"
#include "formats/common/pixel_limits.h"
#include "formats/common/progress.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace vistrel::formats {

// Base of the program's own decoders. A decoder is created from the class the
// content probe returns, given a progress handler, and asked to load a file
// into a 32-bit picture (QImage::Format_ARGB32, the byte order of a 32-bit
// ARGB bitmap). Every failure is a DecodeError carrying the user's message.
class TDecoderGraphic {
public:
    virtual ~TDecoderGraphic() = default;

    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

    // Reads the whole file (mapped where possible) and decodes it; decoders
    // that want the file itself (libtiff) override this instead.
    virtual QImage loadFromFile(const QString& path);

    // Decodes a complete file held in memory.
    virtual QImage decode(const uchar* data, qint64 size) = 0;

    // The format's name in messages ("PNG", "TIFF", ...).
    virtual QString formatName() const = 0;

    // Whether every picture this decoder makes is opaque by construction (a
    // format without transparency): a viewer need not look at its pixels.
    virtual bool makesOpaquePictures() const { return false; }

    // A lower pixel limit than the program's, for fuzzing and tests; never higher.
    void setPixelLimit(qint64 pixels) { m_pixelLimit = pixels; }
    qint64 pixelLimit() const { return qMin(m_pixelLimit, MaxPicturePixels); }

    // The file's own orientation that the last decode turned the picture by
    // (JPEG Exif, TIFF tag); TopLeft for formats that have none.
    Orientation appliedOrientation() const { return m_orientation; }

protected:
    const ProgressHandler& progress() const { return m_progress; }
    void setAppliedOrientation(Orientation orientation) { m_orientation = orientation; }

private:
    ProgressHandler m_progress;
    qint64 m_pixelLimit = MaxPicturePixels;
    Orientation m_orientation = Orientation::TopLeft;
};

} // namespace vistrel::formats
