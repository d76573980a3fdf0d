#include "formats/decoders/tiff/tiff_graphic.h"

#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/common/progress.h"
#include "formats/decoders/tiff/raw_fax.h"
#include "formats/decoders/tiff/tiff_rows.h"
#include "formats/registry/content_probes.h"
#include "formats/registry/picture_classes.h"

#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vistrel::formats {

namespace {

// The file's bytes as libtiff's client I/O: reads are bounded, and the
// mapping hands libtiff the buffer itself so strips are never copied twice.
struct TiffSource {
    const uchar* data = nullptr;
    toff_t size = 0;
    toff_t position = 0;
    bool ranOut = false;
};

// What libtiff said went wrong; libtiff returns failure codes, the messages
// come through this per-handle handler.
struct TiffErrors {
    char first[256] = {};
    bool any = false;
    int count = 0;
    bool tagBeyondEnd = false; // a tag's values lie past the end of the data
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t length) {
    auto* source = static_cast<TiffSource*>(handle);
    if (length <= 0)
        return 0;
    const toff_t available = source->position < source->size ? source->size - source->position : 0;
    toff_t count = toff_t(length);
    if (count > available) {
        count = available;
        source->ranOut = true;
    }
    if (count > 0)
        std::memcpy(buffer, source->data + source->position, std::size_t(count));
    source->position += count;
    return tmsize_t(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = source->size;
    else if (whence != SEEK_SET)
        return toff_t(-1);
    toff_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target > toff_t(INT64_MAX))
        return toff_t(-1);
    source->position = target;
    return target;
}

int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->size;
}

int MapProc(thandle_t handle, void** base, toff_t* size) {
    auto* source = static_cast<TiffSource*>(handle);
    *base = const_cast<uchar*>(source->data);
    *size = source->size;
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

int OnTiffError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* errors = static_cast<TiffErrors*>(userData);
    ++errors->count;
    if (!errors->any) {
        errors->any = true;
        const int used = std::snprintf(errors->first, sizeof errors->first, "%s: ", module ? module : "");
        if (used >= 0 && std::size_t(used) < sizeof errors->first)
            std::vsnprintf(errors->first + used, sizeof errors->first - std::size_t(used), format, args);
    }
    return 1; // handled: nothing reaches libtiff's process-wide handler
}

// libtiff drops a tag whose values it cannot read and carries on. Without
// the tags that say what the samples mean (a colour map cut off turns a
// palette picture grey) that would show a wrong picture, so losing one of
// them counts as the data running out; other tags do not matter here.
int OnTiffWarning(TIFF*, void* userData, const char*, const char* format, va_list args) {
    if (!format || !std::strstr(format, "IO error during reading of"))
        return 1;
    char message[256] = {};
    std::vsnprintf(message, sizeof message, format, args);
    for (const char* tag : {"\"ColorMap\"", "\"BitsPerSample\"", "\"ExtraSamples\"", "\"SampleFormat\"",
                            "\"TransferFunction\""}) {
        if (std::strstr(message, tag))
            static_cast<TiffErrors*>(userData)->tagBeyondEnd = true;
    }
    return 1;
}

class TiffHandle {
public:
    TiffHandle(TiffSource& source, TiffErrors& errors, tmsize_t maxSingleAllocation) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            return;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxSingleAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options, &OnTiffError, &errors);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &OnTiffWarning, &errors);
        tif = TIFFClientOpenExt("memory", "r", &source, &ReadProc, &WriteProc, &SeekProc, &CloseProc,
                                &SizeProc, &MapProc, &UnmapProc, options);
        TIFFOpenOptionsFree(options);
    }
    ~TiffHandle() {
        if (tif)
            TIFFClose(tif);
    }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    TIFF* tif = nullptr;
};

