#include "tiff_fixtures.h"

#include "orientation_reference.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vistrel::formats::testing {

namespace {

// A growable file in memory for libtiff to write and read.
struct MemoryFile {
    QByteArray bytes;
    toff_t position = 0;
};

tmsize_t MemRead(thandle_t h, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(h);
    const toff_t available =
        file->position < toff_t(file->bytes.size()) ? toff_t(file->bytes.size()) - file->position : 0;
    const toff_t count = std::min<toff_t>(toff_t(size), available);
    std::memcpy(buffer, file->bytes.constData() + file->position, std::size_t(count));
    file->position += count;
    return tmsize_t(count);
}

tmsize_t MemWrite(thandle_t h, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(h);
    const toff_t end = file->position + toff_t(size);
    if (end > toff_t(file->bytes.size()))
        file->bytes.resize(qsizetype(end));
    std::memcpy(file->bytes.data() + file->position, buffer, std::size_t(size));
    file->position = end;
    return size;
}

toff_t MemSeek(thandle_t h, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(h);
    if (whence == SEEK_CUR)
        offset += file->position;
    else if (whence == SEEK_END)
        offset += toff_t(file->bytes.size());
    file->position = offset;
    return offset;
}

int MemClose(thandle_t) {
    return 0;
}
toff_t MemSize(thandle_t h) {
    return toff_t(static_cast<MemoryFile*>(h)->bytes.size());
}
// Mapped like our decoder maps: libtiff 4.5 refuses uncompressed tiles read
// through its RGBA reader from an unmapped file.
int MemMap(thandle_t h, void** base, toff_t* size) {
    auto* file = static_cast<MemoryFile*>(h);
    *base = file->bytes.data();
    *size = toff_t(file->bytes.size());
    return 1;
}
void MemUnmap(thandle_t, void*, toff_t) {}

int Silent(TIFF*, void*, const char* module, const char* format, va_list args) {
    if (std::getenv("VISTREL_TIFF_DEBUG")) {
        std::fprintf(stderr, "%s: ", module ? module : "");
        std::vfprintf(stderr, format, args);
        std::fprintf(stderr, "\n");
    }
    return 1;
}

TIFF* OpenMemory(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &Silent, nullptr);
    TIFF* tif = TIFFClientOpenExt("fixture", mode, &file, &MemRead, &MemWrite, &MemSeek, &MemClose, &MemSize,
                                  &MemMap, &MemUnmap, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

int SamplesOf(TiffKind kind) {
    switch (kind) {
    case TiffKind::Rgb:
        return 3;
    case TiffKind::RgbaStraight:
    case TiffKind::RgbaPremultiplied:
    case TiffKind::Cmyk:
        return 4;
    default:
        return 1;
    }
}

uint32_t SampleValue(const TiffRecipe& recipe, int x, int y, int channel) {
    const uint32_t seed = uint32_t(x * 4099 + y * 8191 + channel * 12345 + x * y * 31);
    if (recipe.kind == TiffKind::Bilevel)
        return ((x / 3 + y / 2) % 3 == 0) ? 1 : 0;
    return seed & ((uint32_t(1) << recipe.bitsPerSample) - 1);
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

bool HasExpectedPixels(const TiffRecipe& recipe) {
    const int bits = recipe.kind == TiffKind::Bilevel ? 1 : recipe.bitsPerSample;
    // Straight alpha in separate planes goes through libtiff's RGBA reader,
    // which premultiplies: a step of one may be lost there.
    return bits <= 8 && recipe.kind != TiffKind::Cmyk && recipe.kind != TiffKind::RgbaPremultiplied &&
           recipe.compression != COMPRESSION_JPEG && recipe.orientation == ORIENTATION_TOPLEFT &&
           !(recipe.kind == TiffKind::RgbaStraight && recipe.planarSeparate);
}

std::string TiffRecipeName(const TiffRecipe& recipe) {
    static const char* const Kinds[] = {
        "Rgb", "RgbaStraight", "RgbaPremultiplied", "Grey", "GreyWhiteIsZero", "Palette", "Cmyk", "Bilevel"};
    std::ostringstream out;
    out << Kinds[int(recipe.kind)] << recipe.bitsPerSample << "_c" << recipe.compression
        << (recipe.rowsPerStrip == 0 ? std::string("_tiled") : "_rps" + std::to_string(recipe.rowsPerStrip))
        << (recipe.planarSeparate ? "_planar" : "") << "_o" << recipe.orientation
        << (recipe.predictor != 1 ? "_pred" + std::to_string(recipe.predictor) : "") << "_" << recipe.width
        << "x" << recipe.height;
    return out.str();
}

void PrintTo(const TiffRecipe& recipe, std::ostream* os) {
    *os << TiffRecipeName(recipe);
}

TiffFixture MakeTiff(const TiffRecipe& recipe) {
    TiffFixture fixture;
    MemoryFile file;
    TIFF* tif = OpenMemory(file, "w");
    if (!tif)
        return fixture;
    const int samples = SamplesOf(recipe.kind);
    const int bits = recipe.kind == TiffKind::Bilevel ? 1 : recipe.bitsPerSample;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(recipe.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(recipe.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(recipe.compression));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(recipe.orientation));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 uint16_t(recipe.planarSeparate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    if (recipe.predictor != 1)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(recipe.predictor));
    uint16_t photometric = PHOTOMETRIC_RGB;
    switch (recipe.kind) {
    case TiffKind::Grey:
        photometric = PHOTOMETRIC_MINISBLACK;
        break;
    case TiffKind::GreyWhiteIsZero:
    case TiffKind::Bilevel:
        photometric = PHOTOMETRIC_MINISWHITE;
        break;
    case TiffKind::Palette:
        photometric = PHOTOMETRIC_PALETTE;
        break;
    case TiffKind::Cmyk:
        photometric = PHOTOMETRIC_SEPARATED;
        break;
    default:
        break;
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (recipe.kind == TiffKind::RgbaStraight || recipe.kind == TiffKind::RgbaPremultiplied) {
        const uint16_t extra =
            recipe.kind == TiffKind::RgbaStraight ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    const int entries = 1 << bits;
    const auto paletteSize = static_cast<std::size_t>(entries);
    std::vector<uint16_t> red(paletteSize), green(paletteSize), blue(paletteSize);
    if (recipe.kind == TiffKind::Palette) {
        for (int i = 0; i < entries; ++i) {
            red[std::size_t(i)] = uint16_t(((i * 37) & 0xff) * 257);
            green[std::size_t(i)] = uint16_t(((i * 91 + 7) & 0xff) * 257);
            blue[std::size_t(i)] = uint16_t(((i * 53 + 3) & 0xff) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (recipe.rowsPerStrip == 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(16));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(16));
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(recipe.rowsPerStrip));
    }

    // The whole picture, one plane after another when planar.
    const int planes = recipe.planarSeparate ? samples : 1;
    const int perPixel = recipe.planarSeparate ? 1 : samples;
    const std::size_t rowBytes = (std::size_t(recipe.width) * std::size_t(perPixel * bits) + 7) / 8;
    std::vector<std::vector<uint8_t>> planeData(
        std::size_t(planes), std::vector<uint8_t>(rowBytes * std::size_t(recipe.height), 0));
    for (int plane = 0; plane < planes; ++plane) {
        for (int y = 0; y < recipe.height; ++y) {
            uint8_t* row = planeData[std::size_t(plane)].data() + rowBytes * std::size_t(y);
            std::size_t bit = 0;
            for (int x = 0; x < recipe.width; ++x) {
                for (int c = 0; c < perPixel; ++c) {
                    uint32_t v = SampleValue(recipe, x, y, recipe.planarSeparate ? plane : c);
                    const int channel = recipe.planarSeparate ? plane : c;
                    if (recipe.kind == TiffKind::RgbaPremultiplied && channel < 3) {
                        const uint32_t a = SampleValue(recipe, x, y, 3);
                        v = (a * v + 127) / 255;
                    }
                    if (bits == 16) {
                        std::memcpy(row + bit / 8, &v, 2); // host order, as libtiff expects
                    } else {
                        row[bit / 8] |= uint8_t(v << (8 - bits - int(bit % 8)));
                    }
                    bit += std::size_t(bits);
                }
            }
        }
    }
    bool ok = true;
    if (recipe.rowsPerStrip == 0) {
        const tmsize_t tileBytes = TIFFTileSize(tif);
        std::vector<uint8_t> tile(static_cast<std::size_t>(tileBytes));
        const std::size_t bytesPerPixel = std::size_t(perPixel * bits / 8);
        for (int plane = 0; plane < planes && ok; ++plane) {
            for (int ty = 0; ty < recipe.height && ok; ty += 16) {
                for (int tx = 0; tx < recipe.width && ok; tx += 16) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = ty; y < std::min(ty + 16, recipe.height); ++y) {
                        const int count = std::min(16, recipe.width - tx);
                        std::memcpy(tile.data() + std::size_t(y - ty) * 16 * bytesPerPixel,
                                    planeData[std::size_t(plane)].data() + rowBytes * std::size_t(y) +
                                        std::size_t(tx) * bytesPerPixel,
                                    std::size_t(count) * bytesPerPixel);
                    }
                    ok = TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(plane)) >= 0;
                }
            }
        }
    } else {
        for (int plane = 0; plane < planes && ok; ++plane) {
            for (int y = 0; y < recipe.height && ok; ++y)
                ok = TIFFWriteScanline(tif, planeData[std::size_t(plane)].data() + rowBytes * std::size_t(y),
                                       uint32_t(y), uint16_t(plane)) >= 0;
        }
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    if (!ok)
        return fixture;
    fixture.bytes = file.bytes;

    // Expected pixels where they follow from the samples alone.
    if (!HasExpectedPixels(recipe))
        return fixture;
    fixture.expected = QImage(recipe.width, recipe.height, QImage::Format_ARGB32);
    const uint32_t maxValue = (uint32_t(1) << bits) - 1;
    for (int y = 0; y < recipe.height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(fixture.expected.scanLine(y));
        for (int x = 0; x < recipe.width; ++x) {
            auto s = [&](int c) { return SampleValue(recipe, x, y, c); };
            switch (recipe.kind) {
            case TiffKind::Rgb:
                out[x] = Argb(255, s(0), s(1), s(2));
                break;
            case TiffKind::RgbaStraight:
                out[x] = Argb(s(3), s(0), s(1), s(2));
                break;
            case TiffKind::Grey: {
                const uint32_t g = s(0) * 255 / maxValue;
                out[x] = Argb(255, g, g, g);
                break;
            }
            case TiffKind::GreyWhiteIsZero:
            case TiffKind::Bilevel: {
                const uint32_t g = 255 - s(0) * 255 / maxValue;
                out[x] = Argb(255, g, g, g);
                break;
            }
            case TiffKind::Palette: {
                const std::size_t i = s(0);
                out[x] = Argb(255, red[i] >> 8, green[i] >> 8, blue[i] >> 8);
                break;
            }
            default:
                break;
            }
        }
    }
    return fixture;
}

std::optional<TiffReference> LibtiffReference(const QByteArray& bytes) {
    MemoryFile file;
    file.bytes = bytes;
    TIFF* tif = OpenMemory(file, "r");
    if (!tif)
        return std::nullopt;
    TiffReference reference;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    bool ok = width > 0 && height > 0 && uint64_t(width) * height <= (uint64_t(1) << 26);
    std::vector<uint32_t> stored;
    if (ok) {
        // Asked for the file's own orientation, libtiff leaves the rows and
        // columns as stored (it would only flip, never transpose).
        stored.assign(std::size_t(width) * height, 0);
        ok = TIFFReadRGBAImageOriented(tif, width, height, stored.data(), orientation, 1) != 0;
    }
    TIFFClose(tif);
    if (!ok)
        return std::nullopt;
    const Orientation o = OrientationFromTag(orientation);
    const int w = int(width), h = int(height);
    reference.width = SwapsAxes(o) ? h : w;
    reference.height = SwapsAxes(o) ? w : h;
    reference.abgr.resize(stored.size());
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const auto [sx, sy] = StoredPoint(o, x, y, w, h);
            reference.abgr[std::size_t(y) * std::size_t(reference.width) + std::size_t(x)] =
                stored[std::size_t(sy) * std::size_t(w) + std::size_t(sx)];
        }
    }
    return reference;
}

uint32_t FirstIfdOffset(const QByteArray& bytes) {
    if (bytes.size() < 8)
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    if (p[0] == 'I')
        return uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
    return (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | uint32_t(p[7]);
}

} // namespace vistrel::formats::testing
