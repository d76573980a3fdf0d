// Loading as the viewer does: content probe first, then the loader by extension.
#include "formats/common/decode_error.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/load_picture.h"
#include "formats/writers/jpeg_writer.h"
#include "registry_test_support.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vistrel::formats {
namespace {

using test::ReadAll;
using test::TestPattern;
using test::WriteAll;

class LoadPictureTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<ProgressStage> stages;
    ProgressHandler handler = [this](ProgressStage stage, int, const QString&) { stages.push_back(stage); };

    void SetUp() override {
        InitializeFormatRegistry();
        ASSERT_TRUE(dir.isValid());
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(LoadPictureTest, TheRegistryIsFilledOnce) {
    InitializeFormatRegistry();
    EXPECT_EQ(FormatRegistry().ExtensionCount(), 40);
    EXPECT_EQ(FormatRegistry().ClassCount(), 18);
}

TEST_F(LoadPictureTest, APngNamedTgaIsDecodedAsPngWithProgress) {
    const QImage source = TestPattern(23, 9, true);
    ASSERT_TRUE(source.save(Path("picture.png"), "PNG"));
    ASSERT_TRUE(WriteAll(Path("picture.tga"), ReadAll(Path("picture.png"))));
    const QImage image = LoadPicture(Path("picture.tga"), handler);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image, source);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), ProgressStage::Starting);
    EXPECT_EQ(stages.back(), ProgressStage::Ending);
}

TEST_F(LoadPictureTest, AJpegIsLeftToTheLoaderWhichReportsNoProgress) {
    const QByteArray jpeg = EncodeJpeg(TestPattern(30, 20), 90, false);
    ASSERT_TRUE(WriteAll(Path("photo.JPG"), jpeg));
    const QImage image = LoadPicture(Path("photo.JPG"), handler);
    EXPECT_EQ(image.size(), QSize(30, 20));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(stages.empty());
}

TEST_F(LoadPictureTest, ABitmapIsReadByExtension) {
    const QImage source = TestPattern(12, 7);
    ASSERT_TRUE(source.save(Path("picture.bmp"), "BMP"));
    EXPECT_EQ(LoadPicture(Path("picture.bmp")), source);
}

// Whether every pixel is known opaque without looking: JPEG has no
// transparency; the others may have it (a bitmap's fourth byte, a PNG's
// alpha), whether or not this file uses it.
TEST_F(LoadPictureTest, TellsWhenEveryPixelIsOpaqueWithoutLooking) {
    ASSERT_TRUE(WriteAll(Path("photo.jpg"), EncodeJpeg(TestPattern(30, 20), 90, false)));
    ASSERT_TRUE(TestPattern(12, 7).convertToFormat(QImage::Format_RGB888).save(Path("picture.bmp"), "BMP"));
    ASSERT_TRUE(TestPattern(23, 9, true).save(Path("alpha.png"), "PNG"));
    ASSERT_TRUE(WriteAll(Path("alpha.tga"), ReadAll(Path("alpha.png")))); // by content, through a decoder
    const struct {
        const char* name;
        bool opaque;
    } cases[] = {{"photo.jpg", true}, {"picture.bmp", false}, {"alpha.png", false}, {"alpha.tga", false}};
    for (const auto& c : cases) {
        bool opaque = !c.opaque;
        const QImage image = LoadPicture(Path(c.name), {}, nullptr, &opaque);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32) << c.name;
        EXPECT_EQ(opaque, c.opaque) << c.name;
    }
}

TEST_F(LoadPictureTest, AJpegNamedPngGoesToThePngReaderAndFails) {
    ASSERT_TRUE(WriteAll(Path("photo.png"), EncodeJpeg(TestPattern(8, 8), 90, false)));
    try {
        LoadPicture(Path("photo.png"));
        FAIL() << "read without an error";
    } catch (const DecodeError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("PNG"))) << qPrintable(e.message());
    }
}

TEST_F(LoadPictureTest, UnknownContentWithAnUnknownExtensionIsRefused) {
    ASSERT_TRUE(WriteAll(Path("notes.txt"), QByteArray("nothing to see here")));
    try {
        LoadPicture(Path("notes.txt"));
        FAIL() << "read without an error";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown picture file extension (.txt)"));
    }
}

TEST_F(LoadPictureTest, AMissingFileCannotBeOpened) {
    try {
        LoadPicture(Path("missing.png"));
        FAIL() << "read without an error";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.cause(), DecodeCause::Io);
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file ") + Path("missing.png"));
    }
}

} // namespace
} // namespace vistrel::formats
