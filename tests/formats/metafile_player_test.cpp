// The metafile player on small files built here: shapes and colours at
// chosen points, mapping, clipping, saved states, text and bitmaps.

#include "metafile_builder.h"

#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/metafile/metafile_player.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vistrel::formats::testing {
namespace {

constexpr QRgb Red = 0xFFFF0000, Blue = 0xFF0000FF, Green = 0xFF00FF00, White = 0xFFFFFFFF, Black = 0xFF000000;

QImage Play(const QByteArray& bytes, qint64 limit = 0) {
    return RenderWindowsMetafile(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), limit);
}

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000; }

int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

// A red filled shape without outline: brush 0, pen 1 selected.
WmfBuilder RedNoOutline(QRect box = QRect(0, 0, 100, 100)) {
    WmfBuilder wmf(box);
    wmf.brush(0, Red).pen(5, 0, Black).select(0).select(1);
    return wmf;
}

TEST(WmfPlayer, StartsWhiteAtTheBoxSize) {
    const QImage image = Play(WmfBuilder(QRect(0, 0, 200, 100), 192).bytes());
    ASSERT_EQ(image.size(), QSize(100, 50));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), White);
    EXPECT_EQ(image.pixel(99, 49), White);
}

TEST(WmfPlayer, FillsARectangle) {
    const QImage image = Play(RedNoOutline().box(0x041B, 20, 20, 80, 80).bytes());
    EXPECT_EQ(At(image, 50, 50), Red);
    EXPECT_EQ(At(image, 10, 10), White);
    EXPECT_EQ(At(image, 90, 50), White);
}

TEST(WmfPlayer, AnEllipseLeavesItsCornersAlone) {
    const QImage image = Play(RedNoOutline().box(0x0418, 0, 0, 100, 100).bytes());
    EXPECT_EQ(At(image, 50, 50), Red);
    EXPECT_EQ(At(image, 4, 4), White);
    EXPECT_EQ(At(image, 95, 95), White);
}

TEST(WmfPlayer, OutlinesWithThePen) {
    WmfBuilder wmf;
    wmf.brush(1, 0).pen(0, 5, Blue).select(0).select(1).box(0x041B, 20, 20, 80, 80);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 20, 50), Blue);
    EXPECT_EQ(At(image, 50, 50), White);
}

TEST(WmfPlayer, MapsTheWindowOntoThePicture) {
    WmfBuilder wmf = RedNoOutline();
    wmf.point(0x020B, 0, 0).point(0x020C, 1000, 1000).box(0x041B, 500, 500, 1000, 1000);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 75, 75), Red);
    EXPECT_EQ(At(image, 25, 25), White);
}

TEST(WmfPlayer, AWindowWithANegativeExtentTurnsUpsideDown) {
    WmfBuilder wmf = RedNoOutline();
    wmf.point(0x020B, 0, 100).point(0x020C, 100, -100).box(0x041B, 0, 0, 100, 30);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 50, 90), Red);
    EXPECT_EQ(At(image, 50, 10), White);
}

TEST(WmfPlayer, TheViewportNarrowsTheDrawing) {
    WmfBuilder wmf = RedNoOutline();
    wmf.point(0x020E, 50, 50).point(0x020D, 50, 0).box(0x041B, 0, 0, 100, 100);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 75, 25), Red);
    EXPECT_EQ(At(image, 25, 25), White);
    EXPECT_EQ(At(image, 75, 75), White);
}

TEST(WmfPlayer, IsotropicMappingKeepsTheAspect) {
    WmfBuilder wmf = RedNoOutline();
    wmf.record(0x0103, {7}).point(0x020C, 200, 100).box(0x041B, 0, 0, 200, 100);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 50, 25), Red);
    EXPECT_EQ(At(image, 50, 75), White);
}

TEST(WmfPlayer, ClipsToAnIntersectedRectangle) {
    WmfBuilder wmf = RedNoOutline();
    wmf.box(0x0416, 0, 0, 50, 100).box(0x041B, 0, 0, 100, 100);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 25, 50), Red);
    EXPECT_EQ(At(image, 75, 50), White);
}

