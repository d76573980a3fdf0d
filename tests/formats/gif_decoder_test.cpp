// TGIFGraphic on fixtures written with giflib in the test: the first frame on
// its screen, against the pixels written and giflib's own decode; every
// truncation; damaged records; limits; progress.

#include "decoder_test_support.h"
#include "gif_fixtures.h"

#include "formats/decoders/gif/gif_graphic.h"

#include <gtest/gtest.h>

namespace vistrel::formats::testing {
namespace {

// Each recipe fills GifRecipe by position: name, screen size, frame left and top, frame size,
// interlaced, transparent index, local table, colour bits, second frame, extensions. Fields left
// out keep the header's defaults, so FullScreen is a plain 20 x 15 frame of 256 colours. Inserting
// a field in the middle of the struct would shift the values here.
std::vector<GifRecipe> GifVariants() {
    std::vector<GifRecipe> recipes;
    auto add = [&recipes](GifRecipe recipe) { recipes.push_back(recipe); };
    add({"FullScreen"});
    add({"Interlaced", 20, 15, 0, 0, 20, 15, true});
    // Eleven rows split unevenly over the four passes: 0 and 8, then 4, then 2, 6 and 10, then the
    // five odd rows.
    add({"InterlacedOddHeights", 9, 11, 0, 0, 9, 11, true});
    // With a single row only the first pass has anything to store; the other three start below the
    // frame and must be passed over.
    add({"InterlacedOneRow", 9, 1, 0, 0, 9, 1, true});
    add({"Transparent", 20, 15, 0, 0, 20, 15, false, 3});
    add({"TransparentLocalColours", 20, 15, 0, 0, 20, 15, false, 5, true});
    add({"FrameInsideScreen", 30, 25, 4, 6, 11, 9});
    add({"FrameInsideScreenInterlaced", 30, 25, 4, 6, 11, 9, true, 2});
    // The frame ends at column 27 and row 21 of a 20 x 15 screen, so only its first 8 columns and
    // 6 rows show.
    add({"FrameReachingPastScreen", 20, 15, 12, 9, 15, 12});
    // Left 25 lies beyond the 20 columns, so no pixel lands: the picture expected is wholly
    // transparent, and decoding must still succeed.
    add({"FrameEntirelyOutsideScreen", 20, 15, 25, 2, 4, 4});
    add({"TwoColours", 20, 15, 0, 0, 20, 15, false, -1, false, 1});
    add({"SixteenLocalColours", 20, 15, 0, 0, 20, 15, false, -1, true, 4});
    add({"SecondFrameIgnored", 20, 15, 2, 2, 10, 10, false, -1, false, 8, true});
    // Transparency is asked for as well, so the control block comes after the comment and the
    // application block and has to be found behind them.
    add({"ExtensionsBeforeTheFrame", 20, 15, 0, 0, 20, 15, false, 7, false, 8, false, true});
    return recipes;
}

class GifVariantTest : public ::testing::TestWithParam<GifRecipe> {};

// The expected picture is computed from the recipe's formula and not read back from the file, so a
// mistake in the decoder cannot hide in it. Empty bytes mean that writing the fixture failed,
// which says nothing about the decoder.
TEST_P(GifVariantTest, DrawsTheFirstFrameAsWritten) {
    const GifFixture fixture = MakeGif(GetParam());
    ASSERT_FALSE(fixture.bytes.isEmpty()) << "giflib could not write the fixture";
    TGIFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString() << outcome.unexpected;
    EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "");
}

// A second opinion on the same bytes: here the reference comes from reading the file, so a fixture
// whose expected picture was drawn wrongly would not pass both tests.
TEST_P(GifVariantTest, AgreesWithGiflibsOwnDecode) {
    const GifFixture fixture = MakeGif(GetParam());
    const std::optional<QImage> reference = GiflibReference(fixture.bytes);
    ASSERT_TRUE(reference.has_value());
    TGIFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString();
    EXPECT_EQ(FirstDifference(outcome.image, *reference), "");
}

// gtest uses the recipe's name as the test's suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frames, GifVariantTest, ::testing::ValuesIn(GifVariants()),
                         [](const auto& p) { return p.param.name; });

// Every prefix that ends before the first frame's data does is refused; a
// prefix holding the whole first frame shows it (what follows is not read).
class GifTruncationTest : public ::testing::TestWithParam<GifRecipe> {};

