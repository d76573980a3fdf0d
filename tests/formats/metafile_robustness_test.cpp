// The metafile player on the shared samples, damaged headers and records,
// every truncation of small files and the kept fuzz findings.

#include "decoder_test_support.h"
#include "metafile_builder.h"

#include "formats/common/decode_error.h"
#include "formats/metafile/metafile_player.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/picture_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <functional>

namespace vistrel::formats::testing {
namespace {

const std::string Missing = "<samples absent>";

DecodeOutcome Render(const QByteArray& bytes, qint64 limit = 0, const QString& format = QStringLiteral("WMF")) {
    DecodeOutcome outcome;
    try {
        outcome.image = ReadWindowsMetafile(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), limit, format);
    } catch (const DecodeError& e) {
        outcome.cause = e.cause();
        outcome.message = e.message();
    } catch (const std::exception& e) {
        outcome.unexpected = e.what();
    }
    return outcome;
}

bool AllWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xFF000000) != 0xFFFFFFFF)
                return false;
    }
    return true;
}

std::vector<std::string> GoodSamples() {
    std::vector<std::string> files = SampleFiles(QStringLiteral("wmf"), {".wmf"}, false);
    for (const std::string& f : SampleFiles(QStringLiteral("emf"), {".emf"}, false))
        files.push_back(f);
    if (files.empty())
        files.push_back(Missing);
    return files;
}

class MetafileSample : public ::testing::TestWithParam<std::string> {};

