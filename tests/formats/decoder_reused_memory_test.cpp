// Big pictures may land in the memory of the picture freed just before, with
// its pixels still there: every decoder must write every pixel. The memory is
// first filled with a colour no fixture has, freed, and then decoded into.

#include "decoder_test_support.h"
#include "gif_fixtures.h"
#include "png_fixtures.h"
#include "tiff_fixtures.h"

#include "formats/common/large_buffer.h"
#include "formats/decoders/gif/gif_graphic.h"
#include "formats/decoders/png/png_graphic.h"
#include "formats/decoders/tiff/tiff_graphic.h"

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

namespace vistrel::formats::testing {
namespace {

// Above the huge-page threshold, so the memory comes from the kept mapping.
constexpr int Width = 1100;
constexpr int Height = 1000;

void LeaveStalePixelsBehind() {
    LargeBuffer::ReleaseKeptMapping();
    QImage stale = AllocateLargeImage(Width, Height);
    ASSERT_FALSE(stale.isNull());
    stale.fill(0x12345678u);
}

DecodeOutcome DecodeOverStaleMemory(TDecoderGraphic& decoder, const QByteArray& bytes) {
    LeaveStalePixelsBehind();
    return Decode(decoder, bytes);
}

class PngReusedMemoryTest : public ::testing::TestWithParam<bool> {};

TEST_P(PngReusedMemoryTest, EveryPixelIsWritten) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB_ALPHA, 8, GetParam(), false, Width, Height});
    TPNGGraphic decoder;
    const DecodeOutcome outcome = DecodeOverStaleMemory(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString();
    EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "");
}

INSTANTIATE_TEST_SUITE_P(PlainAndInterlaced, PngReusedMemoryTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Adam7" : "Plain"; });

class TiffReusedMemoryTest : public ::testing::TestWithParam<TiffRecipe> {};

TEST_P(TiffReusedMemoryTest, EveryPixelIsWritten) {
    const TiffFixture fixture = MakeTiff(GetParam());
    const std::optional<TiffReference> reference = LibtiffReference(fixture.bytes);
    ASSERT_TRUE(reference.has_value());
    TTIFFGraphic decoder;
    const DecodeOutcome outcome = DecodeOverStaleMemory(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString();
    EXPECT_EQ(
        FirstPremultipliedDifference(outcome.image, reference->abgr, reference->width, reference->height),
        "");
}

INSTANTIATE_TEST_SUITE_P(
    BothReaders, TiffReusedMemoryTest,
    ::testing::Values(
        TiffRecipe{TiffKind::Rgb, 8, COMPRESSION_LZW, 7, false, 1, 1, Width, Height},
        TiffRecipe{TiffKind::Grey, 8, COMPRESSION_NONE, 0, false, 1, 1, Width, Height},
        TiffRecipe{TiffKind::Palette, 8, COMPRESSION_LZW, 0, false, ORIENTATION_BOTLEFT, 1, Width, Height},
        TiffRecipe{TiffKind::Rgb, 16, COMPRESSION_NONE, 9, false, ORIENTATION_BOTRIGHT, 1, Width, Height}),
    [](const auto& p) { return TiffRecipeName(p.param); });

class GifReusedMemoryTest : public ::testing::TestWithParam<GifRecipe> {};

TEST_P(GifReusedMemoryTest, EveryPixelIsWritten) {
    const GifFixture fixture = MakeGif(GetParam());
    TGIFGraphic decoder;
    const DecodeOutcome outcome = DecodeOverStaleMemory(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString();
    EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "");
}

INSTANTIATE_TEST_SUITE_P(Frames, GifReusedMemoryTest,
                         ::testing::Values(GifRecipe{"FullScreen", Width, Height, 0, 0, Width, Height, true},
                                           GifRecipe{"FramePartlyOnScreen", Width, Height, 100, 50, 1100, 800}),
                         [](const auto& p) { return p.param.name; });

} // namespace
} // namespace vistrel::formats::testing
