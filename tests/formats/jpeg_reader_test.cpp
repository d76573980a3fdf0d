// The JPEG reader against libjpeg-turbo's own TurboJPEG output and Qt's
// reader, on real files and on fixtures made here; damaged and cut files.
#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/writers/jpeg_writer.h"
#include "registry_test_support.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <vector>

namespace vistrel::formats {
namespace {

using test::MaxChannelDifference;
using test::ReadAll;
using test::SamplePath;
using test::TestPattern;

const uchar* Bytes(const QByteArray& b) { return reinterpret_cast<const uchar*>(b.constData()); }

// TurboJPEG's decode to BGRA, the byte order of Format_ARGB32 on this machine.
QImage TurboDecode(const QByteArray& jpeg, int flags) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    QImage image;
    if (tjDecompressHeader3(handle, Bytes(jpeg), jpeg.size(), &width, &height, &subsampling, &colourspace) == 0 ||
        tjGetErrorCode(handle) == TJERR_WARNING) {
        image = QImage(width, height, QImage::Format_ARGB32);
        // A warning (extraneous bytes, say) still leaves the whole picture.
        if (tjDecompress2(handle, Bytes(jpeg), jpeg.size(), image.bits(), width, int(image.bytesPerLine()), height,
                          TJPF_BGRA, flags) != 0 &&
            tjGetErrorCode(handle) != TJERR_WARNING)
            image = QImage();
    }
    tjDestroy(handle);
    return image;
}

QByteArray TurboEncode(const uchar* pixels, int width, int height, int pitch, int pixelFormat, int subsampling,
                       int quality) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray result;
    if (tjCompress2(handle, pixels, width, pitch, height, pixelFormat, &out, &size, subsampling, quality, 0) == 0)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(handle);
    return result;
}

DecodeCause CauseOf(const QByteArray& jpeg, JpegSpeed speed = JpegSpeed::Accurate) {
    try {
        DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, speed);
    } catch (const DecodeError& e) {
        return e.cause();
    }
    ADD_FAILURE() << "decoded without an error";
    return DecodeCause::Io;
}

// Real files whose colour TurboJPEG converts itself: ours must match it
// exactly, with the accurate and with the fast settings.
const char* const kTurboSamples[] = {
    "jpeg/0x00-to-0xFF-between-segments.jpg",
    "jpeg/5dhtsegments.jpg",  // progressive
    "jpeg/6dhtsegments.jpg",  // progressive
    "jpeg/dnl-marker.jpg",
    "jpeg/exif-rgb-thumbnail-sony-d700.jpg",
    "jpeg/gray-sample.jpg",   // greyscale, no end-of-image marker
    "jpeg/jfif-16bit-dqt.jpg",
    "jpeg/jfif-jfxx-thumbnail-olympus-d320l.jpg",
    "jpeg/jfif-padded-segments.jpg",
    "jpeg/no-jfif-ycbcr.jpg",
};

class JpegSample : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegSample, MatchesTurboJpegExactly) {
    const QString path = SamplePath(QString::fromLatin1(GetParam()));
    VISTREL_REQUIRE_SAMPLE(path);
    const QByteArray jpeg = ReadAll(path);
    const QImage accurate = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Accurate);
    const QImage reference = TurboDecode(jpeg, 0);
    ASSERT_FALSE(reference.isNull());
    ASSERT_EQ(accurate.format(), QImage::Format_ARGB32);
    ASSERT_EQ(accurate.size(), reference.size());
    EXPECT_EQ(MaxChannelDifference(accurate, reference), 0);

    const QImage fast = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Fast);
    EXPECT_EQ(MaxChannelDifference(fast, TurboDecode(jpeg, TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE)), 0);
    // The fast settings stay close to the accurate picture on average.
    EXPECT_LT(test::MeanChannelDifference(fast, accurate), 6.0);
}

