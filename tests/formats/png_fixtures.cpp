#include "png_fixtures.h"

#include "decoder_test_support.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <sstream>

namespace vistrel::formats::testing {

namespace {

int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// A sample value that varies over the picture and uses the whole range.
uint32_t Sample(const PngRecipe& recipe, int x, int y, int channel) {
    const uint32_t seed = uint32_t(x * 4099 + y * 8191 + channel * 12345 + x * y * 31);
    if (recipe.colorType == PNG_COLOR_TYPE_PALETTE) {
        const uint32_t entries = recipe.bitDepth == 8 ? 200u : (1u << recipe.bitDepth);
        return seed % entries;
    }
    return seed & ((1u << recipe.bitDepth) - 1);
}

uint32_t To8(uint32_t value, int bitDepth) {
    if (bitDepth == 16)
        return (value * 255 + 32767) / 65535; // rounded, as png_set_scale_16 does
    return value * 255 / ((1u << bitDepth) - 1);
}

struct PaletteEntry {
    uint8_t r, g, b, a;
};

PaletteEntry PaletteColour(int index, bool transparency) {
    const uint8_t alpha = transparency && index < 5 ? uint8_t((index * 67) & 0xff) : 255;
    return {uint8_t((index * 37) & 0xff), uint8_t((index * 91 + 7) & 0xff), uint8_t((index * 53 + 3) & 0xff),
            alpha};
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void AppendToByteArray(png_structp png, png_bytep data, std::size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

bool WritePng(const PngRecipe& recipe, std::vector<std::vector<uint8_t>>& rows,
              const std::vector<png_color>& palette, const std::vector<png_byte>& paletteAlpha,
              const png_color_16& transparent, QByteArray& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, &out, &AppendToByteArray, &Flush);
        png_set_IHDR(png, info, png_uint_32(recipe.width), png_uint_32(recipe.height), recipe.bitDepth,
                     recipe.colorType, recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!palette.empty())
            png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (recipe.transparency) {
            png_set_tRNS(png, info, paletteAlpha.empty() ? nullptr : paletteAlpha.data(),
                         int(paletteAlpha.size()), &transparent);
        }
        png_write_info(png, info);
        png_write_image(png, pointers.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

} // namespace

std::string PngRecipeName(const PngRecipe& recipe) {
    static const char* const Names[] = {"Grey", "?", "Rgb", "Palette", "GreyAlpha", "?", "Rgba"};
    std::ostringstream out;
    out << Names[recipe.colorType] << recipe.bitDepth << (recipe.interlaced ? "Adam7" : "")
        << (recipe.transparency ? "Trns" : "") << "_" << recipe.width << "x" << recipe.height;
    return out.str();
}

void PrintTo(const PngRecipe& recipe, std::ostream* os) {
    *os << PngRecipeName(recipe);
}

PngFixture MakePng(const PngRecipe& recipe) {
    PngFixture fixture;
    const int channels = Channels(recipe.colorType);
    const bool palette = recipe.colorType == PNG_COLOR_TYPE_PALETTE;
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    if (palette) {
        const int entries = recipe.bitDepth == 8 ? 200 : (1 << recipe.bitDepth);
        for (int i = 0; i < entries; ++i) {
            const PaletteEntry e = PaletteColour(i, recipe.transparency);
            colours.push_back({e.r, e.g, e.b});
            if (recipe.transparency && i < 5)
                alphas.push_back(e.a);
        }
    }
    // The transparent colour of grey and RGB pictures: the colour of (1, 0).
    png_color_16 key{};
    if (recipe.transparency && !palette) {
        key.gray = png_uint_16(Sample(recipe, 1, 0, 0));
        key.red = png_uint_16(Sample(recipe, 1, 0, 0));
        key.green = png_uint_16(Sample(recipe, 1, 0, 1));
        key.blue = png_uint_16(Sample(recipe, 1, 0, 2));
    }

    fixture.expected = QImage(recipe.width, recipe.height, QImage::Format_ARGB32);
    const int bitsPerRow = recipe.width * channels * recipe.bitDepth;
    std::vector<std::vector<uint8_t>> rows(std::size_t(recipe.height),
                                           std::vector<uint8_t>(std::size_t((bitsPerRow + 7) / 8), 0));
    for (int y = 0; y < recipe.height; ++y) {
        auto* expectedRow = reinterpret_cast<uint32_t*>(fixture.expected.scanLine(y));
        int bit = 0;
        for (int x = 0; x < recipe.width; ++x) {
            std::array<uint32_t, 4> s{};
            for (int c = 0; c < channels; ++c) {
                s[std::size_t(c)] = Sample(recipe, x, y, c);
                uint8_t* row = rows[std::size_t(y)].data();
                if (recipe.bitDepth == 16) {
                    row[bit / 8] = uint8_t(s[std::size_t(c)] >> 8);
                    row[bit / 8 + 1] = uint8_t(s[std::size_t(c)] & 0xff);
                } else {
                    // Samples narrower than a byte are packed from the high bits.
                    row[bit / 8] |= uint8_t(s[std::size_t(c)] << (8 - recipe.bitDepth - bit % 8));
                }
                bit += recipe.bitDepth;
            }
            const int d = recipe.bitDepth;
            uint32_t argb = 0;
            switch (recipe.colorType) {
            case PNG_COLOR_TYPE_GRAY: {
                const uint32_t alpha = recipe.transparency && s[0] == key.gray ? 0 : 255;
                argb = Argb(alpha, To8(s[0], d), To8(s[0], d), To8(s[0], d));
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                argb = Argb(To8(s[1], d), To8(s[0], d), To8(s[0], d), To8(s[0], d));
                break;
            case PNG_COLOR_TYPE_RGB: {
                const bool keyed =
                    recipe.transparency && s[0] == key.red && s[1] == key.green && s[2] == key.blue;
                argb = Argb(keyed ? 0 : 255, To8(s[0], d), To8(s[1], d), To8(s[2], d));
                break;
            }
            case PNG_COLOR_TYPE_RGB_ALPHA:
                argb = Argb(To8(s[3], d), To8(s[0], d), To8(s[1], d), To8(s[2], d));
                break;
            case PNG_COLOR_TYPE_PALETTE: {
                const PaletteEntry e = PaletteColour(int(s[0]), recipe.transparency);
                argb = Argb(e.a, e.r, e.g, e.b);
                break;
            }
            }
            expectedRow[x] = argb;
        }
    }
    if (!WritePng(recipe, rows, colours, alphas, key, fixture.bytes))
        fixture.bytes.clear();
    return fixture;
}

std::vector<PngRecipe> AllPngVariants() {
    struct Kind {
        int colorType;
        std::vector<int> depths;
        bool takesTrns;
    };
    const std::vector<Kind> kinds = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    std::vector<PngRecipe> recipes;
    for (const Kind& kind : kinds) {
        for (int depth : kind.depths) {
            for (bool interlaced : {false, true}) {
                for (bool trns : {false, true}) {
                    if (trns && !kind.takesTrns)
                        continue;
                    recipes.push_back({kind.colorType, depth, interlaced, trns, 13, 11});
                }
            }
        }
    }
    // Pictures smaller than an Adam7 block leave some passes empty.
    recipes.push_back({PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, 1, 1});
    recipes.push_back({PNG_COLOR_TYPE_GRAY, 1, true, false, 3, 2});
    recipes.push_back({PNG_COLOR_TYPE_PALETTE, 4, true, true, 9, 1});
    return recipes;
}

std::vector<PngChunk> PngChunks(const QByteArray& bytes) {
    std::vector<PngChunk> chunks;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    int offset = 8;
    while (offset + 12 <= bytes.size()) {
        const uint32_t length = (uint32_t(p[offset]) << 24) | (uint32_t(p[offset + 1]) << 16) |
                                (uint32_t(p[offset + 2]) << 8) | uint32_t(p[offset + 3]);
        if (length > uint32_t(bytes.size() - offset - 12))
            break;
        chunks.push_back({std::string(bytes.constData() + offset + 4, 4), offset, int(length)});
        offset += 12 + int(length);
    }
    return chunks;
}

QByteArray EditChunk(const QByteArray& bytes, const std::string& type, int at, const QByteArray& replacement,
                     bool fixCrc) {
    QByteArray edited = bytes;
    for (const PngChunk& chunk : PngChunks(bytes)) {
        if (chunk.type != type)
            continue;
        edited.replace(chunk.offset + 8 + at, replacement.size(), replacement);
        if (fixCrc) {
            const uint32_t crc =
                ChunkCrc(reinterpret_cast<const uchar*>(edited.constData()) + chunk.offset + 4,
                         std::size_t(chunk.length) + 4);
            const int crcAt = chunk.offset + 8 + chunk.length;
            for (int i = 0; i < 4; ++i)
                edited[crcAt + i] = char((crc >> (24 - 8 * i)) & 0xff);
        }
        break;
    }
    return edited;
}

namespace {

struct MemoryInput {
    const QByteArray* bytes;
    qsizetype position;
};

void ReadMemory(png_structp png, png_bytep out, std::size_t length) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (qsizetype(length) > input->bytes->size() - input->position)
        png_error(png, "end of data");
    std::memcpy(out, input->bytes->constData() + input->position, length);
    input->position += qsizetype(length);
}

bool ReadReference(png_structp png, png_infop info, MemoryInput& input, std::vector<uint8_t>& pixels,
                   png_uint_32& width, png_uint_32& height) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &input, &ReadMemory);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !trns)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4 || std::size_t(width) * height > (1u << 24))
        return false;
    pixels.assign(std::size_t(width) * height * 4, 0);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + std::size_t(y) * width * 4;
    png_read_image(png, rows.data());
    return true;
}

} // namespace

std::optional<QImage> LibpngReference(const QByteArray& bytes) {
    MemoryInput input{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> pixels;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const bool ok = png && info && ReadReference(png, info, input, pixels, width, height);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    for (png_uint_32 y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(int(y)));
        const uint8_t* in = pixels.data() + std::size_t(y) * width * 4;
        for (png_uint_32 x = 0; x < width; ++x, in += 4)
            out[x] = Argb(in[3], in[0], in[1], in[2]);
    }
    return image;
}

} // namespace vistrel::formats::testing
