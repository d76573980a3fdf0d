#include "formats/decoders/cut/cut_graphic.h"

#include "formats/common/byte_reader.h"
#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/common/picture_file.h"
#include "formats/common/pixel_limits.h"
#include "formats/common/progress.h"
#include "formats/decoders/cut/halo_palette.h"
#include "formats/registry/content_probes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <vector>

namespace vistrel::formats {

bool DecodeCutLine(const uint8_t* codes, qint64 count, uint8_t* row, int width) {
    std::memset(row, 0, std::size_t(width));
    qint64 at = 0;
    int x = 0;
    while (at < count) {
        const uint8_t code = codes[at++];
        if (code == 0)
            break;
        const int run = code & 0x7F;
        if (code & 0x80) {
            if (at >= count)
                return false;
            const uint8_t value = codes[at++];
            const int n = qMin(run, width - x);
            std::memset(row + x, value, std::size_t(n));
            x += n;
        } else {
            if (count - at < run)
                return false;
            const int n = qMin(run, width - x);
            std::memcpy(row + x, codes + at, std::size_t(n));
            x += n;
            at += run;
        }
    }
    return true;
}

QString TCUTGraphic::PaletteFileFor(const QString& path) {
    const QFileInfo picture(path);
    const QDir folder = picture.absoluteDir();
    for (const char* extension : {".pal", ".PAL"}) {
        const QFileInfo candidate(folder.filePath(picture.completeBaseName() + QLatin1String(extension)));
        // Only a plain file beside the picture: no link leading elsewhere, no device.
        if (candidate.exists() && !candidate.isSymLink() && candidate.isFile() &&
            candidate.size() <= MaxPaletteFileSize)
            return candidate.filePath();
    }
    return QString();
}

QImage TCUTGraphic::loadFromFile(const QString& path) {
    m_path = path;
    struct Forget {
        QString& path;
        ~Forget() { path.clear(); }
    } forget{m_path};
    return TDecoderGraphic::loadFromFile(path);
}

namespace {

HaloPalette PaletteFor(const QString& picturePath) {
    HaloPalette palette = GreyRampPalette();
    if (picturePath.isEmpty())
        return palette;
    const QString palettePath = TCUTGraphic::PaletteFileFor(picturePath);
    if (palettePath.isEmpty())
        return palette;
    QFile file(palettePath);
    try {
        OpenPictureFile(file); // never waits, should the file have become a FIFO since it was looked at
    } catch (const DecodeError&) {
        return palette;
    }
    // Read at most one byte more than allowed, in case the file grew since it was looked at.
    const QByteArray bytes = file.read(TCUTGraphic::MaxPaletteFileSize + 1);
    if (bytes.size() <= TCUTGraphic::MaxPaletteFileSize)
        ParseHaloPalette(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), palette);
    return palette;
}

struct LineRecord {
    const uint8_t* codes;
    qint64 count;
};

} // namespace

QImage TCUTGraphic::decode(const uchar* data, qint64 size) {
    const QString format = formatName();
    ByteReader in(data, size, format);
    CutHeader header;
    header.width = in.u16le();
    header.height = in.u16le();
    header.reserved = in.u16le();
    if (!header.isValid())
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(format));
    CheckPictureSize(format, header.width, header.height);
    if (qint64(header.width) * header.height > pixelLimit())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, header.width, header.height));

    // Find every line's record first, so that a short file fails before the
    // picture is allocated; a record of n bytes yields at most n / 2 * 127
    // pixels, which bounds the picture by the file's size.
    if (qint64(header.height) * 2 > in.remaining())
        in.fail();
    std::vector<LineRecord> lines(header.height);
    qint64 mostPixels = 0;
    for (LineRecord& line : lines) {
        line.count = in.u16le();
        line.codes = in.take(line.count);
        mostPixels += line.count / 2 * 127;
    }
    if (qint64(header.width) * header.height > mostPixels)
        throw DecodeError(DecodeCause::BadData, CompressionErrorMessage(format));

    const HaloPalette palette = PaletteFor(m_path);
    QImage image = AllocateLargeImage(header.width, header.height);
    if (image.isNull())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, header.width, header.height));

    const int width = header.width;
    std::vector<uint8_t> row(static_cast<std::size_t>(width));
    RowProgress progress(this->progress(), QStringLiteral("Loading data..."), header.height);
    for (int y = 0; y < header.height; ++y) {
        const LineRecord& line = lines[std::size_t(y)];
        if (!DecodeCutLine(line.codes, line.count, row.data(), width))
            throw DecodeError(DecodeCause::BadData, CompressionErrorMessage(format));
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = palette[row[std::size_t(x)]];
        progress.rowsDone(y + 1);
    }
    progress.finish();
    return image;
}

std::unique_ptr<TDecoderGraphic> CreateCUTGraphic() {
    return std::make_unique<TCUTGraphic>();
}

// A CUT file has no signature: the class takes part in the probe and always
// answers no; files are found by extension.
const PictureClass TCUTGraphicClass{"TCUTGraphic", &AcceptsCUTStream, &CreateCUTGraphic};

} // namespace vistrel::formats