INSTANTIATE_TEST_SUITE_P(Samples, JpegSample, ::testing::ValuesIn(kTurboSamples),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string name = QFileInfo(QString::fromLatin1(p.param)).baseName().toStdString();
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// CMYK and YCCK: TurboJPEG gives no RGB for them; Qt's reader converts the
// Adobe inverted convention the same way.
class JpegFourChannel : public ::testing::TestWithParam<const char*> {};

TEST_P(JpegFourChannel, MatchesQtsReader) {
    const QString path = SamplePath(QString::fromLatin1(GetParam()));
    VISTREL_REQUIRE_SAMPLE(path);
    const QByteArray jpeg = ReadAll(path);
    const QImage ours = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Accurate);
    QImageReader reader(path, "jpeg");
    const QImage qt = reader.read();
    if (qt.isNull())
        GTEST_SKIP() << "Qt's JPEG reader is not available";
    ASSERT_EQ(ours.size(), qt.size());
    EXPECT_LE(MaxChannelDifference(ours, qt), 1);
}

INSTANTIATE_TEST_SUITE_P(Samples, JpegFourChannel,
                         ::testing::Values("jpeg/cmyk-sample.jpg", "jpeg/read-error1024.jpg"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return std::string(p.index == 0 ? "AdobeCmyk" : "AdobeYcck");
                         });

TEST(JpegReader, YcckMadeHereReadsAsAdobeInvertedCmyk) {
    // Stored values follow Adobe's convention: 255 is no ink.
    const int width = 32, height = 16;
    std::vector<uchar> cmyk(size_t(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uchar* p = &cmyk[size_t((y * width + x) * 4)];
            p[0] = uchar(255 - x * 4);
            p[1] = uchar(128 + y * 4);
            p[2] = uchar(200);
            p[3] = uchar(x < 16 ? 255 : 160);
        }
    }
    const QByteArray jpeg = TurboEncode(cmyk.data(), width, height, width * 4, TJPF_CMYK, TJSAMP_444, 100);
    ASSERT_FALSE(jpeg.isEmpty());
    const QImage image = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Accurate);
    ASSERT_EQ(image.size(), QSize(width, height));
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uchar* p = &cmyk[size_t((y * width + x) * 4)];
            const QRgb expected = qRgb(p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255);
            const QRgb got = image.pixel(x, y);
            worst = qMax(worst, qAbs(qRed(got) - qRed(expected)));
            worst = qMax(worst, qAbs(qGreen(got) - qGreen(expected)));
            worst = qMax(worst, qAbs(qBlue(got) - qBlue(expected)));
            EXPECT_EQ(qAlpha(got), 255);
        }
    }
    EXPECT_LE(worst, 4);
}

TEST(JpegReader, CmykMadeByImageMagickMatchesQt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.png"));
    const QString target = dir.filePath(QStringLiteral("cmyk.jpg"));
    ASSERT_TRUE(TestPattern(48, 32).save(source));
    const int status = std::system(
        qPrintable(QStringLiteral("/usr/bin/convert '%1' -colorspace CMYK -quality 95 '%2' >/dev/null 2>&1")
                       .arg(source, target)));
    if (status != 0 || !QFile::exists(target))
        GTEST_SKIP() << "ImageMagick's convert is not available";
    const QByteArray jpeg = ReadAll(target);
    const QImage ours = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Accurate);
    const QImage qt = QImageReader(target, "jpeg").read();
    ASSERT_FALSE(qt.isNull());
    EXPECT_LE(MaxChannelDifference(ours, qt), 1);
    // And it still looks like the pattern it came from.
    EXPECT_LT(test::MeanChannelDifference(ours, TestPattern(48, 32)), 12.0);
}

TEST(JpegReader, ProgressGoesFromStartToEnd) {
    const QByteArray jpeg = EncodeJpeg(TestPattern(40, 100), 90, false);
    std::vector<std::pair<ProgressStage, int>> reports;
    QString text;
    const ProgressHandler handler = [&](ProgressStage stage, int percent, const QString& t) {
        reports.emplace_back(stage, percent);
        if (stage == ProgressStage::Starting)
            text = t;
    };
    DecodeJpeg(Bytes(jpeg), jpeg.size(), handler);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().first, ProgressStage::Starting);
    EXPECT_EQ(text, QStringLiteral("Loading data..."));
    EXPECT_EQ(reports.back(), std::make_pair(ProgressStage::Ending, 100));
    int last = -1;
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].first, ProgressStage::Running);
        EXPECT_GT(reports[i].second, last);
        last = reports[i].second;
    }
    EXPECT_EQ(last, 100);
}

