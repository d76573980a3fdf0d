// The reduced first look at a JPEG picture shown fitted: its reduction, its
// upright turn, and nothing for what it cannot or need not preview.
#include "jpeg_exif_fixtures.h"

#include "formats/jpeg/jpeg_preview.h"
#include "formats/writers/jpeg_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cmath>

namespace vistrel::formats {
namespace {

using namespace testing;

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

struct PreviewCase {
    const char* name;
    Orientation orientation;
    double scale;
    int reduction; // 0: no preview
    QSize previewSize;
};

class JpegPreviewTable : public ::testing::TestWithParam<PreviewCase> {};

// A 400x240 picture as stored.
TEST_P(JpegPreviewTable, IsTheLargestReductionThatCoversTheScaleTurnedUpright) {
    const PreviewCase c = GetParam();
    QTemporaryDir dir;
    const QByteArray jpeg = WithApp1(EncodeWithTurbo(Quadrants(400, 240), TJSAMP_420),
                                     ExifPayload(false, int(c.orientation)));
    const QString path = Write(dir, QStringLiteral("photo.jpg"), jpeg);
    QSize askedFor;
    const std::optional<JpegPreview> preview = LoadJpegPreview(path, [&](int width, int height) {
        askedFor = QSize(width, height);
        return c.scale;
    });
    const QSize upright = SwapsAxes(c.orientation) ? QSize(240, 400) : QSize(400, 240);
    EXPECT_EQ(askedFor, upright) << "the scale is asked for the picture as shown";
    if (c.reduction == 0) {
        EXPECT_FALSE(preview.has_value());
        return;
    }
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->reduction, c.reduction);
    EXPECT_EQ(QSize(preview->width, preview->height), upright);
    EXPECT_EQ(preview->picture.size(), c.previewSize);
    EXPECT_EQ(preview->picture.format(), QImage::Format_ARGB32);
    EXPECT_EQ(CornerQuadrants(preview->picture), ExpectedCorners(c.orientation));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JpegPreviewTable,
    ::testing::Values(PreviewCase{"Half", Orientation::TopLeft, 0.5, 2, {200, 120}},
                      PreviewCase{"Quarter", Orientation::TopLeft, 0.2, 4, {100, 60}},
                      PreviewCase{"Eighth", Orientation::TopLeft, 0.1, 8, {50, 30}},
                      PreviewCase{"TinyScaleStopsAtAnEighth", Orientation::TopLeft, 0.01, 8, {50, 30}},
                      PreviewCase{"AboveHalfHasNone", Orientation::TopLeft, 0.6, 0, {}},
                      PreviewCase{"QuarterTurnedClockwise", Orientation::RightTop, 0.2, 4, {60, 100}},
                      PreviewCase{"MirroredHalfTurn", Orientation::BottomRight, 0.25, 4, {100, 60}},
                      PreviewCase{"TransposedEighth", Orientation::LeftTop, 0.11, 8, {30, 50}}),
    [](const auto& p) { return std::string(p.param.name); });

// A large single-scan picture decodes whole in two bands sooner than any
// reduced decode; a progressive one decodes in one, so its preview comes first.
TEST(JpegPreview, OnlyForPicturesThatDoNotDecodeInTwoBands) {
    QTemporaryDir dir;
    const QImage picture = Quadrants(1200, 1000);
    const QString baseline = dir.filePath(QStringLiteral("baseline.jpg"));
    const QString progressive = dir.filePath(QStringLiteral("progressive.jpg"));
    WriteJpegFile(picture, baseline, 90, false);
    WriteJpegFile(picture, progressive, 90, true);
    const auto quarter = [](int, int) { return 0.25; };
    EXPECT_FALSE(LoadJpegPreview(baseline, quarter).has_value());
    const std::optional<JpegPreview> preview = LoadJpegPreview(progressive, quarter);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->picture.size(), QSize(300, 250));
    EXPECT_EQ(CornerQuadrants(preview->picture), ExpectedCorners(Orientation::TopLeft));
}

TEST(JpegPreview, NothingForOtherFilesDamagedOnesAndBadScales) {
    QTemporaryDir dir;
    const QByteArray jpeg = EncodeWithTurbo(Quadrants(400, 240), TJSAMP_444);
    const auto quarter = [](int, int) { return 0.25; };
    struct Case {
        const char* name;
        QString path;
        PreviewScale scale;
    };
    QImage png(400, 240, QImage::Format_ARGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(dir.filePath(QStringLiteral("photo.png"))));
    const Case cases[] = {
        {"a PNG file", dir.filePath(QStringLiteral("photo.png")), quarter},
        {"a JPEG cut in its data", Write(dir, QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2)), quarter},
        {"a JPEG cut in its header", Write(dir, QStringLiteral("head.jpg"), jpeg.left(40)), quarter},
        {"a missing file", dir.filePath(QStringLiteral("gone.jpg")), quarter},
        {"no scale", Write(dir, QStringLiteral("a.jpg"), jpeg), {}},
        {"a scale that is not a number", Write(dir, QStringLiteral("b.jpg"), jpeg),
         [](int, int) { return std::nan(""); }},
        {"a scale of 0", Write(dir, QStringLiteral("c.jpg"), jpeg), [](int, int) { return 0.0; }},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(LoadJpegPreview(c.path, c.scale).has_value()) << c.name;
    // The same file, whole, has one.
    EXPECT_TRUE(LoadJpegPreview(Write(dir, QStringLiteral("whole.jpg"), jpeg), quarter).has_value());
}

} // namespace
} // namespace vistrel::formats