bool Mentions(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

// Data that ends early shows up as a short read, or, with the file mapped, as
// libtiff's complaint about a strip or directory beyond the end.
bool LooksTruncated(const TiffSource& source, const TiffErrors& errors) {
    const char* m = errors.first;
    return source.ranOut || Mentions(m, "Read error") || Mentions(m, "Can not read") ||
           Mentions(m, "Cannot read") || Mentions(m, "Seek error") || Mentions(m, "past end");
}

[[noreturn]] void ThrowFailure(const TiffSource& source, const TiffErrors& errors, bool inPixels,
                               const QString& format) {
    if (Mentions(errors.first, "byte limit"))
        throw DecodeError(DecodeCause::TooLarge, InvalidFormatMessage(format));
    if (LooksTruncated(source, errors))
        throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(format));
    if (inPixels)
        throw DecodeError(DecodeCause::BadData, CompressionErrorMessage(format));
    throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(format));
}

enum class FastLayout { None, Rgb, RgbaStraight, RgbaPremultiplied, Grey, GreyInverted };

// 8-bit contiguous strips or tiles whose samples map to ARGB directly; libtiff's RGBA reader would give the
// same pixels (the tests hold the two side by side), only more slowly and, for straight alpha, premultiplied
// and back with a loss.
FastLayout PickFastLayout(TIFF* tif) {
    uint16_t bits = 0, samples = 0, planar = 0, photometric = 0, compression = 0, sampleFormat = 0;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return FastLayout::None;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (bits != 8 || planar != PLANARCONFIG_CONTIG || sampleFormat != SAMPLEFORMAT_UINT ||
        compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG)
        return FastLayout::None;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (photometric == PHOTOMETRIC_RGB && samples == 3 && extraCount == 0)
        return FastLayout::Rgb;
    if (photometric == PHOTOMETRIC_RGB && samples == 4 && extraCount == 1 && extra) {
        if (extra[0] == EXTRASAMPLE_UNASSALPHA)
            return FastLayout::RgbaStraight;
        if (extra[0] == EXTRASAMPLE_ASSOCALPHA)
            return FastLayout::RgbaPremultiplied;
    }
    if (samples == 1 && extraCount == 0 && photometric == PHOTOMETRIC_MINISBLACK)
        return FastLayout::Grey;
    if (samples == 1 && extraCount == 0 && photometric == PHOTOMETRIC_MINISWHITE)
        return FastLayout::GreyInverted;
    return FastLayout::None;
}

int SamplesOf(FastLayout layout) {
    switch (layout) {
    case FastLayout::Rgb:
        return 3;
    case FastLayout::Grey:
    case FastLayout::GreyInverted:
        return 1;
    default:
        return 4;
    }
}

void ConvertRow(FastLayout layout, const uint8_t* in, uint32_t* out, int count) {
    switch (layout) {
    case FastLayout::Rgb:
        tiff_rows::Rgb8ToArgb(in, out, count);
        break;
    case FastLayout::RgbaStraight:
        tiff_rows::Rgba8ToArgb(in, out, count);
        break;
    case FastLayout::RgbaPremultiplied:
        tiff_rows::Rgba8PremultipliedToArgb(in, out, count);
        break;
    case FastLayout::Grey:
    case FastLayout::GreyInverted:
        tiff_rows::Grey8ToArgb(in, out, count, layout == FastLayout::GreyInverted);
        break;
    case FastLayout::None:
        break;
    }
}

// Whole strips when they are small, as libtiff's RGBA reader reads them;
// otherwise row by row (libtiff decodes a strip one scanline at a time, so
// even a picture stored as one big strip needs only one row of buffer).
// Uncompressed strips that lie whole inside the data are converted from the
// file's bytes in place, sparing libtiff's copy into a strip buffer. Anything
// less tidy is left to libtiff, which reports what is wrong.
bool UncompressedStripsInPlace(TIFF* tif, const TiffSource& source, uint32_t rowsPerStrip, uint32_t height,
                               tmsize_t scanline) {
    uint16_t compression = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_NONE)
        return false;
    for (uint32_t top = 0; top < height; top += rowsPerStrip) {
        const uint32_t strip = TIFFComputeStrip(tif, top, 0);
        const uint64_t need = uint64_t(scanline) * qMin(rowsPerStrip, height - top);
        const uint64_t offset = TIFFGetStrileOffset(tif, strip);
        if (TIFFGetStrileByteCount(tif, strip) < need || offset > source.size || source.size - offset < need)
            return false;
    }
    return true;
}