TEST(JpegReader, TheFastSwitchIsOffByDefaultAndDecidesFollowingDecodes) {
    EXPECT_FALSE(JpegFastSettings::enabled());
    const QByteArray jpeg = EncodeJpeg(TestPattern(64, 48), 75, false);
    const QImage accurate = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Accurate);
    const QImage fast = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Fast);
    ASSERT_GT(MaxChannelDifference(accurate, fast), 0); // the settings really differ
    EXPECT_EQ(DecodeJpeg(Bytes(jpeg), jpeg.size()), accurate);
    JpegFastSettings::setEnabled(true);
    const QImage followed = DecodeJpeg(Bytes(jpeg), jpeg.size());
    JpegFastSettings::setEnabled(false);
    EXPECT_EQ(followed, fast);
}

// Every cut that reaches into the headers or the compressed data is an error;
// cutting only the end-of-image marker leaves the whole picture.
struct Fixture {
    const char* name;
    std::function<QByteArray()> make;
};

const Fixture kFixtures[] = {
    {"Baseline420", [] { return EncodeJpeg(TestPattern(40, 24), 85, false); }},
    {"Progressive", [] { return EncodeJpeg(TestPattern(24, 24), 85, true); }},
    {"Greyscale",
     [] {
         const QImage grey = TestPattern(24, 16).convertToFormat(QImage::Format_Grayscale8);
         return TurboEncode(grey.constBits(), 24, 16, int(grey.bytesPerLine()), TJPF_GRAY, TJSAMP_GRAY, 90);
     }},
};

class JpegTruncation : public ::testing::TestWithParam<Fixture> {};

TEST_P(JpegTruncation, EveryCutIsAStreamReadError) {
    const QByteArray jpeg = GetParam().make();
    ASSERT_GT(jpeg.size(), 100);
    ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
    const QImage whole = DecodeJpeg(Bytes(jpeg), jpeg.size());
    for (qsizetype length = 0; length < jpeg.size() - 2; ++length) {
        const QByteArray cut = jpeg.left(length);
        try {
            DecodeJpeg(Bytes(cut), cut.size());
            ADD_FAILURE() << "a cut to " << length << " of " << jpeg.size() << " bytes decoded";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.cause(), DecodeCause::Truncated) << length;
            EXPECT_EQ(e.message(), QStringLiteral("Stream read error in JPEG file.")) << length;
        }
    }
    for (qsizetype length = jpeg.size() - 2; length < jpeg.size(); ++length) {
        const QByteArray cut = jpeg.left(length);
        EXPECT_EQ(DecodeJpeg(Bytes(cut), cut.size()), whole) << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegTruncation, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& p) { return std::string(p.param.name); });

struct BrokenSample {
    const char* path;
    DecodeCause cause;
};

const BrokenSample kBroken[] = {
    {"jpeg/broken/5145e95a-02a8-11e7-8372-4787a7307ab8.jpg", DecodeCause::Truncated},
    {"jpeg/broken/514c48ea-02a8-11e7-8789-bb75321f404f.jpg", DecodeCause::Truncated},
    {"jpeg/broken/broken-adobe-segment-length-beyond-eof.jpg", DecodeCause::Truncated},
    {"jpeg/broken/broken-sos-before-sof.jpg", DecodeCause::BadHeader},
    {"jpeg/lossless-sof3-testimg_rgb.jpg", DecodeCause::Unsupported},
    {"generated/truncated/sony-d700-cut40000.jpg", DecodeCause::Truncated},
};

class JpegBroken : public ::testing::TestWithParam<BrokenSample> {};

TEST_P(JpegBroken, GivesTheReadersError) {
    const QString path = SamplePath(QString::fromLatin1(GetParam().path));
    VISTREL_REQUIRE_SAMPLE(path);
    try {
        LoadJpegFile(path);
        FAIL() << "decoded";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.cause(), GetParam().cause);
        EXPECT_TRUE(e.message().contains(QLatin1String("JPEG"))) << qPrintable(e.message());
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, JpegBroken, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenSample>& p) {
                             return "File" + std::to_string(p.index);
                         });

// Big pictures are decoded into huge-page memory, which may be the mapping of
// the picture freed just before with its pixels still in it: the decode must
// land there and overwrite every pixel. The stale colour is in no fixture.
constexpr int kLargeWidth = 1100; // 4.4 MB of pixels: above the huge-page threshold
constexpr int kLargeHeight = 1000;

