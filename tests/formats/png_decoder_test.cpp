// TPNGGraphic on fixtures written with libpng in the test: every colour type
// and depth against the pixels written, every truncation, damaged chunks, the
// size limit and progress.

#include "decoder_test_support.h"
#include "png_fixtures.h"

#include "formats/decoders/png/png_graphic.h"

#include <gtest/gtest.h>

#include <png.h>

namespace vistrel::formats::testing {
namespace {

class PngVariantTest : public ::testing::TestWithParam<PngRecipe> {};

TEST_P(PngVariantTest, DecodesToThePixelsWritten) {
    const PngFixture fixture = MakePng(GetParam());
    ASSERT_FALSE(fixture.bytes.isEmpty()) << "libpng could not write the fixture";
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString() << outcome.unexpected;
    EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "");
}

TEST_P(PngVariantTest, AgreesWithLibpngReadingTheSameFile) {
    const PngFixture fixture = MakePng(GetParam());
    const std::optional<QImage> reference = LibpngReference(fixture.bytes);
    ASSERT_TRUE(reference.has_value());
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString() << outcome.unexpected;
    EXPECT_EQ(FirstDifference(outcome.image, *reference), "");
}

INSTANTIATE_TEST_SUITE_P(AllColourTypes, PngVariantTest, ::testing::ValuesIn(AllPngVariants()),
                         [](const auto& p) { return PngRecipeName(p.param); });

// Every prefix of a file ends in our error, except prefixes that hold all the
// image data (only IEND is missing), which give the whole picture: the chunks
// after the image data are not read.
class PngTruncationTest : public ::testing::TestWithParam<PngRecipe> {};

TEST_P(PngTruncationTest, EveryPrefixGivesAnErrorOrTheWholePicture) {
    const PngFixture fixture = MakePng(GetParam());
    ASSERT_FALSE(fixture.bytes.isEmpty());
    int endOfImageData = 0;
    for (const PngChunk& chunk : PngChunks(fixture.bytes)) {
        if (chunk.type == "IDAT")
            endOfImageData = chunk.offset + 12 + chunk.length;
    }
    ASSERT_GT(endOfImageData, 0);
    for (int length = 0; length < fixture.bytes.size(); ++length) {
        TPNGGraphic decoder;
        const DecodeOutcome outcome = Decode(decoder, fixture.bytes.left(length));
        ASSERT_EQ(outcome.unexpected, "") << "prefix of " << length << " bytes";
        if (length < endOfImageData) {
            ASSERT_TRUE(outcome.refused()) << "prefix of " << length << " bytes decoded";
            if (length >= 8 + 25) { // past the signature and IHDR the data simply ends
                EXPECT_EQ(*outcome.cause, DecodeCause::Truncated) << "prefix of " << length << " bytes";
            }
        } else {
            ASSERT_TRUE(outcome.decoded())
                << "prefix of " << length << " bytes: " << outcome.message.toStdString();
            EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "")
                << "prefix of " << length << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SmallFixtures, PngTruncationTest,
                         ::testing::Values(PngRecipe{PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 9, 7},
                                           PngRecipe{PNG_COLOR_TYPE_PALETTE, 4, true, true, 9, 7},
                                           PngRecipe{PNG_COLOR_TYPE_GRAY, 16, true, true, 9, 7}),
                         [](const auto& p) { return PngRecipeName(p.param); });

struct PngDamage {
    const char* name;
    const char* chunk;
    int at;
    QByteArray replacement;
    bool fixCrc;
    DecodeCause expected;
    const char* message;
};

void PrintTo(const PngDamage& damage, std::ostream* os) {
    *os << damage.name;
}

class PngDamageTest : public ::testing::TestWithParam<PngDamage> {};

TEST_P(PngDamageTest, GivesTheMatchingError) {
    const PngDamage& damage = GetParam();
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB, 8, false, false, 16, 16});
    const QByteArray damaged =
        EditChunk(fixture.bytes, damage.chunk, damage.at, damage.replacement, damage.fixCrc);
    ASSERT_NE(damaged, fixture.bytes);
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, damaged);
    ASSERT_EQ(outcome.unexpected, "");
    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(*outcome.cause, damage.expected);
    EXPECT_EQ(outcome.message.toStdString(), damage.message);
}

