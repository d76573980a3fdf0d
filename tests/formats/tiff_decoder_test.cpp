// TTIFFGraphic on fixtures written with libtiff in the test: layouts,
// compressions and colour kinds against the pixels written and against
// libtiff's RGBA reader; every truncation; the size limit; progress.

#include "decoder_test_support.h"
#include "tiff_fixtures.h"

#include "formats/decoders/tiff/tiff_graphic.h"
#include "formats/decoders/tiff/tiff_rows.h"

#include <gtest/gtest.h>

#include <tiffio.h>

namespace vistrel::formats::testing {
namespace {

std::vector<TiffRecipe> TiffVariants() {
    std::vector<TiffRecipe> recipes;
    for (int compression :
         {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
        for (TiffKind kind : {TiffKind::Rgb, TiffKind::RgbaStraight, TiffKind::RgbaPremultiplied,
                              TiffKind::Grey, TiffKind::GreyWhiteIsZero, TiffKind::Palette, TiffKind::Cmyk}) {
            TiffRecipe recipe;
            recipe.kind = kind;
            recipe.compression = compression;
            recipes.push_back(recipe);
        }
    }
    auto add = [&recipes](TiffRecipe recipe) { recipes.push_back(recipe); };
    // Layouts: one strip, tiles with partial tiles at the edges, planes.
    add({TiffKind::Rgb, 8, COMPRESSION_LZW, 23});
    add({TiffKind::Rgb, 8, COMPRESSION_NONE, 23});
    add({TiffKind::RgbaPremultiplied, 8, COMPRESSION_NONE, 23});
    add({TiffKind::Rgb, 8, COMPRESSION_NONE, 0});
    add({TiffKind::RgbaStraight, 8, COMPRESSION_ADOBE_DEFLATE, 0});
    add({TiffKind::Grey, 8, COMPRESSION_LZW, 0});
    add({TiffKind::Rgb, 8, COMPRESSION_NONE, 5, true});
    add({TiffKind::RgbaStraight, 8, COMPRESSION_LZW, 0, true});
    // Predictors.
    add({TiffKind::Rgb, 8, COMPRESSION_LZW, 4, false, ORIENTATION_TOPLEFT, PREDICTOR_HORIZONTAL});
    add({TiffKind::Grey, 16, COMPRESSION_ADOBE_DEFLATE, 4, false, ORIENTATION_TOPLEFT, PREDICTOR_HORIZONTAL});
    // Depths other than 8.
    for (int bits : {1, 2, 4})
        add({TiffKind::Grey, bits, COMPRESSION_NONE, 4});
    add({TiffKind::Palette, 4, COMPRESSION_PACKBITS, 4});
    add({TiffKind::Palette, 2, COMPRESSION_NONE, 4});
    for (TiffKind kind :
         {TiffKind::Rgb, TiffKind::RgbaStraight, TiffKind::RgbaPremultiplied, TiffKind::Grey, TiffKind::Cmyk})
        add({kind, 16, COMPRESSION_LZW, 4});
    add({TiffKind::Rgb, 16, COMPRESSION_NONE, 0, true});
    // Fax compressions and plain bilevel.
    for (int compression : {COMPRESSION_NONE, COMPRESSION_CCITTRLE, COMPRESSION_CCITTFAX3,
                            COMPRESSION_CCITTFAX4, COMPRESSION_PACKBITS})
        add({TiffKind::Bilevel, 1, compression, 7, false, ORIENTATION_TOPLEFT, 1, 61, 19});
    // JPEG: lossy, so only against libtiff.
    add({TiffKind::Rgb, 8, COMPRESSION_JPEG, 8, false, ORIENTATION_TOPLEFT, 1, 40, 24});
    add({TiffKind::Grey, 8, COMPRESSION_JPEG, 8, false, ORIENTATION_TOPLEFT, 1, 40, 24});
    // Every orientation, through the row readers (strips, tiles) and
    // libtiff's RGBA reader (palette).
    for (int orientation = ORIENTATION_TOPRIGHT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
        add({TiffKind::Rgb, 8, COMPRESSION_LZW, 4, false, orientation});
        add({TiffKind::Grey, 8, COMPRESSION_NONE, 0, false, orientation});
        add({TiffKind::Palette, 8, COMPRESSION_NONE, 5, false, orientation});
    }
    // Wide enough that the RGBA reader takes several bands.
    add({TiffKind::Rgb, 16, COMPRESSION_NONE, 16, false, ORIENTATION_BOTLEFT, 1, 2048, 300});
    add({TiffKind::Rgb, 16, COMPRESSION_NONE, 16, false, ORIENTATION_TOPLEFT, 1, 2048, 300});
    add({TiffKind::Palette, 8, COMPRESSION_LZW, 0, false, ORIENTATION_BOTLEFT, 1, 2048, 300});
    add({TiffKind::Rgb, 8, COMPRESSION_LZW, 16, false, ORIENTATION_TOPLEFT, 1, 2048, 300});
    return recipes;
}

class TiffVariantTest : public ::testing::TestWithParam<TiffRecipe> {};

TEST_P(TiffVariantTest, AgreesWithLibtiffsRgbaReader) {
    const TiffFixture fixture = MakeTiff(GetParam());
    ASSERT_FALSE(fixture.bytes.isEmpty()) << "libtiff could not write the fixture";
    const std::optional<TiffReference> reference = LibtiffReference(fixture.bytes);
    TTIFFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    if (!reference) { // 16-bit CMYK: beyond libtiff's RGBA reader, refused
        ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
        EXPECT_EQ(*outcome.cause, DecodeCause::Unsupported);
        return;
    }
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString() << outcome.unexpected;
    EXPECT_EQ(
        FirstPremultipliedDifference(outcome.image, reference->abgr, reference->width, reference->height),
        "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffVariantTest, ::testing::ValuesIn(TiffVariants()),
                         [](const auto& p) { return TiffRecipeName(p.param); });

// Variants whose pixels follow from the samples written (the others are
// checked against libtiff only).
std::vector<TiffRecipe> VariantsWithExpectedPixels() {
    std::vector<TiffRecipe> recipes;
    for (const TiffRecipe& recipe : TiffVariants()) {
        if (HasExpectedPixels(recipe))
            recipes.push_back(recipe);
    }
    return recipes;
}

class TiffWrittenPixelsTest : public ::testing::TestWithParam<TiffRecipe> {};

TEST_P(TiffWrittenPixelsTest, DecodesToThePixelsWritten) {
    const TiffFixture fixture = MakeTiff(GetParam());
    ASSERT_FALSE(fixture.expected.isNull());
    TTIFFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString() << outcome.unexpected;
    EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffWrittenPixelsTest, ::testing::ValuesIn(VariantsWithExpectedPixels()),
                         [](const auto& p) { return TiffRecipeName(p.param); });

// libtiff writes the directory after the pixels: every prefix that cuts into
// the data or the directory is refused. A prefix that only loses the tail of
// the directory (the next-directory link) may still give the whole picture.
class TiffTruncationTest : public ::testing::TestWithParam<TiffRecipe> {};

TEST_P(TiffTruncationTest, EveryPrefixGivesAnErrorOrTheWholePicture) {
    const TiffFixture fixture = MakeTiff(GetParam());
    ASSERT_FALSE(fixture.bytes.isEmpty());
    const std::optional<TiffReference> reference = LibtiffReference(fixture.bytes);
    ASSERT_TRUE(reference.has_value());
    const int directory = int(FirstIfdOffset(fixture.bytes));
    ASSERT_GT(directory, 8);
    for (int length = 0; length < fixture.bytes.size(); ++length) {
        TTIFFGraphic decoder;
        const DecodeOutcome outcome = Decode(decoder, fixture.bytes.left(length));
        ASSERT_EQ(outcome.unexpected, "") << "prefix of " << length << " bytes";
        if (length <= directory) {
            ASSERT_TRUE(outcome.refused()) << "prefix of " << length << " bytes decoded";
        } else if (outcome.decoded()) {
            EXPECT_EQ(FirstPremultipliedDifference(outcome.image, reference->abgr, reference->width,
                                                   reference->height),
                      "")
                << "prefix of " << length << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SmallFixtures, TiffTruncationTest,
    ::testing::Values(TiffRecipe{TiffKind::Rgb, 8, COMPRESSION_LZW, 3, false, 1, 1, 9, 7},
                      TiffRecipe{TiffKind::Palette, 8, COMPRESSION_NONE, 0, false, 1, 1, 9, 7},
                      TiffRecipe{TiffKind::Grey, 8, COMPRESSION_NONE, 3, false, 1, 1, 9, 7},
                      TiffRecipe{TiffKind::Bilevel, 1, COMPRESSION_CCITTFAX4, 7, false, 1, 1, 40, 9},
                      TiffRecipe{TiffKind::Rgb, 16, COMPRESSION_ADOBE_DEFLATE, 2, false, 1, 1, 9, 7}),
    [](const auto& p) { return TiffRecipeName(p.param); });

TEST(TiffTruncation, DataCutShortWithTheDirectoryIntactIsAStreamReadError) {
    // Move the data past the end by rewriting the first strip's offset.
    const TiffFixture fixture = MakeTiff({TiffKind::Rgb, 8, COMPRESSION_NONE, 23, false, 1, 1, 9, 23});
    ASSERT_FALSE(fixture.bytes.isEmpty());
    QByteArray damaged = fixture.bytes;
    const auto* p = reinterpret_cast<const uchar*>(damaged.constData());
    const int directory = int(FirstIfdOffset(damaged));
    const int entries = p[directory] | (p[directory + 1] << 8);
    bool found = false;
    for (int i = 0; i < entries; ++i) {
        const int entry = directory + 2 + 12 * i;
        if ((p[entry] | (p[entry + 1] << 8)) == TIFFTAG_STRIPOFFSETS) {
            const uint32_t beyond = uint32_t(damaged.size() - 10);
            for (int b = 0; b < 4; ++b)
                damaged[entry + 8 + b] = char((beyond >> (8 * b)) & 0xff);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    TTIFFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, damaged);
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, DecodeCause::Truncated);
    EXPECT_EQ(outcome.message.toStdString(), "Stream read error in TIFF file.");
}

TEST(TiffHeader, FilesThatAreNotTiffAreRefused) {
    const QByteArray notTiff[] = {QByteArray(),
                                  QByteArray("II*\0", 4),
                                  QByteArray("II*\0\x08\0\0\0", 8),
                                  QByteArray("MM\0*\0\0\0\x08\0\0\0\0\0\0\0\0", 16),
                                  QByteArray("II+\0\x10\0\0\0\0\0\0\0\0\0\0\0", 16),
                                  QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)};
    for (const QByteArray& bytes : notTiff) {
        TTIFFGraphic decoder;
        const DecodeOutcome outcome = Decode(decoder, bytes);
        ASSERT_EQ(outcome.unexpected, "");
        ASSERT_TRUE(outcome.refused()) << bytes.toHex().toStdString();
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("TIFF"))) << outcome.message.toStdString();
    }
}

// Rewrites the width and height entries of the first directory.
QByteArray WithSize(const QByteArray& bytes, uint32_t width, uint32_t height) {
    QByteArray out = bytes;
    const auto* p = reinterpret_cast<const uchar*>(out.constData());
    const int directory = int(FirstIfdOffset(out));
    const int entries = p[directory] | (p[directory + 1] << 8);
    for (int i = 0; i < entries; ++i) {
        const int entry = directory + 2 + 12 * i;
        const int tag = p[entry] | (p[entry + 1] << 8);
        const int type = p[entry + 2] | (p[entry + 3] << 8);
        if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH)
            continue;
        const uint32_t value = tag == TIFFTAG_IMAGEWIDTH ? width : height;
        const int bytesOfValue = type == TIFF_SHORT ? 2 : 4;
        for (int b = 0; b < bytesOfValue; ++b)
            out[entry + 8 + b] = char((value >> (8 * b)) & 0xff);
    }
    return out;
}

TEST(TiffLimits, ADirectoryClaimingTenGigapixelsIsRefusedAsTooLarge) {
    const TiffFixture fixture = MakeTiff({TiffKind::Rgb, 8, COMPRESSION_NONE, 4, false, 1, 1, 8, 8});
    ASSERT_FALSE(fixture.bytes.isEmpty());
    TTIFFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, WithSize(fixture.bytes, 100000, 100000));
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, DecodeCause::TooLarge);
}