// Frees a large picture filled with a stale colour; its memory is kept for
// the next picture of about its size. Returns where that memory is.
const uchar* LeaveStalePixels(int width, int height) {
    LargeBuffer::ReleaseKeptMapping();
    QImage stale = AllocateLargeImage(width, height);
    if (stale.isNull())
        return nullptr;
    stale.fill(0x12345678u);
    return stale.constBits();
}

QByteArray TurboEncodeLarge(int subsampling, int flags) {
    const QImage source = TestPattern(kLargeWidth, kLargeHeight);
    if (subsampling == TJSAMP_GRAY) {
        const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
        return TurboEncode(grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine()), TJPF_GRAY,
                           TJSAMP_GRAY, 90);
    }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray result;
    if (tjCompress2(handle, source.constBits(), source.width(), int(source.bytesPerLine()), source.height(),
                    TJPF_BGRA, &out, &size, subsampling, 90, flags) == 0)
        result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(handle);
    return result;
}

struct LargeFixture {
    const char* name;
    int subsampling;
    int flags;
};

const LargeFixture kLargeFixtures[] = {
    {"Ycc444", TJSAMP_444, 0},
    {"Ycc422", TJSAMP_422, 0},
    {"Ycc420", TJSAMP_420, 0},
    {"Greyscale", TJSAMP_GRAY, 0},
    {"Progressive420", TJSAMP_420, TJFLAG_PROGRESSIVE},
};

class JpegLargePicture : public ::testing::TestWithParam<LargeFixture> {};

TEST_P(JpegLargePicture, LandsInTheReusedMappingWithEveryPixelWritten) {
    const QByteArray jpeg = TurboEncodeLarge(GetParam().subsampling, GetParam().flags);
    ASSERT_FALSE(jpeg.isEmpty());
    for (const JpegSpeed speed : {JpegSpeed::Accurate, JpegSpeed::Fast}) {
        const bool fast = speed == JpegSpeed::Fast;
        const QImage reference = TurboDecode(jpeg, fast ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0);
        ASSERT_FALSE(reference.isNull());
        const uchar* stale = LeaveStalePixels(kLargeWidth, kLargeHeight);
        ASSERT_NE(stale, nullptr);
        const QImage image = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, speed);
        EXPECT_EQ(image.constBits(), stale) << "not in the huge-page mapping; fast " << fast;
        ASSERT_EQ(image.size(), reference.size());
        EXPECT_EQ(MaxChannelDifference(image, reference), 0) << "fast " << fast;
    }
    LargeBuffer::ReleaseKeptMapping();
}

// A cut or damaged big file gives its error and leaves the memory sound: the
// next picture still decodes into it, whole.
TEST_P(JpegLargePicture, ACutOrDamagedFileGivesItsErrorAndTheNextDecodeIsWhole) {
    const QByteArray jpeg = TurboEncodeLarge(GetParam().subsampling, GetParam().flags);
    ASSERT_FALSE(jpeg.isEmpty());
    // A Huffman table with three codes of one bit: its length still adds up,
    // so the header reads, and the decode refuses it once the picture exists.
    const qsizetype dht = jpeg.indexOf("\xFF\xC4");
    ASSERT_GT(dht, 0);
    QByteArray damaged = jpeg;
    const qsizetype counts = dht + 5; // after marker, length, class and id
    int moved = 0;
    for (qsizetype i = counts + 15; i > counts && moved < 3; --i) {
        const int take = qMin(3 - moved, int(uchar(damaged[i])));
        damaged[i] = char(uchar(damaged[i]) - take);
        moved += take;
    }
    ASSERT_EQ(moved, 3);
    damaged[counts] = char(uchar(damaged[counts]) + 3);
    const struct {
        QByteArray bytes;
        DecodeCause cause;
    } cases[] = {
        {jpeg.left(jpeg.size() / 10), DecodeCause::Truncated},
        {jpeg.left(jpeg.size() / 2), DecodeCause::Truncated},
        {jpeg.left(jpeg.size() - 100), DecodeCause::Truncated},
        {damaged, DecodeCause::BadData},
    };
    for (const auto& c : cases) {
        ASSERT_NE(LeaveStalePixels(kLargeWidth, kLargeHeight), nullptr);
        EXPECT_EQ(CauseOf(c.bytes), c.cause) << c.bytes.size() << " bytes";
    }
    const QImage whole = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Accurate);
    EXPECT_EQ(MaxChannelDifference(whole, TurboDecode(jpeg, 0)), 0);
    LargeBuffer::ReleaseKeptMapping();
}