bool ReadFastStrips(TIFF* tif, const TiffSource& source, FastLayout layout, QImage& image,
                    RowProgress& progress) {
    const tmsize_t scanline = TIFFScanlineSize(tif);
    const int width = image.width();
    const uint32_t height = uint32_t(image.height());
    if (scanline < tmsize_t(width) * SamplesOf(layout))
        return false;
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = qBound(uint32_t(1), rowsPerStrip, height);
    if (UncompressedStripsInPlace(tif, source, rowsPerStrip, height, scanline)) {
        for (uint32_t top = 0; top < height; top += rowsPerStrip) {
            const uint32_t rows = qMin(rowsPerStrip, height - top);
            const uchar* strip = source.data + TIFFGetStrileOffset(tif, TIFFComputeStrip(tif, top, 0));
            for (uint32_t r = 0; r < rows; ++r)
                ConvertRow(layout, strip + tmsize_t(r) * scanline,
                           reinterpret_cast<uint32_t*>(bits + qsizetype(top + r) * bytesPerLine), width);
            progress.rowsDone(top + rows);
        }
        return true;
    }
    constexpr tmsize_t SmallStrip = tmsize_t(1) << 20;
    if (scanline <= SmallStrip / tmsize_t(rowsPerStrip)) {
        std::vector<uint8_t> strip(static_cast<std::size_t>(scanline * tmsize_t(rowsPerStrip)));
        for (uint32_t top = 0; top < height; top += rowsPerStrip) {
            const uint32_t rows = qMin(rowsPerStrip, height - top);
            const tmsize_t wanted = scanline * tmsize_t(rows);
            if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, top, 0), strip.data(), wanted) < wanted)
                return false;
            for (uint32_t r = 0; r < rows; ++r)
                ConvertRow(layout, strip.data() + tmsize_t(r) * scanline,
                           reinterpret_cast<uint32_t*>(bits + qsizetype(top + r) * bytesPerLine), width);
            progress.rowsDone(top + rows);
        }
        return true;
    }
    std::vector<uint8_t> row(static_cast<std::size_t>(scanline));
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0)
            return false;
        ConvertRow(layout, row.data(), reinterpret_cast<uint32_t*>(bits + qsizetype(y) * bytesPerLine),
                   width);
        progress.rowsDone(y + 1);
    }
    return true;
}

// Tile by tile into place; tiles at the right and bottom edges are clipped.
bool ReadFastTiles(TIFF* tif, FastLayout layout, QImage& image, RowProgress& progress,
                   tmsize_t maxAllocation) {
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileSize = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    if (tileWidth == 0 || tileHeight == 0 || tileSize <= 0 || tileSize > maxAllocation ||
        tileRow < tmsize_t(tileWidth) * SamplesOf(layout) || tileSize < tileRow * tmsize_t(tileHeight))
        return false;
    std::vector<uint8_t> tile(static_cast<std::size_t>(tileSize));
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const uint32_t width = uint32_t(image.width());
    const uint32_t height = uint32_t(image.height());
    for (uint32_t top = 0; top < height; top += tileHeight) {
        const uint32_t rows = qMin(tileHeight, height - top);
        for (uint32_t left = 0; left < width; left += tileWidth) {
            if (TIFFReadTile(tif, tile.data(), left, top, 0, 0) < 0)
                return false;
            const int columns = int(qMin(tileWidth, width - left));
            for (uint32_t r = 0; r < rows; ++r) {
                auto* out = reinterpret_cast<uint32_t*>(bits + qsizetype(top + r) * bytesPerLine) + left;
                ConvertRow(layout, tile.data() + tmsize_t(r) * tileRow, out, columns);
            }
        }
        progress.rowsDone(top + rows);
        if (height - top <= tileHeight)
            break; // the last row of tiles; also keeps `top` from wrapping
    }
    return true;
}

