#include "formats/decoders/psd/psd_header.h"

#include "formats/common/byte_reader.h"

#include <cstring>

namespace vistrel::formats {

namespace {

[[noreturn]] void Refuse(DecodeCause cause, const QString& format) {
    throw DecodeError(cause, InvalidFormatMessage(format));
}

PsdHeader ReadHeader(ByteReader& in, const QString& format) {
    const uint8_t* signature = in.take(4);
    if (std::memcmp(signature, "8BPS", 4) != 0)
        Refuse(DecodeCause::BadHeader, format);
    PsdHeader h;
    h.Version = in.u16be();
    in.skip(6);
    h.Channels = in.u16be();
    h.Rows = in.u32be();
    h.Columns = in.u32be();
    h.Depth = in.u16be();
    h.ColorMode = in.u16be();

    const uint32_t maxSide = h.Version == 2 ? 300000 : 30000;
    if (h.Version != 1 && h.Version != 2)
        Refuse(DecodeCause::BadHeader, format);
    if (h.Channels < 1 || h.Channels > 56 || h.Rows < 1 || h.Columns < 1 || h.Rows > maxSide ||
        h.Columns > maxSide)
        Refuse(DecodeCause::BadHeader, format);
    if (h.Depth != 1 && h.Depth != 8 && h.Depth != 16 && h.Depth != 32)
        Refuse(DecodeCause::BadHeader, format);
    return h;
}

// Channels the colour mode needs; throws for an unknown mode or a depth the
// mode cannot have.
int ColorChannels(const PsdHeader& h, const QString& format) {
    switch (h.ColorMode) {
    case PsdBitmap:
        if (h.Depth != 1)
            Refuse(DecodeCause::BadHeader, format);
        return 1;
    case PsdIndexed:
        if (h.Depth != 8)
            Refuse(DecodeCause::BadHeader, format);
        return 1;
    case PsdGrayscale:
    case PsdDuotone:
    case PsdMultichannel:
        break;
    case PsdRGB:
    case PsdLab:
        if (h.Depth == 1)
            Refuse(DecodeCause::BadHeader, format);
        return 3;
    case PsdCMYK:
        if (h.Depth == 1)
            Refuse(DecodeCause::BadHeader, format);
        return 4;
    default:
        Refuse(DecodeCause::BadHeader, format);
    }
    if (h.Depth == 1)
        Refuse(DecodeCause::BadHeader, format);
    // A multichannel document shows its first three channels as inks when it
    // has them, otherwise its first channel as grey.
    if (h.ColorMode == PsdMultichannel && h.Channels >= 3)
        return 3;
    return 1;
}

// The palette: 256 reds, 256 greens, 256 blues.
void ReadPalette(ByteReader& in, qint64 length, PsdDocument& doc, const QString& format) {
    if (length < 768)
        Refuse(DecodeCause::BadHeader, format);
    const uint8_t* map = in.take(768);
    for (int i = 0; i < 256; ++i)
        doc.palette[std::size_t(i)] = 0xff000000u | (uint32_t(map[i]) << 16) | (uint32_t(map[256 + i]) << 8) |
                                      map[512 + i];
}

// Image resource blocks: "8BIM", id, padded Pascal name, size, padded data.
// Only the indexed transparency matters here; a malformed block ends the
// search without failing, since the merged image does not depend on it.
void ReadResources(const uint8_t* data, qint64 length, PsdDocument& doc) {
    qint64 i = 0;
    auto be16 = [data](qint64 at) { return int(data[at] << 8 | data[at + 1]); };
    while (length - i >= 12) {
        if (std::memcmp(data + i, "8BIM", 4) != 0)
            return;
        const int id = be16(i + 4);
        const qint64 nameLength = data[i + 6];
        qint64 at = i + 6 + ((nameLength + 2) & ~qint64(1));
        if (length - at < 4)
            return;
        const qint64 dataSize = qint64(uint32_t(be16(at)) << 16 | uint32_t(be16(at + 2)));
        at += 4;
        if (dataSize > length - at)
            return;
        if (id == 1047 && dataSize >= 2 && doc.header.ColorMode == PsdIndexed) {
            const int index = be16(at);
            doc.transparentIndex = index < 256 ? index : -1;
        }
        i = at + ((dataSize + 1) & ~qint64(1));
    }
}

// The layer count of the layer info (or of an Lr16/Lr32/Layr block, where
// 16 and 32-bit documents keep their layers); a negative count says the
// first extra channel is the merged image's transparency.
bool HasMergedAlpha(const uint8_t* data, qint64 length, bool large) {
    const int lengthSize = large ? 8 : 4;
    auto readLength = [&](qint64 at, qint64& value) {
        if (length - at < lengthSize)
            return false;
        value = 0;
        for (int k = 0; k < lengthSize; ++k)
            value = (value << 8) | data[at + k];
        return value >= 0;
    };
    auto count = [&](qint64 at) { return int16_t(uint16_t(data[at] << 8 | data[at + 1])); };
    qint64 layerInfo = 0;
    if (!readLength(0, layerInfo))
        return false;
    if (layerInfo >= 2 && length - lengthSize >= 2)
        return count(lengthSize) < 0;
    // No layer info: look through the tagged blocks after the global mask.
    if (layerInfo > length - lengthSize)
        return false; // a length past the section would overflow the offset
    qint64 at = lengthSize + layerInfo;
    qint64 maskLength = 0;
    if (length - at < 4)
        return false;
    maskLength = qint64(uint32_t(data[at] << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]));
    if (maskLength > length - at - 4)
        return false;
    at += 4 + maskLength;
    while (length - at >= 12) {
        if (std::memcmp(data + at, "8BIM", 4) != 0 && std::memcmp(data + at, "8B64", 4) != 0)
            return false;
        const uint8_t* key = data + at + 4;
        const bool layers = std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0 ||
                            std::memcmp(key, "Layr", 4) == 0;
        // In PSB files these blocks carry 8-byte lengths.
        const int blockLengthSize = large && layers ? 8 : 4;
        at += 8;
        if (length - at < blockLengthSize)
            return false;
        qint64 blockLength = 0;
        for (int k = 0; k < blockLengthSize; ++k)
            blockLength = (blockLength << 8) | data[at + k];
        at += blockLengthSize;
        if (blockLength < 0 || blockLength > length - at)
            return false;
        if (layers)
            return blockLength >= 2 && count(at) < 0;
        at += (blockLength + 3) & ~qint64(3);
    }
    return false;
}

qint64 SectionLength(ByteReader& in, bool large) {
    if (!large)
        return in.u32be();
    const uint32_t high = in.u32be();
    const uint32_t low = in.u32be();
    if (high > 0x7fffffffu)
        in.fail();
    return qint64(high) << 32 | low;
}

} // namespace

