#pragma once

// PNG fixtures written with libpng in the test, the pixels we expect from
// them computed from the samples we wrote, and libpng's own reading of a file
// as the reference for real files.

#include <QByteArray>
#include <QImage>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vistrel::formats::testing {

struct PngRecipe {
    int colorType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    bool transparency = false; // a tRNS chunk
    int width = 13;
    int height = 11;
};
std::string PngRecipeName(const PngRecipe& recipe);
void PrintTo(const PngRecipe& recipe, std::ostream* os);

struct PngFixture {
    QByteArray bytes;
    QImage expected; // ARGB32, straight alpha
};
PngFixture MakePng(const PngRecipe& recipe);

// Every colour type with every bit depth it allows, plain and interlaced, and
// with tRNS where the colour type takes one.
std::vector<PngRecipe> AllPngVariants();

struct PngChunk {
    std::string type;
    int offset = 0; // of the length field
    int length = 0; // of the data
};
std::vector<PngChunk> PngChunks(const QByteArray& bytes);

// Replaces `count` data bytes of the first chunk of `type` at `at` and, when
// `fixCrc`, writes the chunk's CRC anew so that only the change is wrong.
QByteArray EditChunk(const QByteArray& bytes, const std::string& type, int at, const QByteArray& replacement,
                     bool fixCrc);

// libpng's own decode to 8-bit RGBA: png_set_expand, png_set_scale_16,
// png_set_gray_to_rgb, an opaque alpha where none is stored, png_read_image.
// Nothing when libpng refuses the file.
std::optional<QImage> LibpngReference(const QByteArray& bytes);

} // namespace vistrel::formats::testing