constexpr const char* Invalid = "Cannot load image. Invalid or unexpected PNG image format.";
constexpr const char* CrcMessage = "Cannot load image. CRC error found in PNG file.";
constexpr const char* Compression = "Cannot load image. Compression error found in PNG file.";

INSTANTIATE_TEST_SUITE_P(
    Chunks, PngDamageTest,
    ::testing::Values(
        PngDamage{"WidthChangedCrcKept", "IHDR", 3, QByteArray(1, '\x11'), false, DecodeCause::Crc,
                  CrcMessage},
        PngDamage{"ZeroWidth", "IHDR", 0, QByteArray(4, '\0'), true, DecodeCause::BadHeader, Invalid},
        PngDamage{"BitDepthThree", "IHDR", 8, QByteArray(1, '\x03'), true, DecodeCause::BadHeader, Invalid},
        PngDamage{"ColourTypeFive", "IHDR", 9, QByteArray(1, '\x05'), true, DecodeCause::BadHeader, Invalid},
        PngDamage{"InterlaceMethodTwo", "IHDR", 12, QByteArray(1, '\x02'), true, DecodeCause::BadHeader,
                  Invalid},
        PngDamage{"ZlibHeaderBroken", "IDAT", 0, QByteArray("\x78\x00", 2), true, DecodeCause::BadData,
                  Compression},
        PngDamage{"DeflateBlockTypeThree", "IDAT", 2, QByteArray(1, '\x07'), true, DecodeCause::BadData,
                  Compression}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PngDamage, AWrongAdlerChecksumIsACompressionError) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB, 8, false, false, 16, 16});
    std::vector<PngChunk> chunks = PngChunks(fixture.bytes);
    const auto idat =
        std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "IDAT"; });
    ASSERT_NE(idat, chunks.end());
    const QByteArray damaged =
        EditChunk(fixture.bytes, "IDAT", idat->length - 1,
                  QByteArray(1, char(fixture.bytes[idat->offset + 8 + idat->length - 1] ^ 0x01)), true);
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, damaged);
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, DecodeCause::BadData);
    EXPECT_EQ(outcome.message.toStdString(), Compression);
}

TEST(PngDamage, AWrongImageDataCrcIsACrcError) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB, 8, false, false, 16, 16});
    std::vector<PngChunk> chunks = PngChunks(fixture.bytes);
    const auto idat =
        std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "IDAT"; });
    ASSERT_NE(idat, chunks.end());
    QByteArray damaged = fixture.bytes;
    damaged[idat->offset + 8 + idat->length] = char(damaged[idat->offset + 8 + idat->length] ^ 0x40);
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, damaged);
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, DecodeCause::Crc);
    EXPECT_EQ(outcome.message.toStdString(), CrcMessage);
}

TEST(PngSignature, AFileThatIsNotPngIsRefused) {
    TPNGGraphic decoder;
    for (const QByteArray& bytes : {QByteArray(), QByteArray("GIF89a\x01\x00\x01\x00", 10),
                                    QByteArray("\x89PNG\r\n\x1a", 7), QByteArray("\x89PNG\r\n\x1a\x0b", 8)}) {
        const DecodeOutcome outcome = Decode(decoder, bytes);
        ASSERT_TRUE(outcome.refused());
        EXPECT_EQ(*outcome.cause, DecodeCause::BadHeader);
        EXPECT_EQ(outcome.message.toStdString(), Invalid);
    }
}