class RgbaImage {
public:
    ~RgbaImage() {
        if (begun)
            TIFFRGBAImageEnd(&img);
    }
    TIFFRGBAImage img{};
    bool begun = false;
};

// libtiff's RGBA reader, in bands of whole strips or tile rows so that each
// band is converted while it is still in the cache. The pixels come as
// stored: libtiff would flip for the orientation but never transpose, so the
// whole turn is left to ApplyOrientation.
bool ReadRgba(TIFF* tif, QImage& image, RowProgress& progress, const QString& format) {
    RgbaImage rgba;
    char message[1024] = {};
    if (!TIFFRGBAImageBegin(&rgba.img, tif, 1, message))
        throw DecodeError(DecodeCause::Unsupported, InvalidFormatMessage(format));
    rgba.begun = true;
    rgba.img.req_orientation = rgba.img.orientation;
    const bool hasAlpha = rgba.img.alpha != 0;

    const int width = image.width();
    const int height = image.height();
    uint32_t unit = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    if (unit == 0 || unit > uint32_t(height))
        unit = uint32_t(height);
    const uint32_t wanted = uint32_t(qMax(1, (1 << 20) / (width * 4)));
    const uint32_t band = unit * ((wanted + unit - 1) / unit);

    auto* raster = reinterpret_cast<uint32_t*>(image.bits());
    for (uint32_t y = 0; y < uint32_t(height);) {
        const uint32_t rows = qMin(band, uint32_t(height) - y);
        uint32_t* target = raster + qsizetype(y) * width;
        rgba.img.row_offset = int(y);
        rgba.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba.img, target, uint32_t(width), rows))
            return false;
        tiff_rows::AbgrPremultipliedToArgb(target, int(rows) * width, hasAlpha);
        y += rows;
        progress.rowsDone(y);
    }
    return true;
}

// A raw fax page read one way: how many rows the data holds (the decoder
// fails at the first row it does not) and how many of them had a bad code.
struct FaxReading {
    RawFaxCoding coding;
    uint32_t rows = 0;
    int badRows = 0;
    // A received fax has the odd damaged line; the reading that makes sense
    // of the most lines with the fewest errors wins.
    qint64 score() const { return qint64(rows) - 20 * qint64(badRows); }
};

FaxReading ReadFaxRows(const uchar* data, qint64 size, uint32_t maxRows, RawFaxCoding coding) {
    FaxReading reading{coding};
    const QByteArray tiff = RawFaxAsTiff(data, size, maxRows, coding);
    TiffSource source;
    source.data = reinterpret_cast<const uchar*>(tiff.constData());
    source.size = toff_t(tiff.size());
    TiffErrors errors;
    TiffHandle handle(source, errors, tmsize_t(64) << 20);
    if (!handle.tif || errors.any)
        return reading;
    std::vector<uint8_t> row(RawFaxWidth / 8);
    while (reading.rows < maxRows && TIFFReadScanline(handle.tif, row.data(), reading.rows, 0) == 1)
        ++reading.rows;
    reading.badRows = errors.count;
    return reading;
}

} // namespace

QImage TTIFFGraphic::loadFromFile(const QString& path) {
    setRawFaxAllowed(QFileInfo(path).suffix().compare(QLatin1String("fax"), Qt::CaseInsensitive) == 0);
    return TDecoderGraphic::loadFromFile(path);
}