TEST(TiffLimits, ALowerPixelLimitRefusesAPictureAboveIt) {
    const TiffFixture fixture = MakeTiff({TiffKind::Grey, 8, COMPRESSION_NONE, 4, false, 1, 1, 10, 10});
    TTIFFGraphic decoder;
    decoder.setPixelLimit(99);
    DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(*outcome.cause, DecodeCause::TooLarge);
    decoder.setPixelLimit(100);
    outcome = Decode(decoder, fixture.bytes);
    EXPECT_TRUE(outcome.decoded());
}

TEST(TiffLimits, AnUnreadableSampleDepthIsRefused) {
    // 12-bit samples are beyond libtiff's RGBA reader.
    const TiffFixture fixture = MakeTiff({TiffKind::Grey, 8, COMPRESSION_NONE, 4, false, 1, 1, 8, 8});
    QByteArray bytes = fixture.bytes;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const int directory = int(FirstIfdOffset(bytes));
    const int entries = p[directory] | (p[directory + 1] << 8);
    for (int i = 0; i < entries; ++i) {
        const int entry = directory + 2 + 12 * i;
        if ((p[entry] | (p[entry + 1] << 8)) == TIFFTAG_BITSPERSAMPLE)
            bytes[entry + 8] = char(12);
    }
    TTIFFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, bytes);
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(outcome.message.toStdString(), "Cannot load image. Invalid or unexpected TIFF image format.");
}