TEST_P(MetafileSample, RendersThroughTheLoader) {
    if (GetParam() == Missing)
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    const QString path = QDir(SamplesDir()).filePath(QString::fromStdString(GetParam()));
    QImage image;
    try {
        image = LoadMetafileFile(path);
    } catch (const DecodeError& e) {
        FAIL() << e.message().toStdString();
    }
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_GE(image.width(), 16);
    EXPECT_GE(image.height(), 16);
    EXPECT_LE(qint64(image.width()) * image.height(), qint64(10000) * 10000);
    // One sample has nothing in its bounds; every other draws something.
    if (QFileInfo(path).fileName() != QStringLiteral("test-030.emf")) {
        EXPECT_FALSE(AllWhite(image));
    }
    if (qEnvironmentVariableIsSet("VISTREL_METAFILE_RENDERS"))
        image.save(QDir(qEnvironmentVariable("VISTREL_METAFILE_RENDERS")).filePath(QFileInfo(path).fileName() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Samples, MetafileSample, ::testing::ValuesIn(GoodSamples()),
                         [](const auto& p) { return ParamName(p.param); });

std::vector<std::string> BrokenSamples() {
    std::vector<std::string> files = SampleFiles(QStringLiteral("emf/broken"), {".emf"}, false);
    for (const char* cut : {"generated/truncated/sample-cut9000.wmf", "generated/truncated/test-013-cut10000.emf"})
        if (QFileInfo::exists(QDir(SamplesDir()).filePath(QString::fromLatin1(cut))))
            files.push_back(cut);
    if (files.empty())
        files.push_back(Missing);
    return files;
}

class BrokenMetafileSample : public ::testing::TestWithParam<std::string> {};

TEST_P(BrokenMetafileSample, IsRefused) {
    if (GetParam() == Missing)
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    const QString path = QDir(SamplesDir()).filePath(QString::fromStdString(GetParam()));
    const DecodeOutcome outcome = Render(ReadBytes(path), 0, QFileInfo(path).suffix().toUpper());
    EXPECT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_TRUE(outcome.message.contains(QFileInfo(path).suffix().toUpper()));
}

INSTANTIATE_TEST_SUITE_P(Samples, BrokenMetafileSample, ::testing::ValuesIn(BrokenSamples()),
                         [](const auto& p) { return ParamName(p.param); });

TEST(MetafileLoader, WmfAndEmfLoadByExtension) {
    InitializeFormatRegistry();
    const QString wmf = QDir(SamplesDir()).filePath(QStringLiteral("wmf/2doorvan.wmf"));
    if (!QFileInfo::exists(wmf))
        GTEST_SKIP() << SamplesMissingMessage().toStdString();
    EXPECT_EQ(GlobalPictureLoader().loadByExtension(wmf).size(), QSize(318, 116));
    const QString emf = QDir(SamplesDir()).filePath(QStringLiteral("emf/test-013.emf"));
    EXPECT_FALSE(GlobalPictureLoader().loadByExtension(emf).isNull());
}

WmfBuilder SmallWmf() {
    WmfBuilder wmf;
    wmf.brush(0, 0xFFFF0000).pen(0, 2, 0xFF0000FF).select(0).select(1).box(0x041B, 10, 10, 90, 90);
    wmf.record(0x0324, {3, 0, 0, 50, 50, 0, 50}).font(-12, QStringLiteral("Sans")).select(2).textOut(5, 5, "Hi");
    wmf.stretchDib(QRect(0, 0, 10, 10), QRect(0, 0, 2, 1), MakeDib(8, 2, 1, {0xFF000000, 0xFFFFFFFF}));
    return wmf;
}

EmfBuilder SmallEmf() {
    EmfBuilder emf;
    emf.brush(1, 0, 0xFF00FF00).select(1).record(43, {10, 10, 60, 60}).record(42, {0, 0, 40, 40});
    emf.record(59, {}).record(27, {5, 5}).record(54, {50, 5}).record(60, {}).record(64, {0, 0, 96, 96});
    QByteArray poly;
    for (int v : {0, 0, 0, 0, 3})
        PutU32(poly, uint32_t(v));
    for (int v : {1, 1, 30, 2, 3, 40})
        PutU16(poly, uint32_t(v));
    emf.raw(87, poly);
    return emf;
}

struct Corruption {
    const char* name;
    bool emf;
    std::function<void(QByteArray&)> change;
    DecodeCause cause;
};

void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

void SetU16(QByteArray& b, int at, uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void SetU32(QByteArray& b, int at, uint32_t v) {
    SetU16(b, at, uint16_t(v & 0xFFFF));
    SetU16(b, at + 2, uint16_t(v >> 16));
}

// The WMF's first record starts at 40 (22 + 18); the EMF's at 88.
const Corruption Corruptions[] = {
    {"WmfNoInch", false, [](QByteArray& b) { SetU16(b, 14, 0); }, DecodeCause::BadHeader},
    {"WmfEmptyBox", false, [](QByteArray& b) { SetU16(b, 10, 0); }, DecodeCause::BadHeader},
    {"WmfBadType", false, [](QByteArray& b) { SetU16(b, 22, 3); }, DecodeCause::BadHeader},
    {"WmfBadHeaderWords", false, [](QByteArray& b) { SetU16(b, 24, 8); }, DecodeCause::BadHeader},
    {"WmfBadVersion", false, [](QByteArray& b) { SetU16(b, 26, 0x0200); }, DecodeCause::BadHeader},
    {"WmfHeaderOnly", false, [](QByteArray& b) { b.truncate(30); }, DecodeCause::Truncated},
    {"WmfRecordSizeZero", false, [](QByteArray& b) { SetU32(b, 40, 0); }, DecodeCause::BadData},
    {"WmfRecordSizeTwo", false, [](QByteArray& b) { SetU32(b, 40, 2); }, DecodeCause::BadData},
    {"WmfRecordSizeHuge", false, [](QByteArray& b) { SetU32(b, 40, 0x7FFFFFFF); }, DecodeCause::Truncated},
    {"WmfRecordTooShortForItsFields", false, [](QByteArray& b) { SetU32(b, 40, 4); SetU16(b, 44, 0x02FC); SetU16(b, 46, 0);
         SetU32(b, 48, 3); SetU16(b, 52, 0x041B); }, DecodeCause::BadData},
    {"WmfNoEnd", false, [](QByteArray& b) { b.chop(6); }, DecodeCause::Truncated},
    {"EmfBadHeaderSize", true, [](QByteArray& b) { SetU32(b, 4, 80); }, DecodeCause::BadHeader},
    {"EmfUnalignedHeaderSize", true, [](QByteArray& b) { SetU32(b, 4, 90); }, DecodeCause::BadHeader},
    {"EmfNoHandles", true, [](QByteArray& b) { SetU16(b, 56, 0); }, DecodeCause::BadHeader},
    {"EmfLongerThanTheFile", true, [](QByteArray& b) { SetU32(b, 48, uint32_t(b.size() + 4)); }, DecodeCause::Truncated},
    {"EmfShorterThanItsHeader", true, [](QByteArray& b) { SetU32(b, 48, 40); }, DecodeCause::BadHeader},
    {"EmfDescriptionOutside", true, [](QByteArray& b) { SetU32(b, 60, 10); SetU32(b, 64, 80); }, DecodeCause::BadHeader},
    {"EmfDescriptionTooLong", true, [](QByteArray& b) { SetU32(b, 60, 0x40000000); SetU32(b, 64, 88); }, DecodeCause::BadHeader},
    {"EmfNoFrameNoBounds", true, [](QByteArray& b) { SetU32(b, 16, uint32_t(-5)); SetU32(b, 32, uint32_t(-5)); }, DecodeCause::BadHeader},
    {"EmfRecordSizeUnaligned", true, [](QByteArray& b) { SetU32(b, 92, 26); }, DecodeCause::BadData},
    {"EmfRecordSizeFour", true, [](QByteArray& b) { SetU32(b, 92, 4); }, DecodeCause::BadData},
    {"EmfRecordSizeHuge", true, [](QByteArray& b) { SetU32(b, 92, 0x7FFFFFF0); }, DecodeCause::Truncated},
    {"EmfSecondHeader", true, [](QByteArray& b) { SetU32(b, 88, 1); }, DecodeCause::BadData},
    {"EmfNoEnd", true, [](QByteArray& b) { b.chop(20); SetU32(b, 48, uint32_t(b.size())); }, DecodeCause::Truncated},
};

class CorruptedMetafile : public ::testing::TestWithParam<Corruption> {};

TEST_P(CorruptedMetafile, GivesItsError) {
    QByteArray bytes = GetParam().emf ? SmallEmf().bytes() : SmallWmf().bytes();
    GetParam().change(bytes);
    const DecodeOutcome outcome = Render(bytes);
    ASSERT_TRUE(outcome.refused()) << outcome.unexpected;
    EXPECT_EQ(*outcome.cause, GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptedMetafile, ::testing::ValuesIn(Corruptions),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CorruptedMetafile, PointCountBeyondTheRecord) {
    EmfBuilder emf;
    QByteArray poly;
    for (int v : {0, 0, 0, 0, 1000})
        PutU32(poly, uint32_t(v));
    PutU32(poly, 0);
    emf.raw(87, poly);
    EXPECT_EQ(Render(emf.bytes()).cause, DecodeCause::BadData);
    WmfBuilder wmf;
    wmf.record(0x0324, {500, 1, 1});
    EXPECT_EQ(Render(wmf.bytes()).cause, DecodeCause::BadData);
    WmfBuilder polys;
    polys.record(0x0538, {2, 3, 0xFFFF, 1, 1, 2, 2, 3, 3});
    EXPECT_EQ(Render(polys.bytes()).cause, DecodeCause::BadData);
}

TEST(CorruptedMetafile, BitmapOffsetsBeyondTheRecord) {
    QByteArray p;
    for (int v : {0, 0, 95, 95, 0, 0, 0, 0, 2, 2, 80, 40, 0x7FFFFFF0, 16, 0, 0x00CC0020, 96, 96})
        PutU32(p, uint32_t(v));
    p.append(MakeDib(24, 2, 2, {0, 0, 0, 0}));
    EmfBuilder emf;
    emf.raw(81, p);
    EXPECT_EQ(Render(emf.bytes()).cause, DecodeCause::BadData);
}

TEST(CorruptedMetafile, BitFieldMasksPastTheBitmapHeaderAreNotRead) {
    // A 44-byte header with 16-bit bit fields: its masks would be read from
    // the bytes after the header (here EMR_EOF), so the bitmap is left out.
    QByteArray info;
    for (int v : {44, 2, 2})
        PutU32(info, uint32_t(v));
    PutU16(info, 1);
    PutU16(info, 16);
    for (int v : {3, 0, 0, 0, 0, 0, 0})
        PutU32(info, uint32_t(v));
    QByteArray p;
    for (int v : {0, 0, 95, 95, 0, 0, 0, 0, 2, 2, 88, 44, 80, 8, 0, 0x00CC0020, 96, 96})
        PutU32(p, uint32_t(v));
    p.append(QByteArray(8, '\xFF')); // the rows, before the header
    p.append(info);
    EmfBuilder emf;
    emf.raw(81, p);
    const DecodeOutcome outcome = Render(emf.bytes());
    ASSERT_TRUE(outcome.decoded()) << outcome.unexpected;
    EXPECT_TRUE(AllWhite(outcome.image));
}

TEST(CorruptedMetafile, ObjectIndexesOutsideTheTableAreIgnored) {
    EmfBuilder emf(QRect(QPoint(0, 0), QPoint(95, 95)), QRect(QPoint(0, 0), QPoint(2540, 2540)), 2);
    emf.brush(7, 0, 0xFFFF0000).select(7).select(0x80000010).record(40, {12345}).record(43, {0, 0, 96, 96});
    const DecodeOutcome outcome = Render(emf.bytes());
    ASSERT_TRUE(outcome.decoded());
    EXPECT_EQ(outcome.image.pixel(50, 50) | 0xFF000000, 0xFFFFFFFF);
}

TEST(TruncatedMetafile, EveryCutEndsInAnErrorOrAPicture) {
    for (const QByteArray& whole : {SmallWmf().bytes(), SmallEmf().bytes()}) {
        for (qsizetype length = 0; length < whole.size(); ++length) {
            const DecodeOutcome outcome = Render(whole.left(length));
            EXPECT_TRUE(outcome.refused() || outcome.decoded()) << length << " " << outcome.unexpected;
        }
    }
}

TEST(MetafileCrashers, ReplayWithoutCrashing) {
    for (const std::string& file : SourceTreeFiles(QStringLiteral("tests/data/crashers/metafile"))) {
        if (QFileInfo(QString::fromStdString(file)).suffix() == QStringLiteral("md"))
            continue;
        const DecodeOutcome outcome = Render(ReadBytes(QString::fromStdString(file)), qint64(1) << 20);
        EXPECT_TRUE(outcome.refused() || outcome.decoded()) << file << " " << outcome.unexpected;
    }
}

} // namespace
} // namespace vistrel::formats::testing

namespace vistrel::formats::testing {
namespace {

// Shapes far larger than the picture and many-rectangle clip regions must be
// cheap: the painter clips them to the picture.
TEST(HostileMetafile, HugeShapesAndRegionsFinish) {
    EmfBuilder emf;
    emf.pen(1, 0, 3, 0xFF000000).select(1);
    const int big = 2000000000;
    emf.record(42, {-big, -big, big, big}).record(45, {-big, -big, big, big, big, 0, 0, big});
    emf.record(43, {-big, -big, big, big}).record(44, {-big, -big, big, big, big, big});
    QByteArray region;
    const int rects = 2000;
    PutU32(region, uint32_t(32 + 16 * rects));
    PutU32(region, 3); // RGN_XOR
    for (int v : {32, 1, rects, 16 * rects, 0, 0, 96, 96})
        PutU32(region, uint32_t(v));
    for (int i = 0; i < rects; ++i)
        for (int v : {i % 96, (i * 7) % 96, i % 96 + 3, (i * 7) % 96 + 2})
            PutU32(region, uint32_t(v));
    for (int i = 0; i < 4; ++i)
        emf.raw(75, region).record(43, {0, 0, 96, 96});
    const DecodeOutcome outcome = Render(emf.bytes());
    EXPECT_TRUE(outcome.decoded()) << outcome.message.toStdString();
}

TEST(HostileMetafile, DashedLinesFarLongerThanThePictureFinish) {
    QByteArray xform;
    for (float v : {1e8f, 0.0f, 0.0f, 1e8f, 0.0f, 0.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutU32(xform, bits);
    }
    for (int width : {0, 5}) {
        EmfBuilder emf;
        emf.pen(1, 1, width, 0xFF000000).select(1).record(27, {-2000000000, 10}).record(54, {2000000000, 20});
        emf.raw(35, xform).record(27, {-20, -20}).record(54, {20, 20}).record(45, {-20, -20, 20, 20, 20, 0, 0, 20});
        const DecodeOutcome outcome = Render(emf.bytes());
        EXPECT_TRUE(outcome.decoded()) << outcome.message.toStdString();
    }
}

TEST(HostileMetafile, ManyClipCombinationsFinish) {
    EmfBuilder emf;
    for (int i = 0; i < 1500; ++i) {
        QByteArray region;
        PutU32(region, 48);
        PutU32(region, uint32_t(1 + i % 4)); // and, or, xor, diff in turn
        for (int v : {32, 1, 1, 16, 0, 0, 96, 96, i % 90, (i * 13) % 90, i % 90 + 5 + i % 7, (i * 13) % 90 + 6})
            PutU32(region, uint32_t(v));
        emf.raw(75, region);
        emf.record(30, {i % 50, i % 40, 96 - i % 30, 96 - i % 20}).record(29, {i % 80, i % 70, i % 80 + 3, i % 70 + 4});
    }
    emf.record(43, {0, 0, 96, 96});
    const DecodeOutcome outcome = Render(emf.bytes());
    EXPECT_TRUE(outcome.decoded()) << outcome.message.toStdString();
}

} // namespace
} // namespace vistrel::formats::testing