QImage TTIFFGraphic::decodeRawFax(const uchar* data, qint64 size) {
    const QString format = formatName();
    // A line takes at least its EOL code and a code for its white run: over
    // twenty bits. The pixel limit bounds the page as well.
    const qint64 bound = std::min<qint64>({size * 8 / 20 + 1, pixelLimit() / RawFaxWidth, 65535});
    if (size > 0xFFFFFF00LL || bound <= 0)
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(format));
    // The page does not say how it was written.
    FaxReading best;
    for (const RawFaxCoding coding : {RawFaxCoding{false, false}, RawFaxCoding{true, false},
                                      RawFaxCoding{false, true}, RawFaxCoding{true, true}}) {
        const FaxReading reading = ReadFaxRows(data, size, uint32_t(bound), coding);
        if (reading.score() > best.score())
            best = reading;
    }
    // Anything but fax data fails on most lines, or soon stops.
    constexpr uint32_t FewestRows = 16;
    if (best.rows < FewestRows || best.badRows * 10 > qint64(best.rows))
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(format));
    const QByteArray tiff = RawFaxAsTiff(data, size, best.rows, best.coding);
    m_rawFaxAllowed = false;
    m_damagedLinesAllowed = true;
    const QImage image = decode(reinterpret_cast<const uchar*>(tiff.constData()), tiff.size());
    m_damagedLinesAllowed = false;
    return image;
}

QImage TTIFFGraphic::decode(const uchar* data, qint64 size) {
    const QString format = formatName();
    if (m_rawFaxAllowed && data && !HasTiffByteOrder(data, size))
        return decodeRawFax(data, size);
    if (!data || size < 8)
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(format));
    const qint64 limit = pixelLimit();

    TiffSource source;
    source.data = data;
    source.size = toff_t(size);
    TiffErrors errors;
    // One strip, tile or table may need up to eight bytes a pixel (16-bit RGBA).
    const tmsize_t maxAllocation = tmsize_t(qBound<qint64>(qint64(64) << 20, limit * 8, qint64(1) << 30));
    TiffHandle handle(source, errors, maxAllocation);
    if (!handle.tif)
        ThrowFailure(source, errors, false, format);
    if (errors.tagBeyondEnd)
        throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(format));
    // From here on any error libtiff reports is about the pixels.
    errors = TiffErrors{};

    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(handle.tif, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(handle.tif, TIFFTAG_IMAGELENGTH, &height))
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(format));
    CheckPictureSize(format, width, height);
    if (qint64(width) * qint64(height) > limit)
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, width, height));

    uint16_t orientationTag = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(handle.tif, TIFFTAG_ORIENTATION, &orientationTag);
    const Orientation orientation = OrientationFromTag(orientationTag);
    setAppliedOrientation(Orientation::TopLeft);

    char refusal[1024] = {};
    const FastLayout fast = PickFastLayout(handle.tif);
    if (fast == FastLayout::None && !TIFFRGBAImageOK(handle.tif, refusal))
        throw DecodeError(DecodeCause::Unsupported, InvalidFormatMessage(format));

    QImage image = AllocateLargeImage(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, width, height));

    RowProgress progress(this->progress(), QStringLiteral("Loading data..."), height);
    bool ok = false;
    if (fast == FastLayout::None)
        ok = ReadRgba(handle.tif, image, progress, format);
    else if (TIFFIsTiled(handle.tif))
        ok = ReadFastTiles(handle.tif, fast, image, progress, maxAllocation);
    else
        ok = ReadFastStrips(handle.tif, source, fast, image, progress);
    // libtiff's fax decoders report a bad code word and go on with a guess at
    // the rest of the line; a reported error is damage, whatever came back.
    if (!ok || (errors.any && !m_damagedLinesAllowed))
        ThrowFailure(source, errors, true, format);
    if (orientation != Orientation::TopLeft) {
        image = ApplyOrientation(image, orientation);
        if (image.isNull())
            throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, width, height));
        setAppliedOrientation(orientation);
    }
    progress.finish();
    return image;
}

std::unique_ptr<TDecoderGraphic> CreateTIFFGraphic() {
    return std::make_unique<TTIFFGraphic>();
}

const PictureClass TTIFFGraphicClass{"TTIFFGraphic", &AcceptsTIFFStream, &CreateTIFFGraphic};

} // namespace vistrel::formats
