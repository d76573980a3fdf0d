// The huge-page-advised memory behind large pictures.

#include "formats/common/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace vistrel::formats {
namespace {

struct ImageSize {
    int width;
    int height;
    bool mapped; // at or above the threshold
};

void PrintTo(const ImageSize& size, std::ostream* os) {
    *os << size.width << "x" << size.height;
}

class LargeImageTest : public ::testing::TestWithParam<ImageSize> {};

TEST_P(LargeImageTest, GivesAWritableArgbPictureOfTheSize) {
    const ImageSize size = GetParam();
    QImage image = AllocateLargeImage(size.width, size.height);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), size.width);
    EXPECT_EQ(image.height(), size.height);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.bytesPerLine(), qsizetype(size.width) * 4);
    const uchar* before = image.constBits();
    image.fill(0xff102030u);
    EXPECT_EQ(image.constBits(), before) << "writing copied the memory";
    EXPECT_EQ(image.pixel(size.width - 1, size.height - 1), 0xff102030u);
    if (size.mapped) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(before) % (std::uintptr_t(2) << 20), 0u)
            << "not on a huge-page boundary";
    }
}

TEST_P(LargeImageTest, ACopyIsSharedUntilWrittenAndOutlivesTheOriginal) {
    const ImageSize size = GetParam();
    QImage copy;
    {
        QImage image = AllocateLargeImage(size.width, size.height);
        image.fill(0xff000000u | 0x445566u);
        copy = image;
        EXPECT_EQ(copy.constBits(), image.constBits());
        image.setPixel(0, 0, 0xffffffffu); // detaches the writer
        EXPECT_NE(copy.constBits(), image.constBits());
    }
    EXPECT_EQ(copy.pixel(0, 0), 0xff445566u);
    EXPECT_EQ(copy.pixel(size.width - 1, size.height - 1), 0xff445566u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeImageTest,
                         ::testing::Values(ImageSize{1, 1, false}, ImageSize{100, 100, false},
                                           ImageSize{1024, 1023, false}, ImageSize{1024, 1024, true},
                                           ImageSize{1920, 1080, true}, ImageSize{3001, 1003, true}),
                         [](const auto& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST(LargeImage, ImpossibleSizesGiveANullPicture) {
    EXPECT_TRUE(AllocateLargeImage(0, 10).isNull());
    EXPECT_TRUE(AllocateLargeImage(10, 0).isNull());
    EXPECT_TRUE(AllocateLargeImage(-5, 10).isNull());
}

TEST(LargeBuffer, MovesOwnershipAndFreesOnce) {
    LargeBuffer::ReleaseKeptMapping();
    LargeBuffer big(std::size_t(5) << 20);
    ASSERT_NE(big.data(), nullptr);
    EXPECT_TRUE(big.isMapped());
    EXPECT_EQ(big.capacity(), std::size_t(6) << 20); // whole 2 MiB pages
    std::memset(big.data(), 0x5a, big.size());
    LargeBuffer moved(std::move(big));
    EXPECT_EQ(big.data(), nullptr);
    EXPECT_EQ(moved.data()[moved.size() - 1], 0x5a);
    LargeBuffer small(64);
    EXPECT_FALSE(small.isMapped());
    small = std::move(moved);
    EXPECT_EQ(small.size(), std::size_t(5) << 20);
    const std::size_t capacity = small.capacity();
    unsigned char* raw = small.release();
    EXPECT_EQ(small.data(), nullptr);
    LargeBuffer::Release(raw, capacity);
    LargeBuffer::ReleaseKeptMapping();
}

// The mapping freed last serves the next request of about its size, so a
// viewer moving from picture to picture does not clear fresh pages each time.
TEST(LargeBuffer, TheMappingFreedLastIsReusedForASimilarSize) {
    LargeBuffer::ReleaseKeptMapping();
    unsigned char* first = nullptr;
    {
        LargeBuffer buffer(std::size_t(20) << 20);
        first = buffer.data();
    }
    {
        LargeBuffer again(std::size_t(18) << 20);
        EXPECT_EQ(again.data(), first);
        EXPECT_EQ(again.capacity(), std::size_t(20) << 20);
    }
    {
        LargeBuffer smaller(std::size_t(6) << 20); // less than half: a mapping of its own
        EXPECT_NE(smaller.data(), first);
        LargeBuffer larger(std::size_t(30) << 20); // more than kept
        EXPECT_NE(larger.data(), first);
    }
    LargeBuffer::ReleaseKeptMapping();
}

TEST(LargeBuffer, AReusedPictureIsStillWholeAndIndependent) {
    LargeBuffer::ReleaseKeptMapping();
    const uchar* firstBits = nullptr;
    {
        QImage first = AllocateLargeImage(2000, 1500);
        first.fill(0xff0000ffu);
        firstBits = first.constBits();
    }
    QImage second = AllocateLargeImage(1999, 1500);
    EXPECT_EQ(second.constBits(), firstBits);
    second.fill(0xff00ff00u);
    QImage third = AllocateLargeImage(1999, 1500); // the second still lives: new memory
    EXPECT_NE(third.constBits(), second.constBits());
    third.fill(0xffff0000u);
    EXPECT_EQ(second.pixel(1998, 1499), 0xff00ff00u);
    LargeBuffer::ReleaseKeptMapping();
}

} // namespace
} // namespace vistrel::formats