// Tries each length from 0 up to one byte short of the whole file. shortestGood stays -1 until a
// prefix decodes; from then on each longer prefix must decode too, and to the same pixels. For a
// recipe with one frame only the last prefix tried, the file without its trailer, may show.
TEST_P(GifTruncationTest, EveryPrefixGivesAnErrorOrTheWholeFirstFrame) {
    const GifFixture fixture = MakeGif(GetParam());
    ASSERT_FALSE(fixture.bytes.isEmpty());
    int shortestGood = -1;
    for (int length = 0; length < fixture.bytes.size(); ++length) {
        TGIFGraphic decoder;
        const DecodeOutcome outcome = Decode(decoder, fixture.bytes.left(length));
        ASSERT_EQ(outcome.unexpected, "") << "prefix of " << length << " bytes";
        if (outcome.decoded()) {
            if (shortestGood < 0)
                shortestGood = length;
            EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "")
                << "prefix of " << length << " bytes";
        } else {
            EXPECT_LT(shortestGood, 0)
                << "prefix of " << length << " bytes refused after a shorter one showed";
            // The first 13 bytes are the signature and the screen description. A shorter prefix
            // must still be refused, but its cause is left open.
            if (length >= 13) { // past the header the data simply ends
                EXPECT_EQ(*outcome.cause, DecodeCause::Truncated) << "prefix of " << length << " bytes";
            }
        }
    }
    // The frame's data ends with an empty block; everything before it is needed.
    EXPECT_EQ(shortestGood, fixture.endOfFirstFrame);
}

// The frames are small because the test decodes once for each byte of the file. TwoFrames is the
// case where many prefixes go on past the first frame.
INSTANTIATE_TEST_SUITE_P(SmallFixtures, GifTruncationTest,
                         ::testing::Values(GifRecipe{"Plain", 9, 7, 0, 0, 9, 7},
                                           GifRecipe{"InterlacedTransparent", 9, 7, 1, 1, 7, 5, true, 2, true,
                                                   4},
                                           GifRecipe{"TwoFrames", 9, 7, 0, 0, 9, 7, false, -1, false, 8, true}),
                         [](const auto& p) { return p.param.name; });

constexpr const char* Invalid = "Cannot load image. Invalid or unexpected GIF image format.";

// Overwrites as many bytes as the replacement holds, so the length and all later offsets stay as
// they were. The array is taken by value, which leaves the caller's fixture untouched for the next
// case.
QByteArray Patched(QByteArray bytes, int at, const QByteArray& replacement) {
    bytes.replace(at, replacement.size(), replacement);
    return bytes;
}

TEST(GifDamage, TheHeaderAndScreenAreChecked) {
    const GifFixture fixture = MakeGif({"Plain", 9, 7, 0, 0, 9, 7});
    struct Case {
        const char* what;
        QByteArray bytes;
        DecodeCause cause;
    };
    // Width and height are two bytes each, at offsets 6 and 8. The first record starts at 13 + 3 *
    // 256 = 781, right after the global table, since this recipe writes no extensions; the last
    // two cases cut the file there and put a single byte in its place.
    const Case cases[] = {
        {"not GIF", Patched(fixture.bytes, 0, "JIF"), DecodeCause::BadHeader},
        {"zero screen width", Patched(fixture.bytes, 6, QByteArray(2, '\0')), DecodeCause::BadHeader},
        {"zero screen height", Patched(fixture.bytes, 8, QByteArray(2, '\0')), DecodeCause::BadHeader},
        {"a trailer before any frame", fixture.bytes.left(13 + 3 * 256) + ';', DecodeCause::BadHeader},
        {"an unknown record", fixture.bytes.left(13 + 3 * 256) + '\x07', DecodeCause::BadHeader},
    };
    for (const Case& c : cases) {
        TGIFGraphic decoder;
        const DecodeOutcome outcome = Decode(decoder, c.bytes);
        ASSERT_EQ(outcome.unexpected, "") << c.what;
        ASSERT_TRUE(outcome.refused()) << c.what;
        EXPECT_EQ(*outcome.cause, c.cause) << c.what;
        EXPECT_EQ(outcome.message.toStdString(), Invalid) << c.what;
    }
}