TEST(WmfPlayer, ExcludedRectangleStaysWhite) {
    WmfBuilder wmf = RedNoOutline();
    wmf.box(0x0415, 40, 40, 60, 60).box(0x041B, 0, 0, 100, 100);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 50, 50), White);
    EXPECT_EQ(At(image, 20, 20), Red);
}

TEST(WmfPlayer, RegionsClipAndFill) {
    // One scan from y 0 to 100 with x from 0 to 50.
    const std::initializer_list<int> region{0, 6, 0, 0, 38, 1, 2, 0, 0, 50, 100, 2, 0, 100, 0, 50, 2};
    WmfBuilder clip = RedNoOutline();
    clip.record(0x06FF, region).record(0x012C, {2}).box(0x041B, 0, 0, 100, 100);
    const QImage clipped = Play(clip.bytes());
    EXPECT_EQ(At(clipped, 25, 50), Red);
    EXPECT_EQ(At(clipped, 75, 50), White);
    WmfBuilder fill;
    fill.brush(0, Blue).record(0x06FF, region).record(0x0228, {1, 0});
    const QImage filled = Play(fill.bytes());
    EXPECT_EQ(At(filled, 25, 50), Blue);
    EXPECT_EQ(At(filled, 75, 50), White);
}

TEST(WmfPlayer, RestoreBringsBackBrushAndClip) {
    WmfBuilder wmf;
    wmf.brush(0, Blue).brush(0, Red).pen(5, 0, Black).select(2).select(0);
    wmf.record(0x001E, {}).select(1).box(0x0416, 0, 0, 10, 10).record(0x0127, {-1});
    wmf.box(0x041B, 0, 0, 100, 100);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 50, 50), Blue);
}

TEST(WmfPlayer, DeletedSlotsAreReused) {
    WmfBuilder wmf(QRect(0, 0, 100, 100), 96, true, 2);
    wmf.pen(5, 0, Black).brush(0, Green).record(0x01F0, {1}).brush(0, Red).select(0).select(1);
    wmf.box(0x041B, 0, 0, 100, 100);
    EXPECT_EQ(At(Play(wmf.bytes()), 50, 50), Red);
}

TEST(WmfPlayer, PieCoversItsQuarter) {
    WmfBuilder wmf = RedNoOutline();
    wmf.record(0x081A, {0, 50, 50, 100, 100, 100, 0, 0}); // from 3 o'clock to 12 o'clock
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 70, 30), Red);
    EXPECT_EQ(At(image, 30, 70), White);
    EXPECT_EQ(At(image, 30, 30), White);
}

TEST(WmfPlayer, PolygonsFollowTheFillMode) {
    // Two nested squares in one poly-polygon: alternate leaves the hole.
    auto build = [](int mode) {
        WmfBuilder wmf = RedNoOutline();
        wmf.record(0x0106, {mode});
        wmf.record(0x0538, {2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70, 30, 70});
        return Play(wmf.bytes());
    };
    const QImage alternate = build(1), winding = build(2);
    EXPECT_EQ(At(alternate, 20, 50), Red);
    EXPECT_EQ(At(alternate, 50, 50), White);
    EXPECT_EQ(At(winding, 50, 50), Red);
}

TEST(WmfPlayer, HatchedBrushMixesColours) {
    WmfBuilder wmf;
    wmf.brush(2, Black, 4).pen(5, 0, Black).select(0).select(1).record(0x0102, {2}).box(0x041B, 0, 0, 100, 100);
    const QImage image = Play(wmf.bytes());
    const int dark = DarkPixels(image, QRect(10, 10, 80, 80));
    EXPECT_GT(dark, 200);
    EXPECT_LT(dark, 80 * 80 / 2);
}

TEST(WmfPlayer, PatternBrushRepeatsItsBitmap) {
    QByteArray p;
    PutU16(p, 5);
    PutU16(p, 0);
    p.append(MakeDib(24, 2, 2, {Black, White, White, Black}));
    WmfBuilder wmf;
    wmf.raw(0x0142, p).pen(5, 0, Black).select(0).select(1).box(0x041B, 0, 0, 100, 100);
    const QImage image = Play(wmf.bytes());
    const int dark = DarkPixels(image, QRect(0, 0, 100, 100));
    EXPECT_GT(dark, 4000);
    EXPECT_LT(dark, 6000);
}

