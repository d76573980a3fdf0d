// TPNGGraphic on the real files of the shared samples: PngSuite and libpng's
// own pictures pixel for pixel against libpng reading them itself, and the
// damaged ones refused with the matching error.

#include "decoder_test_support.h"
#include "png_fixtures.h"

#include "formats/decoders/png/png_graphic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vistrel::formats::testing {
namespace {

const std::string Missing = "<samples absent>";

std::vector<std::string> GoodPngFiles() {
    std::vector<std::string> files = SampleFiles(QStringLiteral("png/pngsuite"), {".png"}, false);
    const std::vector<std::string> more = SampleFiles(QStringLiteral("png"), {".png"}, false);
    files.insert(files.end(), more.begin(), more.end());
    if (files.empty())
        files.push_back(Missing);
    return files;
}

QByteArray SampleBytes(const std::string& relative) {
    return ReadBytes(QDir(SamplesDir()).filePath(QString::fromStdString(relative)));
}

class PngSampleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSampleTest, MatchesLibpngPixelForPixel) {
    if (GetParam() == Missing)
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    const QByteArray bytes = SampleBytes(GetParam());
    ASSERT_FALSE(bytes.isEmpty());
    const std::optional<QImage> reference = LibpngReference(bytes);
    ASSERT_TRUE(reference.has_value()) << "libpng refuses a good sample";
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, bytes);
    ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString() << outcome.unexpected;
    EXPECT_EQ(FirstDifference(outcome.image, *reference), "");
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSampleTest, ::testing::ValuesIn(GoodPngFiles()),
                         [](const auto& p) { return ParamName(p.param); });

// The damaged files and what each must give. A file libpng itself reads
// (only ancillary chunks are empty) is a picture, not an error.
struct BrokenPng {
    const char* file;
    std::optional<DecodeCause> cause; // nothing: it decodes
};

void PrintTo(const BrokenPng& broken, std::ostream* os) {
    *os << broken.file;
}

class PngBrokenSampleTest : public ::testing::TestWithParam<BrokenPng> {};

TEST_P(PngBrokenSampleTest, GivesItsErrorOrAPicture) {
    if (SamplesDir().isEmpty())
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    const BrokenPng& broken = GetParam();
    const QByteArray bytes = SampleBytes(broken.file);
    ASSERT_FALSE(bytes.isEmpty()) << broken.file << " is missing from the samples";
    TPNGGraphic decoder;
    const DecodeOutcome outcome = Decode(decoder, bytes);
    ASSERT_EQ(outcome.unexpected, "");
    if (!broken.cause) {
        ASSERT_TRUE(outcome.decoded()) << outcome.message.toStdString();
        const std::optional<QImage> reference = LibpngReference(bytes);
        ASSERT_TRUE(reference.has_value());
        EXPECT_EQ(FirstDifference(outcome.image, *reference), "");
        return;
    }
    ASSERT_TRUE(outcome.refused()) << "decoded a damaged file";
    EXPECT_EQ(*outcome.cause, *broken.cause) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("PNG"))) << outcome.message.toStdString();
}

std::vector<BrokenPng> BrokenPngs() {
    return {
        {"png/pngsuite/broken/xc1n0g08.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xc9n2c08.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xcrn0g04.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xcsn0g01.png", DecodeCause::Crc},
        {"png/pngsuite/broken/xd0n2c08.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xd3n2c08.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xd9n2c08.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xdtn0g01.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xhdn0g08.png", DecodeCause::Crc},
        {"png/pngsuite/broken/xlfn0g04.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xs1n0g01.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xs2n0g01.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xs4n0g01.png", DecodeCause::BadHeader},
        {"png/pngsuite/broken/xs7n0g01.png", DecodeCause::BadHeader},
        {"png/broken/libpng-bad_iCCP.png", DecodeCause::Crc},
        {"png/broken/libpng-badadler.png", DecodeCause::BadData},
        {"png/broken/libpng-badcrc.png", DecodeCause::Crc},
        {"png/broken/libpng-empty_ancillary_chunks.png", std::nullopt},
        {"png/broken/libpng-huge_IDAT.png", DecodeCause::Truncated},
        {"generated/truncated/basn6a16-cut2000.png", DecodeCause::Truncated},
    };
}

INSTANTIATE_TEST_SUITE_P(Damaged, PngBrokenSampleTest, ::testing::ValuesIn(BrokenPngs()), [](const auto& p) {
    return ParamName(QFileInfo(QString::fromLatin1(p.param.file)).completeBaseName().toStdString());
});

// A damaged file added to the samples later must be added to the table.
TEST(PngBrokenSamples, TheTableNamesEveryDamagedFile) {
    if (SamplesDir().isEmpty())
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    std::vector<std::string> onDisk = SampleFiles(QStringLiteral("png/broken"), {}, false);
    const std::vector<std::string> suite = SampleFiles(QStringLiteral("png/pngsuite/broken"), {}, false);
    onDisk.insert(onDisk.end(), suite.begin(), suite.end());
    std::vector<std::string> listed;
    for (const BrokenPng& broken : BrokenPngs()) {
        if (std::string(broken.file).rfind("generated/", 0) != 0)
            listed.push_back(broken.file);
    }
    std::sort(onDisk.begin(), onDisk.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(onDisk, listed);
}

} // namespace
} // namespace vistrel::formats::testing
