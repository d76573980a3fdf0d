#pragma once

// TIFF fixtures written with libtiff in the test, and libtiff's RGBA reader
// as the reference for any TIFF file.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vistrel::formats::testing {

enum class TiffKind { Rgb, RgbaStraight, RgbaPremultiplied, Grey, GreyWhiteIsZero, Palette, Cmyk, Bilevel };

struct TiffRecipe {
    TiffKind kind = TiffKind::Rgb;
    int bitsPerSample = 8;
    int compression = 1;  // COMPRESSION_*
    int rowsPerStrip = 4; // 0: tiled, 16 x 16 tiles
    bool planarSeparate = false;
    int orientation = 1; // ORIENTATION_*
    int predictor = 1;
    int width = 37;
    int height = 23;
};
std::string TiffRecipeName(const TiffRecipe& recipe);
void PrintTo(const TiffRecipe& recipe, std::ostream* os);

struct TiffFixture {
    QByteArray bytes;
    // The pixels written, as ARGB32 with straight alpha, where they follow
    // from the samples without libtiff's own arithmetic (8-bit and narrower
    // grey, RGB, straight RGBA, palette, bilevel); null otherwise.
    QImage expected;
};
TiffFixture MakeTiff(const TiffRecipe& recipe);
// Whether MakeTiff gives expected pixels for this variant.
bool HasExpectedPixels(const TiffRecipe& recipe);

// libtiff's RGBA reader (TIFFReadRGBAImageOriented, stopping at the first
// error) of the pixels as stored, turned upright by the definitions of the
// Orientation tag: the ABGR pixels, alpha premultiplied. Nothing when libtiff
// cannot open or read the file.
struct TiffReference {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> abgr;
};
std::optional<TiffReference> LibtiffReference(const QByteArray& bytes);

// The first IFD's offset from the header; 0 when there is none.
uint32_t FirstIfdOffset(const QByteArray& bytes);

} // namespace vistrel::formats::testing