// Eight bytes of 0xff hold seven 9-bit codes of 511, while a fresh table for 8-bit pixels ends at
// 257. The block lengths stay intact, so the fault lies in the codes and must not be reported as a
// truncation.
TEST(GifDamage, ALzwCodeOutOfRangeIsACompressionError) {
    const GifFixture fixture = MakeGif({"Plain", 9, 7, 0, 0, 9, 7});
    // Header 13 + colour table 768 + image descriptor 10 + code size 1 + block length 1.
    const int data = 13 + 768 + 10 + 2;
    QByteArray damaged = fixture.bytes;
    // The bound spares the last two bytes, the empty block that ends the data and the trailer.
    for (int i = data; i < data + 8 && i < damaged.size() - 2; ++i)
        damaged[i] = '\xff';
    TGIFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, damaged);
    ASSERT_EQ(outcome.unexpected, "");
    ASSERT_TRUE(outcome.refused());
    EXPECT_EQ(*outcome.cause, DecodeCause::BadData);
    EXPECT_EQ(outcome.message.toStdString(), "Cannot load image. Compression error found in GIF file.");
}

TEST(GifDamage, AFrameOfZeroWidthIsRefused) {
    const GifFixture fixture = MakeGif({"Plain", 9, 7, 0, 0, 9, 7});
    TGIFGraphic decoder;
    // Inside the image descriptor the width follows the separator byte and two bytes each for left
    // and top, hence the 5.
    const DecodeOutcome outcome = Decode(decoder, Patched(fixture.bytes, 13 + 768 + 5, QByteArray(2, '\0')));
    ASSERT_EQ(outcome.unexpected, "");
    ASSERT_TRUE(outcome.refused());
}

TEST(GifLimits, AScreenOfFourGigapixelsIsRefusedAsTooLarge) {
    const GifFixture fixture = MakeGif({"Plain", 9, 7, 0, 0, 9, 7});
    TGIFGraphic decoder;
    // Four bytes from offset 6 cover both width and height: 65535 x 65535 is 4294836225 pixels. No
    // limit is set here, so the decoder's default has to refuse it.
    const DecodeOutcome outcome = Decode(decoder, Patched(fixture.bytes, 6, QByteArray(4, '\xff')));
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, DecodeCause::TooLarge);
}

TEST(GifLimits, AFrameAboveThePixelLimitIsRefusedAsTooLarge) {
    const GifFixture fixture = MakeGif({"Plain", 9, 7, 0, 0, 9, 7});
    TGIFGraphic decoder;
    // The limit is inclusive: 63 pixels pass at a limit of 63 and fail at 62. One decoder serves
    // all three calls, so the limit has to persist from one Decode to the next.
    decoder.setPixelLimit(9 * 7);
    EXPECT_TRUE(Decode(decoder, fixture.bytes).decoded());
    // A 65535 x 65535 frame on the 9 x 7 screen.
    const DecodeOutcome outcome =
        Decode(decoder, Patched(fixture.bytes, 13 + 768 + 5, QByteArray(4, '\xff')));
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, DecodeCause::TooLarge);
    decoder.setPixelLimit(9 * 7 - 1);
    EXPECT_EQ(Decode(decoder, fixture.bytes).cause, DecodeCause::TooLarge);
}

// Both row orders are run on a frame of 250 rows. The handler is set before Decode so that the log
// sees the whole run from its start.
TEST(GifProgress, ReportsStartingRunningEndingInOrder) {
    for (bool interlaced : {false, true}) {
        const GifFixture fixture = MakeGif({"Tall", 30, 250, 0, 0, 30, 250, interlaced});
        TGIFGraphic decoder;
        ProgressLog log;
        decoder.setProgressHandler(log.handler());
        const DecodeOutcome outcome = Decode(decoder, fixture.bytes);
        ASSERT_TRUE(outcome.decoded());
        EXPECT_EQ(log.checkOrder(QStringLiteral("Loading data...")), "")
            << (interlaced ? "interlaced" : "plain");
    }
}

// Goes through the descriptor and the base class alone, without naming TGIFGraphic as a type. The
// pointer checks are ASSERTs because the lines after them call through these pointers.
TEST(GifClass, TheDescriptorCreatesAGifDecoder) {
    EXPECT_STREQ(TGIFGraphicClass.name, "TGIFGraphic");
    ASSERT_NE(TGIFGraphicClass.create, nullptr);
    const std::unique_ptr<TDecoderGraphic> decoder = TGIFGraphicClass.create();
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->formatName(), QStringLiteral("GIF"));
    const GifFixture fixture = MakeGif({"Plain", 9, 7, 0, 0, 9, 7});
    const DecodeOutcome outcome = Decode(*decoder, fixture.bytes);
    ASSERT_TRUE(outcome.decoded());
    EXPECT_EQ(FirstDifference(outcome.image, fixture.expected), "");
}

} // namespace
} // namespace vistrel::formats::testing