TEST(PngLimits, AHeaderClaimingTenGigapixelsIsRefusedAsTooLarge) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB, 8, false, false, 4, 4});
    // 100000 x 100000, with a correct CRC: only the size is wrong.
    const QByteArray huge =
        EditChunk(fixture.bytes, "IHDR", 0, QByteArray("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8), true);
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, huge);
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, DecodeCause::TooLarge);
    EXPECT_NE(outcome.message.indexOf(QStringLiteral("100000")), -1) << outcome.message.toStdString();
}

TEST(PngLimits, ALowerPixelLimitRefusesAPictureAboveIt) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB, 8, false, false, 13, 11});
    TPNGGraphic decoder;
    decoder.setPixelLimit(13 * 11 - 1);
    DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(*outcome.cause, DecodeCause::TooLarge);
    decoder.setPixelLimit(13 * 11);
    outcome = Decode(decoder, fixture.bytes);
    EXPECT_TRUE(outcome.decoded());
}

TEST(PngLimits, AWidthAboveTheRowCapIsRefused) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_GRAY, 1, false, false, 4, 1});
    // 2^24 + 1 pixels wide and 1 high: within the pixel limit, beyond the row cap.
    const QByteArray wide = EditChunk(fixture.bytes, "IHDR", 0, QByteArray("\x01\x00\x00\x01", 4), true);
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, wide);
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, DecodeCause::BadHeader);
}

class PngProgressTest : public ::testing::TestWithParam<bool> {};

TEST_P(PngProgressTest, ReportsStartingRunningEndingInOrder) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB_ALPHA, 8, GetParam(), false, 40, 230});
    TPNGGraphic decoder;
    ProgressLog log;
    decoder.setProgressHandler(log.handler());
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded());
    EXPECT_EQ(log.checkOrder(QStringLiteral("Loading data...")), "");
    EXPECT_GT(log.entries.size(), 50u); // rows are reported as they come
}

TEST_P(PngProgressTest, AFailedLoadStillEndsTheStage) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB_ALPHA, 8, GetParam(), false, 40, 230});
    TPNGGraphic decoder;
    ProgressLog log;
    decoder.setProgressHandler(log.handler());
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes.left(fixture.bytes.size() / 2));
    ASSERT_TRUE(outcome.refused());
    ASSERT_FALSE(log.entries.empty());
    EXPECT_EQ(log.entries.front().stage, ProgressStage::Starting);
    EXPECT_EQ(log.entries.back().stage, ProgressStage::Ending);
}

INSTANTIATE_TEST_SUITE_P(PlainAndInterlaced, PngProgressTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Adam7" : "Plain"; });

TEST(PngProgress, AHandlerThatThrowsAbandonsTheLoadCleanly) {
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_RGB, 8, false, false, 20, 100});
    TPNGGraphic decoder;
    struct Abandon {};
    decoder.setProgressHandler([](ProgressStage stage, int percent, const QString&) {
        if (stage == ProgressStage::Running && percent >= 50)
            throw Abandon{};
    });
    EXPECT_THROW(
        decoder.decode(reinterpret_cast<const uchar*>(fixture.bytes.constData()), fixture.bytes.size()),
        Abandon);
}

TEST(PngClass, TheDescriptorCreatesAPngDecoder) {
    EXPECT_STREQ(TPNGGraphicClass.name, "TPNGGraphic");
    ASSERT_NE(TPNGGraphicClass.create, nullptr);
    EXPECT_TRUE(TPNGGraphicClass.isDecoder());
    const std::unique_ptr<TDecoderGraphic> decoder = TPNGGraphicClass.create();
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->formatName(), QStringLiteral("PNG"));
    const PngFixture fixture = MakePng({PNG_COLOR_TYPE_PALETTE, 8, false, true, 5, 3});
    const DecodeOutcome outcome = Decode(*decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded());
    EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "");
}

} // namespace
} // namespace vistrel::formats::testing
