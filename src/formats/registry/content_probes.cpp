/*
 * Recognises picture files by their leading bytes. Apart from the CUT test, each Accepts function
 * asks LookAhead for a fixed-length header, takes an empty array as a refusal, and compares fields
 * picked out by the byte-order helpers. LookAhead alone moves the position and puts it back, so
 * the tests can run one after another on the same device, as TFormatList::ProbeContent needs. They
 * share no state.
 */
#include "formats/registry/content_probes.h"

#include <QByteArray>
#include <QIODevice>

#include <cstring>

namespace vistrel::formats {

namespace {

// Bytes left from the current position. A sequential device only knows what
// it has buffered, which is all a test may look at without consuming it.
qint64 Remaining(QIODevice& device) {
    if (device.isSequential())
        return device.bytesAvailable();
    return device.size() - device.pos();
}

// Reads `count` bytes ahead and leaves the position where it was. Returns an
// empty array when more than `minimum` bytes do not remain or the read falls
// short.
QByteArray LookAhead(QIODevice& device, qint64 minimum, qint64 count) {
    // The bound is strict: with minimum 18, a device holding exactly 18 more bytes is refused and
    // one holding 19 is read.
    if (!device.isOpen() || !device.isReadable() || Remaining(device) <= minimum)
        return {};
    QByteArray bytes;
    if (device.isSequential()) {
        // A sequential device cannot seek back, so the bytes are peeked and stay there for the
        // next reader.
        bytes = device.peek(count);
    } else {
        const qint64 start = device.pos();
        bytes = device.read(count);
        // The position is restored before the length is checked, so a short read leaves it
        // unchanged too.
        device.seek(start);
    }
    // Callers index fixed offsets without bounds checks of their own. They rely on getting either
    // the full count or nothing.
    if (bytes.size() < count)
        return {};
    return bytes;
}

// Plain char may be signed. Without the cast a byte such as 0x91 could turn negative and spoil the
// shifts and comparisons.
uint8_t Byte(const QByteArray& b, int i) { return uint8_t(b[i]); }
// The low byte comes first: 2A 00 gives 0x002A, or 42.
uint16_t U16le(const QByteArray& b, int i) { return uint16_t(Byte(b, i) | (Byte(b, i + 1) << 8)); }
// The high byte comes first: 01 DA gives 0x01DA, or 474.
uint16_t U16be(const QByteArray& b, int i) { return uint16_t((Byte(b, i) << 8) | Byte(b, i + 1)); }
uint32_t U32le(const QByteArray& b, int i) {
    // Each byte is widened to unsigned before the shift, because a byte of 0x80 or more moved up
    // 24 bits would not fit in a signed int.
    return uint32_t(Byte(b, i)) | (uint32_t(Byte(b, i + 1)) << 8) | (uint32_t(Byte(b, i + 2)) << 16) |
           (uint32_t(Byte(b, i + 3)) << 24);
}
uint32_t U32be(const QByteArray& b, int i) {
    return (uint32_t(Byte(b, i)) << 24) | (uint32_t(Byte(b, i + 1)) << 16) | (uint32_t(Byte(b, i + 2)) << 8) |
           uint32_t(Byte(b, i + 3));
}

bool SameIgnoringCase(const QByteArray& b, int offset, const char* text) {
    const auto length = qsizetype(std::strlen(text));
    // mid() stops at the end of the array, so a header shorter than the text compares unequal
    // instead of being read past its end.
    return b.mid(offset, length).toUpper() == QByteArray(text).toUpper();
}

} // namespace

bool AcceptsTargaStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 18, 18);
    if (h.isEmpty())
        return false;
    const uint8_t imageType = Byte(h, 2);
    const uint8_t mapType = Byte(h, 1);
    const uint8_t mapEntrySize = Byte(h, 7);
    const uint8_t depth = Byte(h, 16);
    // Targa has no signature at the front, so acceptance rests on several header fields all
    // holding known values. Type 10 passes here, for example, while 8 fails.
    const bool typeOk = imageType <= 3 || (imageType >= 9 && imageType <= 11);
    const bool mapOk = mapEntrySize == 15 || mapEntrySize == 16 || mapEntrySize == 24 || mapEntrySize == 32;
    const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return typeOk && mapType <= 1 && mapOk && depthOk;
}

bool AcceptsTIFFStream(QIODevice& device) {
    const qint64 remaining = Remaining(device);
    const QByteArray h = LookAhead(device, 8, 8);
    if (h.isEmpty())
        return false;
    const bool intel = h.startsWith("II");
    if (!intel && !h.startsWith("MM"))
        return false;
    const uint16_t magic = intel ? U16le(h, 2) : U16be(h, 2);
    const uint32_t firstIfd = intel ? U32le(h, 4) : U32be(h, 4);
    // The directory offset must fall inside the remaining bytes. With 100 bytes left, 99 passes
    // and 100 fails, as it would start just past the last byte. Widening to qint64 keeps offsets
    // above 2 GiB positive.
    return magic == 42 && qint64(firstIfd) < remaining;
}