// A large picture decodes in two bands, the lower one on a second thread:
// the progress is the whole decode's, and a handler that throws to cancel
// ends both bands, leaving the next decode whole.
TEST_P(JpegLargePicture, ProgressRunsToTheEndAndACancelStopsBothBands) {
    const QByteArray jpeg = TurboEncodeLarge(GetParam().subsampling, GetParam().flags);
    ASSERT_FALSE(jpeg.isEmpty());
    std::vector<std::pair<ProgressStage, int>> reports;
    DecodeJpeg(Bytes(jpeg), jpeg.size(),
               [&](ProgressStage stage, int percent, const QString&) { reports.emplace_back(stage, percent); });
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().first, ProgressStage::Starting);
    EXPECT_EQ(reports.back(), std::make_pair(ProgressStage::Ending, 100));
    EXPECT_EQ(reports[reports.size() - 2], std::make_pair(ProgressStage::Running, 100));

    struct Cancelled {};
    for (const int at : {0, 30, 99}) {
        bool thrown = false;
        try {
            DecodeJpeg(Bytes(jpeg), jpeg.size(), [at](ProgressStage stage, int percent, const QString&) {
                if (stage == ProgressStage::Running && percent >= at)
                    throw Cancelled();
            });
        } catch (const Cancelled&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown) << at;
    }
    const QImage whole = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Accurate);
    EXPECT_EQ(MaxChannelDifference(whole, TurboDecode(jpeg, 0)), 0);
    LargeBuffer::ReleaseKeptMapping();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegLargePicture, ::testing::ValuesIn(kLargeFixtures),
                         [](const ::testing::TestParamInfo<LargeFixture>& p) {
                             return std::string(p.param.name);
                         });

// TurboJPEG's decode at 1/reduction of the size: asked for the scaled size,
// it picks that scaling factor.
QImage TurboDecodeReduced(const QByteArray& jpeg, int reduction, int flags) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    QImage image;
    if (tjDecompressHeader3(handle, Bytes(jpeg), jpeg.size(), &width, &height, &subsampling, &colourspace) ==
            0 ||
        tjGetErrorCode(handle) == TJERR_WARNING) {
        const tjscalingfactor factor{1, reduction};
        const int w = TJSCALED(width, factor), h = TJSCALED(height, factor);
        image = QImage(w, h, QImage::Format_ARGB32);
        if (tjDecompress2(handle, Bytes(jpeg), jpeg.size(), image.bits(), w, int(image.bytesPerLine()), h,
                          TJPF_BGRA, flags) != 0 &&
            tjGetErrorCode(handle) != TJERR_WARNING)
            image = QImage();
    }
    tjDestroy(handle);
    return image;
}

TEST_P(JpegLargePicture, ReducedDecodesMatchTurboJpegsScaledDecodes) {
    const QByteArray jpeg = TurboEncodeLarge(GetParam().subsampling, GetParam().flags);
    ASSERT_FALSE(jpeg.isEmpty());
    for (const int reduction : {2, 4, 8}) {
        for (const JpegSpeed speed : {JpegSpeed::Accurate, JpegSpeed::Fast}) {
            const bool fast = speed == JpegSpeed::Fast;
            const QImage reference =
                TurboDecodeReduced(jpeg, reduction, fast ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0);
            ASSERT_FALSE(reference.isNull());
            const QImage ours = DecodeJpegReduced(Bytes(jpeg), jpeg.size(), reduction, speed);
            ASSERT_EQ(ours.size(), QSize((kLargeWidth + reduction - 1) / reduction,
                                         (kLargeHeight + reduction - 1) / reduction));
            EXPECT_EQ(ours.format(), QImage::Format_ARGB32);
            EXPECT_EQ(MaxChannelDifference(ours, reference), 0) << "1/" << reduction << " fast " << fast;
        }
    }
}

// The mean of the channel differences, for pictures that only look alike.
double MeanChannelDifference(const QImage& a, const QImage& b) {
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return double(sum) / (3.0 * a.width() * a.height());
}