PsdDocument ReadPsdDocument(const uint8_t* data, qint64 size, const QString& format) {
    ByteReader in(data, size, format);
    PsdDocument doc;
    doc.header = ReadHeader(in, format);
    doc.colorChannels = ColorChannels(doc.header, format);
    if (doc.header.Channels < doc.colorChannels)
        Refuse(DecodeCause::BadHeader, format);

    const qint64 colorData = in.u32be();
    const qint64 colorStart = in.position();
    if (doc.header.ColorMode == PsdIndexed)
        ReadPalette(in, colorData, doc, format);
    in.seek(colorStart);
    in.skip(colorData);

    const qint64 resources = in.u32be();
    ReadResources(in.take(resources), resources, doc);

    const qint64 layers = SectionLength(in, doc.header.isLarge());
    const uint8_t* layerSection = in.take(layers);
    doc.mergedAlpha =
        doc.header.Channels > doc.colorChannels && HasMergedAlpha(layerSection, layers, doc.header.isLarge());

    doc.Compression = in.u16be();
    if (doc.Compression == PsdZip || doc.Compression == PsdZipPrediction)
        Refuse(DecodeCause::Unsupported, format);
    if (doc.Compression != PsdRaw && doc.Compression != PsdRLE)
        Refuse(DecodeCause::BadHeader, format);
    doc.imageData = in.position();
    return doc;
}

} // namespace vistrel::formats