TEST(WmfPlayer, LinesDrawWithThePen) {
    WmfBuilder wmf;
    wmf.pen(0, 4, Blue).select(0).point(0x0214, 0, 50).point(0x0213, 100, 50);
    wmf.record(0x0325, {2, 50, 0, 50, 100});
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 20, 50), Blue);
    EXPECT_EQ(At(image, 50, 20), Blue);
    EXPECT_EQ(At(image, 20, 20), White);
}

TEST(WmfPlayer, TextDarkensItsArea) {
    WmfBuilder wmf;
    wmf.font(-30, QStringLiteral("DejaVu Sans")).select(0).record(0x0102, {1}).textOut(10, 10, "HHHH");
    const QImage image = Play(wmf.bytes());
    EXPECT_GT(DarkPixels(image, QRect(10, 10, 70, 30)), 50);
    EXPECT_EQ(DarkPixels(image, QRect(0, 60, 100, 40)), 0);
}

TEST(WmfPlayer, TextAlignsToItsReferencePoint) {
    WmfBuilder wmf;
    // Right and bottom: the text lies to the left of and above (90, 90).
    wmf.font(-30, QStringLiteral("DejaVu Sans")).select(0).record(0x0102, {1}).record(0x012E, {2 | 8});
    wmf.textOut(90, 90, "HHH");
    const QImage image = Play(wmf.bytes());
    EXPECT_GT(DarkPixels(image, QRect(30, 60, 60, 30)), 50);
    EXPECT_EQ(DarkPixels(image, QRect(0, 0, 100, 50)), 0);
    EXPECT_EQ(DarkPixels(image, QRect(92, 0, 8, 100)), 0);
}

TEST(WmfPlayer, ExtTextOutFillsItsOpaqueRectangle) {
    QByteArray p;
    for (int v : {10, 10, 2, 2, 0, 0, 100, 50}) // y, x, count, ETO_OPAQUE, rectangle
        PutU16(p, uint32_t(v));
    p.append("AB");
    WmfBuilder wmf;
    wmf.record(0x0201, {0x00FF, 0}).raw(0x0A32, p);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 95, 45), Red);
    EXPECT_EQ(At(image, 95, 55), White);
}

struct DibCase {
    const char* name;
    int bitCount;
};

class WmfDib : public ::testing::TestWithParam<DibCase> {};

TEST_P(WmfDib, StretchesOntoTheDestination) {
    const bool twoColours = GetParam().bitCount == 1;
    const std::vector<QRgb> pixels = twoColours ? std::vector<QRgb>{Red, Blue, Blue, Red}
                                                : std::vector<QRgb>{Red, Green, Blue, Black};
    WmfBuilder wmf;
    wmf.stretchDib(QRect(0, 0, 100, 100), QRect(0, 0, 2, 2), MakeDib(GetParam().bitCount, 2, 2, pixels));
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(At(image, 20, 20), pixels[0]);
    EXPECT_EQ(At(image, 80, 20), pixels[1]);
    EXPECT_EQ(At(image, 20, 80), pixels[2]);
    EXPECT_EQ(At(image, 80, 80), pixels[3]);
}

INSTANTIATE_TEST_SUITE_P(Depths, WmfDib,
                         ::testing::Values(DibCase{"one", 1}, DibCase{"four", 4}, DibCase{"eight", 8},
                                           DibCase{"twentyfour", 24}, DibCase{"thirtytwo", 32}),
                         [](const auto& p) { return std::string(p.param.name); });