// A first look is the reduced decode for a single-scan file, and for a
// progressive one the same picture drawn from its first scans alone.
TEST_P(JpegLargePicture, AFirstLookIsTheReducedPictureFromTheScansItNeeds) {
    const QByteArray jpeg = TurboEncodeLarge(GetParam().subsampling, GetParam().flags);
    ASSERT_FALSE(jpeg.isEmpty());
    const bool progressive = GetParam().flags & TJFLAG_PROGRESSIVE;
    for (const int reduction : {2, 4, 8}) {
        const QImage reduced = DecodeJpegReduced(Bytes(jpeg), jpeg.size(), reduction);
        const QImage look = DecodeJpegFirstLook(Bytes(jpeg), jpeg.size(), reduction);
        ASSERT_EQ(look.size(), reduced.size());
        if (progressive)
            // Coarser: the first scans hold the coefficients' high bits only.
            EXPECT_LT(MeanChannelDifference(look, reduced), 8.0) << "1/" << reduction;
        else
            EXPECT_EQ(MaxChannelDifference(look, reduced), 0) << "1/" << reduction;
    }
    if (!progressive)
        return;
    // An eighth needs the luminance's DC coefficients (the first scan of
    // TurboJPEG's script) and, the colour being subsampled, 2x2 of each
    // colour component's (its third and fourth): the file cut where the
    // fifth scan starts gives the same first look, and one cut before the
    // fourth does not.
    QList<qsizetype> scans;
    for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2))
        scans.append(at);
    ASSERT_GE(scans.size(), 5);
    const QImage whole = DecodeJpegFirstLook(Bytes(jpeg), jpeg.size(), 8);
    EXPECT_EQ(MaxChannelDifference(DecodeJpegFirstLook(Bytes(jpeg), scans[4], 8), whole), 0);
    EXPECT_GT(MaxChannelDifference(DecodeJpegFirstLook(Bytes(jpeg), scans[3], 8), whole), 0);
    // Cut in the header, there is nothing to look at.
    EXPECT_EQ(CauseOf(jpeg.left(100)), DecodeCause::Truncated);
    EXPECT_THROW(DecodeJpegFirstLook(Bytes(jpeg), 100, 8), DecodeError);
}

TEST_P(JpegLargePicture, AReducedDecodeOfACutFileIsAStreamReadError) {
    const QByteArray jpeg = TurboEncodeLarge(GetParam().subsampling, GetParam().flags);
    ASSERT_FALSE(jpeg.isEmpty());
    for (const qsizetype length : {qsizetype(100), jpeg.size() / 2, jpeg.size() - 100}) {
        try {
            DecodeJpegReduced(Bytes(jpeg), length, 8);
            ADD_FAILURE() << "a cut to " << length << " bytes decoded";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.cause(), DecodeCause::Truncated) << length;
        }
    }
}

TEST_P(JpegSample, ReducedDecodesMatchTurboJpegsScaledDecodes) {
    const QString path = SamplePath(QString::fromLatin1(GetParam()));
    VISTREL_REQUIRE_SAMPLE(path);
    const QByteArray jpeg = ReadAll(path);
    for (const int reduction : {2, 4, 8}) {
        const QImage reference = TurboDecodeReduced(jpeg, reduction, 0);
        ASSERT_FALSE(reference.isNull());
        const QImage ours = DecodeJpegReduced(Bytes(jpeg), jpeg.size(), reduction, JpegSpeed::Accurate);
        ASSERT_EQ(ours.size(), reference.size()) << "1/" << reduction;
        EXPECT_EQ(MaxChannelDifference(ours, reference), 0) << "1/" << reduction;
    }
}

TEST(JpegReader, AReducedDecodeStillRefusesAFrameAboveThePixelLimit) {
    QByteArray jpeg = EncodeJpeg(TestPattern(16, 16), 80, false);
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    jpeg[sof + 5] = char(0xEA); // 60000 x 60000: an eighth is within the limit, the whole is not
    jpeg[sof + 6] = char(0x60);
    jpeg[sof + 7] = char(0xEA);
    jpeg[sof + 8] = char(0x60);
    try {
        DecodeJpegReduced(Bytes(jpeg), jpeg.size(), 8);
        FAIL() << "decoded";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.cause(), DecodeCause::TooLarge);
    }
}