bool AcceptsEPSStream(QIODevice& device) {
    const qint64 start = device.isSequential() ? 0 : device.pos();
    const QByteArray h = LookAhead(device, 30, 28);
    if (h.isEmpty())
        return false;
    // The casts are needed because values above 0x7F do not fit a signed char, and braces forbid
    // narrowing.
    static const char magic[] = {char(0xC5), char(0xD0), char(0xD3), char(0xC6)};
    return std::memcmp(h.constData(), magic, 4) == 0 && qint64(U32le(h, 20)) > start + 30 && U32le(h, 24) > 0;
}

bool AcceptsPCXStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 128, 128);
    if (h.isEmpty())
        return false;
    const uint8_t manufacturer = Byte(h, 0);
    const uint8_t version = Byte(h, 1);
    const uint8_t encoding = Byte(h, 2);
    // Versions 1 and 4 are refused along with anything above 5.
    return (manufacturer == 10 || manufacturer == 12) &&
           (version == 0 || version == 2 || version == 3 || version == 5) && encoding <= 1;
}

bool AcceptsRLAStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 740, 612);
    if (h.isEmpty())
        return false;
    if (U16be(h, 26) != 0xFFFE)
        return false;
    // The field spans bytes 580 to 611, which is why 612 bytes are requested above.
    QByteArray space = h.mid(580, 32);
    const qsizetype zero = space.indexOf('\0');
    // QByteArray compares its whole length, so "rgb" followed by 29 zero bytes would not equal
    // "rgb" until it is cut at the first zero. Without a zero all 32 bytes stay and the comparison
    // fails.
    if (zero >= 0)
        space.truncate(zero);
    space = space.toLower();
    return space == "rgb" || space == "xyz";
}

bool AcceptsSGIStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 512, 6);
    if (h.isEmpty())
        return false;
    const uint8_t bytesPerChannel = Byte(h, 3);
    const uint16_t dimension = U16be(h, 4);
    // The magic is stored as 01 DA. A dimension of 0 or 4 is refused.
    return U16be(h, 0) == 474 && (bytesPerChannel == 1 || bytesPerChannel == 2) && dimension >= 1 &&
           dimension <= 3;
}

bool AcceptsPSDStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 26, 6);
    if (h.isEmpty())
        return false;
    // Letter case is ignored in the signature, but the version must match exactly, so version 2 is
    // refused.
    return SameIgnoringCase(h, 0, "8BPS") && U16be(h, 4) == 1;
}

bool AcceptsPPMStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 10, 2);
    if (h.isEmpty())
        return false;
    // Both bytes are compared as characters: "P6" passes, "P0" and "P7" do not.
    return h[0] == 'P' && h[1] >= '1' && h[1] <= '6';
}

bool AcceptsAutodeskStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 32, 12);
    if (h.isEmpty())
        return false;
    // Read little-endian, the magic appears in the file as the bytes 19 91.
    return U16le(h, 0) == 0x9119 && Byte(h, 10) == 8 && Byte(h, 11) == 0;
}

bool AcceptsPCDStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 6144, 2051);
    if (h.isEmpty())
        return false;
    // Either marker is enough. The second one ends at byte 2050, hence the 2051 bytes requested.
    return h.startsWith("PCD_OPA") || h.mid(2048, 3) == "PCD";
}

bool AcceptsGIFStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 22, 3);
    if (h.isEmpty())
        return false;
    // Only the three letters count, so "GIF87a" and "GIF89a" both pass.
    return SameIgnoringCase(h, 0, "GIF");
}

// A constant no means this test never claims a file. LoadPicture turns to the file extension when
// no class accepts the content.
bool AcceptsCUTStream(QIODevice& /*device*/) { return false; }

bool AcceptsPSPStream(QIODevice& device) {
    const QByteArray h = LookAhead(device, 36, 34);
    if (h.isEmpty())
        return false;
    // The version occupies bytes 32 and 33, the last two of the 34 requested.
    return SameIgnoringCase(h, 0, "Paint Shop Pro Image File") && U16le(h, 32) >= 3;
}

bool AcceptsPNGStream(QIODevice& device) {
    static const char signature[] = {char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n'};
    const QByteArray h = LookAhead(device, 8, 8);
    if (h.isEmpty())
        return false;
    return std::memcmp(h.constData(), signature, 8) == 0;
}

} // namespace vistrel::formats