// Red, Green over Blue, Black as run-length data: top row last, as the rows
// of a bottom-up bitmap come.
TEST(WmfPlayer, RunLengthBitmapsAreDecoded) {
    const std::vector<QRgb> pixels{Red, Green, Blue, Black};
    const struct {
        const char* name;
        int bitCount;
        uint32_t compression;
        QByteArray codes;
    } cases[] = {
        {"RLE8", 8, 1, QByteArray("\x01\x02\x01\x03\x00\x00\x01\x00\x01\x01\x00\x01", 12)},
        {"RLE4", 4, 2, QByteArray("\x02\x23\x00\x00\x02\x01\x00\x01", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray dib = MakeDib(c.bitCount, 2, 2, pixels);
        const int table = 40 + 4 * 4;
        dib.truncate(table);
        for (int i = 0; i < 4; ++i)
            dib[16 + i] = char(c.compression >> (8 * i));
        dib.append(c.codes);
        WmfBuilder wmf;
        wmf.stretchDib(QRect(0, 0, 100, 100), QRect(0, 0, 2, 2), dib);
        const QImage image = Play(wmf.bytes());
        EXPECT_EQ(At(image, 20, 20), Red);
        EXPECT_EQ(At(image, 80, 20), Green);
        EXPECT_EQ(At(image, 20, 80), Blue);
        EXPECT_EQ(At(image, 80, 80), Black);
    }
}

TEST(WmfPlayer, PlainFileTakesItsWindowExtent) {
    WmfBuilder wmf(QRect(), 0, false);
    wmf.record(0x0103, {8}).point(0x020B, 0, 0).point(0x020C, 40, 30);
    wmf.brush(0, Red).select(0).box(0x041B, 0, 0, 20, 30);
    const QImage image = Play(wmf.bytes());
    ASSERT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(At(image, 10, 15), Red);
    EXPECT_EQ(At(image, 30, 15), White);
}

TEST(WmfPlayer, PlainFileWithoutExtentSpansItsDrawing) {
    WmfBuilder wmf(QRect(), 0, false);
    wmf.brush(0, Red).select(0).box(0x041B, 10, 10, 60, 40);
    const QImage image = Play(wmf.bytes());
    EXPECT_EQ(image.size(), QSize(60, 40));
    EXPECT_EQ(At(image, 30, 20), Red);
}

TEST(WmfPlayer, TheDrawingIsScaledDownToThePixelLimit) {
    WmfBuilder wmf = RedNoOutline(QRect(0, 0, 10000, 10000));
    wmf.box(0x041B, 5000, 5000, 10000, 10000);
    const QImage image = Play(wmf.bytes(), 10000);
    ASSERT_EQ(image.size(), QSize(100, 100));
    EXPECT_EQ(At(image, 75, 75), Red);
    EXPECT_EQ(At(image, 25, 25), White);
}

// A big drawing is made in huge-page memory, which may be the mapping of the
// picture freed just before, its pixels still there: the white start and the
// drawing must cover all of them.
TEST(WmfPlayer, ABigDrawingLandsInTheReusedMappingAndCoversIt) {
    constexpr int W = 1100, H = 1000; // 4.4 MB: above the huge-page threshold
    const QRect red(100, 100, 500, 400);
    WmfBuilder wmf = RedNoOutline(QRect(0, 0, W, H));
    wmf.box(0x041B, red.left(), red.top(), red.right() + 1, red.bottom() + 1);
    LargeBuffer::ReleaseKeptMapping();
    const uchar* staleBits = nullptr;
    {
        QImage stale = AllocateLargeImage(W, H);
        ASSERT_FALSE(stale.isNull());
        stale.fill(0x12345678u);
        staleBits = stale.constBits();
    }
    const QImage image = Play(wmf.bytes());
    ASSERT_EQ(image.size(), QSize(W, H));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.constBits(), staleBits) << "not in the huge-page mapping";
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            wrong += image.pixel(x, y) != (red.contains(x, y) ? Red : White);
    EXPECT_EQ(wrong, 0);
    LargeBuffer::ReleaseKeptMapping();
}

// EMF: the reference device has 96 dots per inch and the frame is one inch.
EmfBuilder RedEmf() {
    EmfBuilder emf;
    emf.brush(1, 0, Red).select(1).select(0x80000008);
    return emf;
}

TEST(EmfPlayer, FrameGivesTheSize) {
    const QImage image = Play(EmfBuilder(QRect(0, 0, 10, 10), QRect(QPoint(0, 0), QPoint(5080, 2540))).bytes());
    EXPECT_EQ(image.size(), QSize(192, 96));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
}

TEST(EmfPlayer, WithoutAFrameTheBoundsGiveTheSize) {
    const QImage image = Play(EmfBuilder(QRect(QPoint(0, 0), QPoint(49, 29)), QRect()).bytes());
    EXPECT_EQ(image.size(), QSize(50, 30));
}

TEST(EmfPlayer, FillsARectangle) {
    const QImage image = Play(RedEmf().record(43, {20, 20, 80, 80}).bytes());
    EXPECT_EQ(At(image, 50, 50), Red);
    EXPECT_EQ(At(image, 10, 10), White);
}

// A red rectangle over white (and, in the EMF, over a black half) with each
// binary raster operation.
TEST(MetafilePlayer, BinaryRasterOperationsCombineWithThePicture) {
    constexpr QRgb Cyan = 0xff00ffffu;
    const struct {
        int rop2;
        QRgb overWhite;
        QRgb overBlack;
    } cases[] = {
        {1, Black, Black},  {2, Black, Cyan}, {3, Cyan, Black},  {4, Cyan, Cyan},   {5, Black, Red},
        {6, Black, White},  {7, Cyan, Red},   {8, Cyan, White},  {9, Red, Black},   {10, Red, Cyan},
        {11, White, Black}, {12, White, Cyan}, {13, Red, Red},   {14, Red, White},  {15, White, Red},
        {16, White, White},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rop2);
        const QImage wmf = Play(RedNoOutline().record(0x0104, {c.rop2}).box(0x041B, 20, 20, 80, 80).bytes());
        EXPECT_EQ(At(wmf, 50, 50), c.overWhite);
        EXPECT_EQ(At(wmf, 10, 10), White);
        EmfBuilder emf;
        emf.select(0x80000004).select(0x80000008).record(43, {0, 0, 50, 96}); // black left half
        emf.brush(1, 0, Red).select(1).record(20, {c.rop2}).record(43, {20, 20, 80, 80});
        const QImage image = Play(emf.bytes());
        EXPECT_EQ(At(image, 30, 50), c.overBlack);
        EXPECT_EQ(At(image, 70, 50), c.overWhite);
    }
}

