// TGIFGraphic on the real files of the shared samples, against giflib's own
// decode of the first frame; the damaged ones refused.

#include "decoder_test_support.h"
#include "gif_fixtures.h"

#include "formats/decoders/gif/gif_graphic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vistrel::formats::testing {
namespace {

// Stands in the parameter list where a sample's path would be; the test compares against it and
// skips.
const std::string Missing = "<samples absent>";

// Without the placeholder an absent sample folder would leave the suite with no tests, and nothing
// would be reported as skipped.
std::vector<std::string> GifSamples() {
    std::vector<std::string> files = SampleFiles(QStringLiteral("gif"), {".gif"}, false);
    if (files.empty())
        files.push_back(Missing);
    return files;
}

QByteArray SampleBytes(const std::string& relative) {
    return ReadBytes(QDir(SamplesDir()).filePath(QString::fromStdString(relative)));
}

class GifSampleTest : public ::testing::TestWithParam<std::string> {};

// The reference is made first: if giflib itself cannot read the file, the sample is at fault and
// the decoder is not tried.
TEST_P(GifSampleTest, MatchesGiflibsFirstFrame) {
    if (GetParam() == Missing)
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    const QByteArray bytes = SampleBytes(GetParam());
    ASSERT_FALSE(bytes.isEmpty());
    const std::optional<QImage> reference = GiflibReference(bytes);
    ASSERT_TRUE(reference.has_value()) << "giflib refuses a good sample";
    TGIFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString() << outcome.unexpected;
    EXPECT_EQ(FirstDifference(outcome.image, *reference), "");
}

// Paths hold slashes and dots, which gtest does not accept in test names, so they go through
// ParamName.
INSTANTIATE_TEST_SUITE_P(Samples, GifSampleTest, ::testing::ValuesIn(GifSamples()),
                         [](const auto& p) { return ParamName(p.param); });

// The path is relative to the samples folder and starts with gif/ or generated/; the table check
// further down relies on that prefix.
struct BrokenGif {
    const char* file;
    std::optional<DecodeCause> cause; // nothing: the first frame is whole, it shows
};

void PrintTo(const BrokenGif& broken, std::ostream* os) {
    *os << broken.file;
}

// A graphic control block of the wrong length is ignored (no transparency),
// as giflib and other readers do; that file shows.
std::vector<BrokenGif> BrokenGifs() {
    return {
        {"gif/broken/crash_4163.gif", DecodeCause::TooLarge},
        {"gif/broken/gif_idx_overflow_32768x16385_top16384_1x1.gif", DecodeCause::TooLarge},
        {"gif/broken/pillow-decompression_bomb.gif", DecodeCause::BadData},
        {"gif/broken/pillow-no_palette.gif", DecodeCause::BadHeader},
        {"gif/broken/pillow-zero_width.gif", DecodeCause::BadHeader},
        {"gif/broken/short-graphics-ext.gif", std::nullopt},
        {"generated/truncated/iss634-cut100000.gif", std::nullopt},
    };
}

class GifBrokenSampleTest : public ::testing::TestWithParam<BrokenGif> {};

// Absent samples skip the test, but once the folder exists a listed file that cannot be read is a
// failure. For an entry without a cause only success is checked here, not the pixels.
TEST_P(GifBrokenSampleTest, GivesItsErrorOrTheFirstFrame) {
    if (SamplesDir().isEmpty())
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    const BrokenGif& broken = GetParam();
    const QByteArray bytes = SampleBytes(broken.file);
    ASSERT_FALSE(bytes.isEmpty()) << broken.file << " is missing from the samples";
    TGIFGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, bytes);
    ASSERT_EQ(outcome.unexpected, "");
    if (!broken.cause) {
        ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString();
        return;
    }
    ASSERT_TRUE(outcome.refused()) << "decoded a damaged file";
    EXPECT_EQ(*outcome.cause, *broken.cause) << outcome.message.toStdString();
    // Beyond the cause, the message must name the format, whichever damage was found.
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("GIF"))) << outcome.message.toStdString();
}

// Only the base name is used, so short-graphics-ext.gif becomes short-graphics-ext before
// ParamName. Two entries with the same base name in different folders would clash.
INSTANTIATE_TEST_SUITE_P(Damaged, GifBrokenSampleTest, ::testing::ValuesIn(BrokenGifs()), [](const auto& p) {
    return ParamName(QFileInfo(QString::fromLatin1(p.param.file)).completeBaseName().toStdString());
});

// Compares both ways: a file added to gif/broken without an entry fails, and so does an entry
// whose file is gone. The listed names are sorted here while onDisk is used as returned, so
// SampleFiles has to deliver sorted paths of the same relative form.
TEST(GifBrokenSamples, TheTableNamesEveryDamagedFile) {
    if (SamplesDir().isEmpty())
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    const std::vector<std::string> onDisk = SampleFiles(QStringLiteral("gif/broken"), {}, false);
    std::vector<std::string> listed;
    for (const BrokenGif& broken : BrokenGifs()) {
        // rfind with position 0 can match only at the start, so this is a prefix test. Generated
        // files live outside gif/broken and would otherwise count as missing on disk.
        if (std::string(broken.file).rfind("generated/", 0) != 0)
            listed.push_back(broken.file);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(onDisk, listed);
}

// Supplies the pixel check for the cut file, which the table above only requires to decode. One
// decoder reads both files in turn, so nothing left from the cut one may show in the whole one.
TEST(GifSamples, TheFirstFrameOfACutAnimationMatchesTheWholeFile) {
    if (SamplesDir().isEmpty())
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    TGIFGraphic decoder;
    const DecodeOutcome cut = Decode(decoder, SampleBytes("generated/truncated/iss634-cut100000.gif"));
    const DecodeOutcome whole = Decode(decoder, SampleBytes("gif/iss634.gif"));
    ASSERT_TRUE(cut.decoded());
    ASSERT_TRUE(whole.decoded());
    EXPECT_EQ(FirstDifference(cut.image, whole.image), "");
}

} // namespace
} // namespace vistrel::formats::testing
