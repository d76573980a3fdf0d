#include "formats/writers/jpeg_lossless.h"

#include "formats/common/pixel_limits.h"
#include "formats/jpeg/exif_orientation.h"

#include <turbojpeg.h>

namespace vistrel::formats {

namespace {

// TurboJPEG's operations in the order of the orientation tags: its ROT90 turns
// clockwise (tag 6), TRANSPOSE mirrors about the top-left to bottom-right
// diagonal (tag 5), TRANSVERSE about the other one (tag 7).
constexpr int Operations[8] = {TJXOP_NONE,      TJXOP_HFLIP, TJXOP_ROT180,     TJXOP_VFLIP,
                               TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};

struct Transformer {
    tjhandle handle = tjInitTransform();
    unsigned char* out = nullptr;
    ~Transformer() {
        tjFree(out);
        if (handle)
            tjDestroy(handle);
    }
    Transformer() = default;
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;
};

// The copy's tag, where it has one, says "as stored": its pixels now are.
void ResetOrientation(QByteArray& jpeg) {
    const auto* bytes = reinterpret_cast<const uchar*>(jpeg.constData());
    const std::optional<JpegOrientationField> field = FindJpegOrientationField(bytes, jpeg.size());
    if (!field || field->value == 1)
        return;
    jpeg[field->offset] = char(field->bigEndian ? 0 : 1);
    jpeg[field->offset + 1] = char(field->bigEndian ? 1 : 0);
}

} // namespace

std::optional<QByteArray> LosslessJpegCopy(const QByteArray& file, Orientation turn) {
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const auto size = static_cast<unsigned long>(file.size());
    Transformer t;
    if (!t.handle || file.isEmpty())
        return std::nullopt;
    // The header first: a size past the pixel limit is refused before
    // TurboJPEG allocates the coefficients.
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(t.handle, data, size, &width, &height, &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0 || qint64(width) * height > MaxPicturePixels)
        return std::nullopt;

    const Orientation total = ComposeOrientation(ReadJpegOrientation(data, file.size()), turn);
    tjtransform transform{};
    transform.op = Operations[quint8(total) - 1];
    transform.options = TJXOPT_PERFECT;
    unsigned long outSize = 0;
    // A warning means damaged data, which the copy would carry as grey
    // blocks: better the caller encodes the pixels the viewer shows.
    if (tjTransform(t.handle, data, size, 1, &t.out, &outSize, &transform, TJFLAG_STOPONWARNING) != 0 ||
        !t.out || outSize == 0)
        return std::nullopt;
    QByteArray copy(reinterpret_cast<const char*>(t.out), qsizetype(outSize));
    ResetOrientation(copy);
    return copy;
}

} // namespace vistrel::formats