TEST(EmfPlayer, StockObjects) {
    EmfBuilder emf;
    emf.select(0x80000004).select(0x80000008).record(43, {0, 0, 50, 96});
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 25, 50), Black);
    EXPECT_EQ(At(image, 75, 50), White);
}

TEST(EmfPlayer, MetricMapModeRunsUpwards) {
    EmfBuilder emf = RedEmf();
    // Low metric: 0.1 mm a unit, y upwards; the origin moved to the bottom left.
    emf.record(17, {2}).record(12, {0, 96}).record(43, {0, 0, 127, 127});
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 24, 72), Red);
    EXPECT_EQ(At(image, 24, 24), White);
    EXPECT_EQ(At(image, 72, 72), White);
}

TEST(EmfPlayer, AnisotropicWindowAndViewport) {
    EmfBuilder emf = RedEmf();
    emf.record(17, {8}).record(9, {1000, 1000}).record(11, {96, 96}).record(43, {500, 0, 1000, 500});
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 72, 24), Red);
    EXPECT_EQ(At(image, 24, 24), White);
}

TEST(EmfPlayer, WorldTransformScales) {
    QByteArray xform;
    for (float v : {2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutU32(xform, bits);
    }
    EmfBuilder emf = RedEmf();
    emf.raw(35, xform).record(43, {0, 0, 24, 24});
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 40, 40), Red);
    EXPECT_EQ(At(image, 60, 60), White);
}

TEST(EmfPlayer, PathIsFilledAtTheEnd) {
    EmfBuilder emf = RedEmf();
    emf.record(59, {}).record(27, {10, 10}).record(54, {90, 10}).record(54, {90, 90}).record(61, {}).record(60, {});
    emf.record(62, {0, 0, 96, 96});
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 80, 30), Red);
    EXPECT_EQ(At(image, 20, 80), White);
}