class TiffProgressTest : public ::testing::TestWithParam<TiffRecipe> {};

TEST_P(TiffProgressTest, ReportsStartingRunningEndingInOrder) {
    const TiffFixture fixture = MakeTiff(GetParam());
    TTIFFGraphic decoder;
    ProgressLog log;
    decoder.setProgressHandler(log.handler());
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString();
    EXPECT_EQ(log.checkOrder(QStringLiteral("Loading data...")), "");
}

INSTANTIATE_TEST_SUITE_P(
    BothReaders, TiffProgressTest,
    ::testing::Values(TiffRecipe{TiffKind::Rgb, 8, COMPRESSION_LZW, 4, false, 1, 1, 30, 200},
                      TiffRecipe{TiffKind::Cmyk, 8, COMPRESSION_LZW, 4, false, 1, 1, 30, 200},
                      TiffRecipe{TiffKind::Rgb, 16, COMPRESSION_NONE, 16, false, 1, 1, 2048, 300}),
    [](const auto& p) { return TiffRecipeName(p.param); });

TEST(TiffRows, UnpremultiplyingThenPremultiplyingGivesTheValueBack) {
    for (uint32_t alpha = 1; alpha < 256; ++alpha) {
        for (uint32_t value = 0; value <= alpha; ++value) {
            const uint32_t straight = tiff_rows::Unpremultiply(value, alpha);
            ASSERT_EQ((alpha * straight + 127) / 255, value) << "alpha " << alpha << " value " << value;
        }
    }
}

TEST(TiffRows, TheRgbaRastersByteOrderBecomesArgb) {
    uint32_t pixels[3] = {0xff332211u, 0x80402010u, 0x00ffffffu};
    tiff_rows::AbgrPremultipliedToArgb(pixels, 3, true);
    EXPECT_EQ(pixels[0], 0xff112233u);
    EXPECT_EQ(pixels[1], 0x80204080u); // 0x10,0x20,0x40 at alpha 0x80, straight again
    EXPECT_EQ(pixels[2], 0u);
}

TEST(TiffClass, TheDescriptorCreatesATiffDecoder) {
    EXPECT_STREQ(TTIFFGraphicClass.name, "TTIFFGraphic");
    ASSERT_NE(TTIFFGraphicClass.create, nullptr);
    const std::unique_ptr<TDecoderGraphic> decoder = TTIFFGraphicClass.create();
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->formatName(), QStringLiteral("TIFF"));
    const TiffFixture fixture = MakeTiff({TiffKind::Palette, 8, COMPRESSION_LZW, 4, false, 1, 1, 5, 5});
    const DecodeOutcome outcome = Decode(*decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded());
    EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "");
}

} // namespace
} // namespace vistrel::formats::testing
