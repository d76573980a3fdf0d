/*
 * Exercises a 32-bit ARGB bitmap that shares its pixel buffer between copies until one of them is
 * written. Sources mostly come from Numbered, whose red and green hold a pixel's own x and y, so a
 * misplaced pixel can be recognised by its value. Sharing is observed from outside: equal
 * constBits() addresses mean one buffer, and a changed cacheKey() means a write took place. Two
 * tables cover size changes and conversion from other image formats, and the large cases check
 * which kind of buffer holds the pixels.
 */
#include "bitmap_builders.h"
#include "viewer/core/bitmap32.h"
#include "viewer/core/huge_page_buffer.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using testing_support::Numbered;

TEST(Bitmap32, DefaultIsEmpty) {
    const Bitmap32 bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_TRUE(bitmap.isEmpty());
    EXPECT_TRUE(bitmap.image().isNull());
}

// The write through copy has to give copy its own buffer first. Afterwards original still reads
// red 2, green 1 at (2, 1), which would be 0xff123456 if the write had gone into the shared
// pixels.
TEST(Bitmap32, CopySharesPixelsUntilWritten) {
    Bitmap32 original = Numbered(5, 4);
    Bitmap32 copy = original;
    EXPECT_TRUE(copy.sharesPixelsWith(original));
    EXPECT_EQ(copy.constBits(), original.constBits());

    copy.setPixel(2, 1, 0xff123456u);
    EXPECT_FALSE(copy.sharesPixelsWith(original));
    EXPECT_EQ(copy.pixel(2, 1), 0xff123456u);
    EXPECT_EQ(original.pixel(2, 1), qRgba(2, 1, 0, 255));
}

// The target starts with another size and a buffer of its own, so both its old dimensions and its
// old pixels have to give way to those of the source.
TEST(Bitmap32, AssignSharesPixels) {
    const Bitmap32 original = Numbered(3, 3);
    Bitmap32 target = Numbered(7, 2);
    target.Assign(original);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 3);
    EXPECT_TRUE(target.sharesPixelsWith(original));
}

// Both bitmaps are const and share one buffer. Comparing the address and cache key taken before
// the reads with those after them exposes a read path that goes through a non-const, detaching
// QImage call.
TEST(Bitmap32, ReadingNeverDetaches) {
    const Bitmap32 original = Numbered(6, 5);
    const Bitmap32 copy = original;
    const uchar* bits = original.constBits();
    const qint64 key = original.cacheKey();
    QRgb sum = 0;
    for (int y = 0; y < copy.Height(); ++y) {
        sum += copy.constScanLine(y)[0];
        for (int x = 0; x < copy.Width(); ++x)
            sum += copy.pixel(x, y);
    }
    // The sum makes use of the values read. QRgb is unsigned, so it wraps: 35 pixels are added,
    // the alphas give 35 * 255 = 8925, or 0xdd in the top byte, and the total is 0xdd4b4600.
    EXPECT_NE(sum, 0u);
    EXPECT_EQ(copy.image().pixel(1, 1), qRgba(1, 1, 0, 255));
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(copy.constBits(), bits);
    EXPECT_EQ(original.constBits(), bits);
    EXPECT_EQ(original.cacheKey(), key);
    // A QImage is detached when nobody else refers to its data, so false here means the two
    // bitmaps still share it after the reads.
    EXPECT_FALSE(original.image().isDetached());
}

// With a single owner there is nothing to copy, so the address stays, while the key must still
// change for caches keyed on it.
TEST(Bitmap32, WritingUnsharedPixelsKeepsTheBuffer) {
    Bitmap32 bitmap = Numbered(4, 4);
    const uchar* bits = bitmap.constBits();
    const qint64 key = bitmap.cacheKey();
    bitmap.setPixel(0, 0, 0xff000000u);
    EXPECT_EQ(bitmap.constBits(), bits);
    EXPECT_NE(bitmap.cacheKey(), key) << "a write must invalidate what was made from the pixels";
}

