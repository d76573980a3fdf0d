// The 32-bit Windows bitmap and JPEG writers.
#include "formats/jpeg/jpeg_reader.h"
#include "formats/registry/qt_readers.h"
#include "formats/writers/bitmap32_writer.h"
#include "formats/writers/jpeg_writer.h"
#include "formats/writers/write_error.h"
#include "registry_test_support.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace vistrel::formats {
namespace {

using test::MaxChannelDifference;
using test::ReadAll;
using test::TestPattern;

quint32 U32(const QByteArray& b, int offset) { return qFromLittleEndian<quint32>(b.constData() + offset); }
quint16 U16(const QByteArray& b, int offset) { return qFromLittleEndian<quint16>(b.constData() + offset); }

QImage Opaque(const QImage& image) {
    QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < copy.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return copy;
}

class Bitmap32 : public ::testing::TestWithParam<QSize> {};

TEST_P(Bitmap32, HeadersAndBottomUpBgraRows) {
    const QSize size = GetParam();
    const QImage source = TestPattern(size.width(), size.height(), true);
    const QByteArray bytes = EncodeBitmap32(source);
    const int pixelBytes = size.width() * size.height() * 4;
    ASSERT_EQ(bytes.size(), 54 + pixelBytes);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(U32(bytes, 2), quint32(bytes.size()));
    EXPECT_EQ(U32(bytes, 6), 0u);
    EXPECT_EQ(U32(bytes, 10), 54u);
    EXPECT_EQ(U32(bytes, 14), 40u);
    EXPECT_EQ(U32(bytes, 18), quint32(size.width()));
    EXPECT_EQ(qint32(U32(bytes, 22)), size.height()); // positive: bottom-up
    EXPECT_EQ(U16(bytes, 26), 1u);
    EXPECT_EQ(U16(bytes, 28), 32u);
    EXPECT_EQ(U32(bytes, 30), 0u); // BI_RGB
    EXPECT_EQ(U32(bytes, 34), quint32(pixelBytes));
    for (int y = 0; y < size.height(); ++y) {
        const char* row = bytes.constData() + 54 + (size.height() - 1 - y) * size.width() * 4;
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = source.pixel(x, y);
            const auto* p = reinterpret_cast<const uchar*>(row + x * 4);
            ASSERT_EQ(p[0], qBlue(c)) << x << "," << y;
            ASSERT_EQ(p[1], qGreen(c)) << x << "," << y;
            ASSERT_EQ(p[2], qRed(c)) << x << "," << y;
            ASSERT_EQ(p[3], qAlpha(c)) << x << "," << y;
        }
    }
}

TEST_P(Bitmap32, QtReadsTheColoursBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("written.bmp"));
    const QImage source = TestPattern(GetParam().width(), GetParam().height(), true);
    WriteBitmap32File(source, path);
    EXPECT_EQ(ReadAll(path), EncodeBitmap32(source));
    // Qt, like most readers, takes the fourth byte of a BI_RGB file as unused.
    QImageReader reader(path, "bmp");
    EXPECT_EQ(reader.read().convertToFormat(QImage::Format_ARGB32), Opaque(source));
    EXPECT_EQ(ReadBitmapFile(path), Opaque(source));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Bitmap32, ::testing::Values(QSize(1, 1), QSize(3, 2), QSize(127, 64), QSize(2, 33)),
                         [](const ::testing::TestParamInfo<QSize>& p) {
                             return std::to_string(p.param.width()) + "x" + std::to_string(p.param.height());
                         });

TEST(Bitmap32Writer, PremultipliedPicturesAreWrittenStraight) {
    const QImage straight = TestPattern(8, 8, true);
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage back = premultiplied.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(EncodeBitmap32(premultiplied), EncodeBitmap32(back));
}

TEST(Bitmap32Writer, RefusesAnEmptyPictureAndAnUnwritablePlace) {
    EXPECT_THROW(EncodeBitmap32(QImage()), WriteError);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/x.bmp"));
    EXPECT_THROW(WriteBitmap32File(TestPattern(2, 2), path), WriteError);
    EXPECT_FALSE(QFile::exists(path));
}

QImage Smooth(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(40 + x * 150 / width, 60 + y * 150 / height, 128 + (x + y) * 60 / (width + height)));
    return image;
}

QImage Decode(const QByteArray& jpeg) {
    return DecodeJpeg(reinterpret_cast<const uchar*>(jpeg.constData()), jpeg.size(), {}, JpegSpeed::Accurate);
}

class JpegWriter : public ::testing::TestWithParam<bool> {};

TEST_P(JpegWriter, QualityHundredReadsBackWithinAFewLevels) {
    const QImage source = Smooth(64, 40);
    const QByteArray jpeg = EncodeJpeg(source, 100, GetParam());
    const QImage back = Decode(jpeg);
    ASSERT_EQ(back.size(), source.size());
    EXPECT_LE(MaxChannelDifference(back, source), 4);
}

TEST_P(JpegWriter, TheProgressiveFlagDecidesTheFrameType) {
    const QByteArray jpeg = EncodeJpeg(Smooth(32, 32), 80, GetParam());
    const bool progressive = jpeg.contains("\xFF\xC2");
    const bool baseline = jpeg.contains("\xFF\xC0");
    EXPECT_EQ(progressive, GetParam());
    EXPECT_EQ(baseline, !GetParam());
    // A progressive file has several scans.
    EXPECT_EQ(jpeg.count("\xFF\xDA") > 1, GetParam());
}

TEST_P(JpegWriter, LowerQualityMakesSmallerFiles) {
    const QImage source = TestPattern(96, 64);
    const qsizetype low = EncodeJpeg(source, 10, GetParam()).size();
    const qsizetype middle = EncodeJpeg(source, 50, GetParam()).size();
    const qsizetype high = EncodeJpeg(source, 95, GetParam()).size();
    EXPECT_LT(low, middle);
    EXPECT_LT(middle, high);
}

TEST_P(JpegWriter, WritesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("written.jpg"));
    const QImage source = Smooth(20, 10);
    WriteJpegFile(source, path, 90, GetParam());
    EXPECT_EQ(ReadAll(path), EncodeJpeg(source, 90, GetParam()));
    EXPECT_EQ(LoadJpegFile(path).size(), QSize(20, 10));
}

INSTANTIATE_TEST_SUITE_P(Modes, JpegWriter, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "Progressive" : "Baseline");
                         });

TEST(JpegWriterErrors, QualityOutsideOneToHundredIsRefused) {
    const QImage source = Smooth(4, 4);
    for (int quality : {-1, 0, 101, 1000})
        EXPECT_THROW(EncodeJpeg(source, quality, false), WriteError) << quality;
    for (int quality : {1, 100})
        EXPECT_FALSE(EncodeJpeg(source, quality, false).isEmpty()) << quality;
}

TEST(JpegWriterErrors, AnEmptyPictureAndAnUnwritablePlaceAreRefused) {
    EXPECT_THROW(EncodeJpeg(QImage(), 80, false), WriteError);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/x.jpg"));
    EXPECT_THROW(WriteJpegFile(Smooth(4, 4), path, 80, false), WriteError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(JpegWriterErrors, AlphaIsDropped) {
    const QImage withAlpha = TestPattern(16, 16, true);
    EXPECT_EQ(EncodeJpeg(withAlpha, 90, false), EncodeJpeg(Opaque(withAlpha), 90, false));
}

} // namespace
} // namespace vistrel::formats
