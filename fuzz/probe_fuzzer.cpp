// Any bytes to the registry's content probe, from a position the first byte
// picks: the probe must put the position back; the class it names must read
// the bytes or refuse them with a DecodeError (every decoder that can be
// created, at the fuzzing pixel limit). The JPEG Exif orientation parser
// (JPEG is read by extension, never probed) gets the same bytes.

#include "fuzz_limits.h"

#include "formats/common/decode_error.h"
#include "formats/decoders/decoder_graphic.h"
#include "formats/jpeg/exif_orientation.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/picture_classes.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrel::formats;
    static TFormatList& registry = []() -> TFormatList& {
        InitializeFormatRegistry();
        return FormatRegistry();
    }();
    if (size == 0)
        return 0;
    // The Exif parser must never place the tag outside the bytes.
    const std::optional<JpegOrientationField> exif = FindJpegOrientationField(data, qint64(size));
    if (exif && (exif->offset < 0 || exif->offset + 2 > qint64(size)))
        __builtin_trap();
    const qint64 start = data[0] % 4; // a few bytes in: the probe reads from where the stream stands
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly) || !buffer.seek(qMin(start, qint64(bytes.size()))))
        return 0;
    const qint64 before = buffer.pos();
    const PictureClass* found = registry.ProbeContent(buffer);
    if (buffer.pos() != before)
        __builtin_trap(); // a probe moved the stream
    if (!found)
        return 0;
    if (!found->isDecoder())
        __builtin_trap(); // only decoders take part
    if (!found->create)
        return 0; // a decoder whose reader is still to come
    const std::unique_ptr<TDecoderGraphic> decoder = found->create();
    decoder->setPixelLimit(fuzzing::FuzzPixelLimit);
    try {
        const QImage image = decoder->decode(reinterpret_cast<const uchar*>(bytes.constData()) + before,
                                             bytes.size() - before);
        if (image.isNull())
            __builtin_trap();
    } catch (const DecodeError&) {
    }
    return 0;
}