TEST(Bitmap32, ClearFillsEveryPixelAndLeavesCopiesAlone) {
    const Bitmap32 original = Numbered(5, 3);
    Bitmap32 cleared = original;
    cleared.Clear(0xff00ff00u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(cleared.pixel(x, y), 0xff00ff00u) << x << "," << y;
    EXPECT_EQ(original.pixel(4, 2), qRgba(4, 2, 0, 255));
}

TEST(Bitmap32, ClearOfEmptyDoesNothing) {
    Bitmap32 bitmap;
    bitmap.Clear(0xffffffffu);
    EXPECT_TRUE(bitmap.isEmpty());
    EXPECT_TRUE(bitmap.image().isNull());
}

TEST(Bitmap32, MakeEmpty) {
    Bitmap32 bitmap = Numbered(3, 2);
    bitmap.MakeEmpty();
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_TRUE(bitmap.isEmpty());
}

// One row of the size table: the bitmap is made as width by height, change is applied once, and
// the rest is what must come out. The lambdas capture nothing, which lets them convert to the
// plain function pointer.
struct SizeCase {
    const char* name;
    int width, height;   // before
    void (*change)(Bitmap32&);
    int expectedWidth, expectedHeight;
    // Empty means that at least one side is zero. The other side is still remembered: 4x2 with
    // height 0 reports 4x0, and setting height 3 on a 4x0 bitmap gives 4x3.
    bool empty;
};

class Bitmap32Size : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Bitmap32Size, Changes) {
    const SizeCase& c = GetParam();
    Bitmap32 bitmap(c.width, c.height);
    c.change(bitmap);
    EXPECT_EQ(bitmap.Width(), c.expectedWidth);
    EXPECT_EQ(bitmap.Height(), c.expectedHeight);
    EXPECT_EQ(bitmap.isEmpty(), c.empty);
    // A QImage with a zero side is null and reports 0x0, so it cannot be compared with a size such
    // as 4x0.
    if (!c.empty) {
        EXPECT_EQ(bitmap.image().size(), QSize(c.expectedWidth, c.expectedHeight));
        EXPECT_EQ(bitmap.image().format(), QImage::Format_ARGB32);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bitmap32Size,
    ::testing::Values(
        SizeCase{"SetSize", 0, 0, [](Bitmap32& b) { b.SetSize(7, 3); }, 7, 3, false},
        SizeCase{"SetWidth", 4, 2, [](Bitmap32& b) { b.SetWidth(9); }, 9, 2, false},
        SizeCase{"SetHeight", 4, 2, [](Bitmap32& b) { b.SetHeight(6); }, 4, 6, false},
        SizeCase{"ZeroHeightIsEmpty", 4, 2, [](Bitmap32& b) { b.SetHeight(0); }, 4, 0, true},
        SizeCase{"NegativeCountsAsZero", 4, 2, [](Bitmap32& b) { b.SetSize(-3, 5); }, 0, 5, true},
        SizeCase{"WidthBackAfterZero", 4, 0, [](Bitmap32& b) { b.SetHeight(3); }, 4, 3, false}),
    testing_support::CaseName());

// Both 4x4 and 2x8 hold 16 pixels. A resize that compared only byte counts would keep the shared
// buffer and fail the last check.
TEST(Bitmap32, SetSizeLeavesCopiesAlone) {
    const Bitmap32 original = Numbered(4, 4);
    Bitmap32 resized = original;
    resized.SetSize(2, 8);
    EXPECT_EQ(original.Width(), 4);
    EXPECT_EQ(original.pixel(3, 3), qRgba(3, 3, 0, 255));
    EXPECT_FALSE(resized.sharesPixelsWith(original));
}

struct AssignCase {
    const char* name;
    QImage::Format format;
};

class Bitmap32AssignImage : public ::testing::TestWithParam<AssignCase> {};

// The colours are opaque, so formats without alpha and the premultiplied one can give them back
// exactly. The pixel at (4, 2), for example, must return as red 160, green 160, blue 7, alpha 255.
TEST_P(Bitmap32AssignImage, ConvertsToArgb32) {
    QImage image(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgba(40 * x, 80 * y, 7, 255));
    // An exact palette, so that the indexed case loses nothing.
    QList<QRgb> palette;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            palette.append(qRgba(40 * x, 80 * y, 7, 255));
    const QImage source = GetParam().format == QImage::Format_Indexed8
                              ? image.convertToFormat(QImage::Format_Indexed8, palette)
                              : image.convertToFormat(GetParam().format);
    const Bitmap32 bitmap(source);
    ASSERT_EQ(bitmap.Width(), 5);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.image().format(), QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(bitmap.pixel(x, y), qRgba(40 * x, 80 * y, 7, 255)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, Bitmap32AssignImage,
                         ::testing::Values(AssignCase{"Argb32", QImage::Format_ARGB32},
                                           AssignCase{"Rgb32", QImage::Format_RGB32},
                                           AssignCase{"Rgb888", QImage::Format_RGB888},
                                           AssignCase{"Premultiplied", QImage::Format_ARGB32_Premultiplied},
                                           AssignCase{"Indexed8", QImage::Format_Indexed8}),
                         testing_support::CaseName());

// constBits() is used on the image too, because bits() would detach it and the addresses would
// differ for that reason alone.
TEST(Bitmap32, AssignFromArgb32ImageSharesIt) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(0xff102030u);
    const Bitmap32 bitmap(image);
    EXPECT_EQ(bitmap.constBits(), image.constBits());
}

TEST(Bitmap32, AssignFromNullImageEmpties) {
    Bitmap32 bitmap = Numbered(2, 2);
    bitmap.Assign(QImage());
    EXPECT_TRUE(bitmap.isEmpty());
    EXPECT_EQ(bitmap.Width(), 0);
}

TEST(Bitmap32, LargeBitmapsLiveInHugePageBuffersAndStayThereWhenCopiedOnWrite) {
    // 1500 * 1000 * 4 bytes is 6,000,000, against 400 bytes for the 10x10 bitmap at the end, which
    // must not get such a buffer.
    Bitmap32 large(1500, 1000); // 6 MB
    EXPECT_TRUE(IsHugePageImage(large.image()));
    large.Clear(0xff445566u);
    Bitmap32 copy = large;
    copy.setPixel(0, 0, 0xff000000u);
    EXPECT_TRUE(IsHugePageImage(copy.image()));
    // The last pixel shows that the copy made by the write reached the end of the buffer, and the
    // first pixel of large shows that the write stayed out of it.
    EXPECT_EQ(copy.pixel(1499, 999), 0xff445566u);
    EXPECT_EQ(large.pixel(0, 0), 0xff445566u);
    EXPECT_FALSE(IsHugePageImage(Bitmap32(10, 10).image()));
}

// The left side is converted by Bitmap32 from RGB888, the right side by Qt before Bitmap32 sees
// it. qRgb keeps the low eight bits of its arguments, so x = 40 gives red 280 & 0xff = 24, and
// neighbouring pixels differ across the whole picture.
TEST(Bitmap32, LargeConversionMatchesQt) {
    QImage image(1400, 1000, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7, y * 3, x ^ y));
    const Bitmap32 bitmap(image);
    EXPECT_TRUE(IsHugePageImage(bitmap.image()));
    EXPECT_TRUE(bitmap == Bitmap32(image.convertToFormat(QImage::Format_ARGB32)));
}

TEST(Bitmap32, EqualityComparesSizeAndPixels) {
    const Bitmap32 a = Numbered(3, 2);
    Bitmap32 b = Numbered(3, 2);
    EXPECT_TRUE(a == b);
    b.setPixel(1, 1, 0u);
    EXPECT_FALSE(a == b);
    // 3x2 and 2x3 have the same number of pixels, so the dimensions have to be compared as well.
    EXPECT_FALSE(a == Numbered(2, 3));
    EXPECT_TRUE(Bitmap32() == Bitmap32());
}

} // namespace
} // namespace vistrel