struct ReductionCase {
    int width;
    int height;
    double scale;
    int reduction;
};

void PrintTo(const ReductionCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " at " << c.scale;
}

class JpegReduction : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(JpegReduction, IsTheLargestThatStillCoversTheShownSize) {
    const ReductionCase c = GetParam();
    EXPECT_EQ(JpegReductionFor(c.width, c.height, c.scale), c.reduction);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegReduction,
    ::testing::Values(ReductionCase{6000, 4000, 1920.0 / 6000, 2}, // fitted on a wide screen
                      ReductionCase{6000, 4000, 0.25, 4}, ReductionCase{6000, 4000, 0.125, 8},
                      ReductionCase{6000, 4000, 0.126, 4},
                      ReductionCase{6000, 4000, 0.05, 8}, // never below an eighth
                      ReductionCase{1920, 1080, 1.0, 1}, ReductionCase{1920, 1080, 0.51, 1},
                      ReductionCase{1920, 1080, 0.5, 2},
                      ReductionCase{1001, 1001, 0.5, 2}, // 501 rows cover 500.5
                      ReductionCase{7, 7, 0.125, 8}, ReductionCase{4000, 6000, 2.0, 1}));

// A real file big enough for the huge-page path (Adobe YCCK, 1824x1024).
TEST(JpegReader, ALargeRealFileDecodedOverStaleMemoryMatchesQtsReader) {
    const QString path = SamplePath(QStringLiteral("jpeg/read-error1024.jpg"));
    VISTREL_REQUIRE_SAMPLE(path);
    const QByteArray jpeg = ReadAll(path);
    QImageReader reader(path, "jpeg");
    const QImage qt = reader.read();
    if (qt.isNull())
        GTEST_SKIP() << "Qt's JPEG reader is not available";
    const uchar* stale = LeaveStalePixels(qt.width(), qt.height());
    ASSERT_NE(stale, nullptr);
    const QImage ours = DecodeJpeg(Bytes(jpeg), jpeg.size(), {}, JpegSpeed::Accurate);
    EXPECT_EQ(ours.constBits(), stale);
    ASSERT_EQ(ours.size(), qt.size());
    EXPECT_LE(MaxChannelDifference(ours, qt), 1);
    LargeBuffer::ReleaseKeptMapping();
}

// The size comes from the frame header; the pixel limit refuses it before
// anything of that size is allocated.
TEST(JpegReader, AHugeFrameIsRefusedBeforeAllocation) {
    QByteArray jpeg = EncodeJpeg(TestPattern(16, 16), 80, false);
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // height and width follow the marker, length and precision
    jpeg[sof + 5] = char(0xEA);
    jpeg[sof + 6] = char(0x60);
    jpeg[sof + 7] = char(0xEA);
    jpeg[sof + 8] = char(0x60);
    EXPECT_EQ(CauseOf(jpeg), DecodeCause::TooLarge);
}

TEST(JpegReader, EndlessScansAreRefused) {
    // A progressive file whose first scan is repeated far past any real encoder's count.
    const QByteArray jpeg = EncodeJpeg(TestPattern(16, 16), 80, true);
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    ASSERT_GT(sos, 0);
    qsizetype end = sos + 2;
    while (end + 1 < jpeg.size()) {
        if (uchar(jpeg[end]) == 0xFF && uchar(jpeg[end + 1]) != 0 &&
            (uchar(jpeg[end + 1]) < 0xD0 || uchar(jpeg[end + 1]) > 0xD7))
            break;
        ++end;
    }
    const QByteArray scan = jpeg.mid(sos, end - sos);
    QByteArray bomb = jpeg.left(end);
    for (int i = 0; i < 1200; ++i)
        bomb += scan;
    bomb += jpeg.mid(end);
    EXPECT_EQ(CauseOf(bomb), DecodeCause::BadData);
}

TEST(JpegReader, EmptyDataIsAStreamReadError) {
    EXPECT_EQ(CauseOf(QByteArray()), DecodeCause::Truncated);
}

TEST(JpegReader, AMissingFileCannotBeOpened) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.jpg"));
    try {
        LoadJpegFile(missing);
        FAIL() << "decoded";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.cause(), DecodeCause::Io);
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file ") + missing);
    }
}

} // namespace
} // namespace vistrel::formats