TEST(EmfPlayer, SixteenBitPolygonAndBezier) {
    EmfBuilder emf = RedEmf();
    QByteArray p;
    for (int v : {0, 0, 0, 0})
        PutU32(p, uint32_t(v));
    PutU32(p, 3);
    for (int v : {10, 10, 90, 10, 50, 90})
        PutU16(p, uint32_t(v));
    emf.raw(86, p);
    emf.pen(2, 0, 6, Blue).select(2);
    QByteArray b;
    for (int v : {0, 0, 0, 0})
        PutU32(b, uint32_t(v));
    PutU32(b, 4);
    for (int v : {0, 95, 30, 95, 60, 95, 95, 95})
        PutU16(b, uint32_t(v));
    emf.raw(85, b);
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 50, 30), Red);
    EXPECT_EQ(At(image, 10, 80), White);
    EXPECT_EQ(At(image, 50, 94), Blue);
}

TEST(EmfPlayer, ClipRegionAndSavedStates) {
    EmfBuilder emf = RedEmf();
    QByteArray region;
    PutU32(region, 48); // cbRgnData
    PutU32(region, 5);  // RGN_COPY
    for (int v : {32, 1, 1, 16, 0, 0, 48, 96, 0, 0, 48, 96})
        PutU32(region, uint32_t(v));
    emf.record(33, {}).raw(75, region).record(43, {0, 0, 96, 96}).record(34, {-1});
    emf.brush(2, 0, Blue).select(2).record(43, {60, 60, 96, 96});
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 24, 24), Red);
    EXPECT_EQ(At(image, 72, 24), White);
    EXPECT_EQ(At(image, 80, 80), Blue); // the clip ended with the restore
}

TEST(EmfPlayer, StretchDiBitsDrawsTheBitmap) {
    const std::vector<QRgb> pixels{Red, Green, Blue, Black};
    const QByteArray dib = MakeDib(24, 2, 2, pixels);
    QByteArray p;
    for (int v : {0, 0, 95, 95, 0, 0, 0, 0, 2, 2})
        PutU32(p, uint32_t(v));
    PutU32(p, 80);
    PutU32(p, 40);
    PutU32(p, 120);
    PutU32(p, uint32_t(dib.size() - 40));
    PutU32(p, 0);
    PutU32(p, 0x00CC0020);
    PutU32(p, 96);
    PutU32(p, 96);
    p.append(dib);
    EmfBuilder emf;
    emf.raw(81, p);
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 20, 20), Red);
    EXPECT_EQ(At(image, 76, 20), Green);
    EXPECT_EQ(At(image, 20, 76), Blue);
    EXPECT_EQ(At(image, 76, 76), Black);
}

TEST(EmfPlayer, ClockwiseArcDirectionTakesTheOtherSide) {
    EmfBuilder emf = RedEmf();
    // A pie from 3 o'clock to 12 o'clock: clockwise it covers three quarters.
    emf.record(57, {2}).record(47, {0, 0, 96, 96, 96, 48, 48, 0});
    const QImage image = Play(emf.bytes());
    EXPECT_EQ(At(image, 30, 70), Red);
    EXPECT_EQ(At(image, 70, 30), White);
}

TEST(EmfPlayer, TextDarkensItsArea) {
    QByteArray font;
    for (int v : {1, -30, 0, 0, 0, 400, 0, 0})
        PutU32(font, uint32_t(v));
    for (QChar c : QStringLiteral("DejaVu Sans"))
        PutU16(font, c.unicode());
    font.append(QByteArray(64 - 22, '\0'));
    QByteArray text;
    for (int v : {0, 0, 0, 0, 1, 0, 0}) // bounds, graphics mode, scales as zero floats
        PutU32(text, uint32_t(v));
    for (int v : {10, 10, 4, 76, 0, 0, 0, 0, 0, 0})
        PutU32(text, uint32_t(v));
    for (QChar c : QStringLiteral("HHHH"))
        PutU16(text, c.unicode());
    EmfBuilder emf;
    emf.raw(82, font).select(1).record(18, {1}).raw(84, text);
    const QImage image = Play(emf.bytes());
    EXPECT_GT(DarkPixels(image, QRect(10, 10, 70, 30)), 50);
    EXPECT_EQ(DarkPixels(image, QRect(0, 60, 96, 36)), 0);
}

} // namespace
} // namespace vistrel::formats::testing
