// The eight orientations: composition against applying one after the other,
// and the remaps against the definitions, on hand-written and on larger
// pictures (the tiled remaps have edges where the tiles end).
#include "orientation_reference.h"

#include "formats/common/orientation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel::formats {

void PrintTo(Orientation o, std::ostream* os) {
    *os << int(o);
}

namespace {

using testing::UprightByDefinition;

constexpr Orientation All[] = {Orientation::TopLeft,     Orientation::TopRight,  Orientation::BottomRight,
                               Orientation::BottomLeft,  Orientation::LeftTop,   Orientation::RightTop,
                               Orientation::RightBottom, Orientation::LeftBottom};

// Every pixel different, and no symmetry a wrong turn could hide behind.
QImage Asymmetric(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x, y, (x * 7 + y * 13) & 0xff, 0x80 + ((x + y) & 0x7f)));
    return image;
}

// A picture of letters, one per pixel, as rows of text.
QImage FromRows(const std::vector<std::string>& rows) {
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xff000000u | uchar(rows[std::size_t(y)][std::size_t(x)]));
    return image;
}

std::vector<std::string> ToRows(const QImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x)
            row += char(image.pixel(x, y) & 0xff);
        rows.push_back(row);
    }
    return rows;
}

struct Turned {
    Orientation orientation;
    std::vector<std::string> rows;
};

void PrintTo(const Turned& t, std::ostream* os) {
    *os << int(t.orientation);
}

class ApplyToThreeByTwo : public ::testing::TestWithParam<Turned> {};

// Exif: 6 is shown turned a quarter clockwise, 8 counter-clockwise.
TEST_P(ApplyToThreeByTwo, GivesThePictureAsMeantToBeSeen) {
    const QImage stored = FromRows({"abc", "def"});
    EXPECT_EQ(ToRows(ApplyOrientation(stored, GetParam().orientation)), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Table, ApplyToThreeByTwo,
                         ::testing::Values(Turned{Orientation::TopLeft, {"abc", "def"}},
                                           Turned{Orientation::TopRight, {"cba", "fed"}},
                                           Turned{Orientation::BottomRight, {"fed", "cba"}},
                                           Turned{Orientation::BottomLeft, {"def", "abc"}},
                                           Turned{Orientation::LeftTop, {"ad", "be", "cf"}},
                                           Turned{Orientation::RightTop, {"da", "eb", "fc"}},
                                           Turned{Orientation::RightBottom, {"fc", "eb", "da"}},
                                           Turned{Orientation::LeftBottom, {"cf", "be", "ad"}}),
                         [](const auto& p) {
                             return "Orientation" + std::to_string(int(p.param.orientation));
                         });

TEST(Orientation, TheViewersCommandsAreTheirTags) {
    const QImage stored = FromRows({"abc", "def"});
    EXPECT_EQ(ToRows(ApplyOrientation(stored, MirrorLeftRight)), (std::vector<std::string>{"cba", "fed"}));
    EXPECT_EQ(ToRows(ApplyOrientation(stored, MirrorTopBottom)), (std::vector<std::string>{"def", "abc"}));
    EXPECT_EQ(ToRows(ApplyOrientation(stored, QuarterTurnCounterClockwise)),
              (std::vector<std::string>{"cf", "be", "ad"}));
}

TEST(Orientation, TagValuesOutsideOneToEightAreTopLeft) {
    for (int value : {-1, 0, 9, 255, 256, 65535})
        EXPECT_EQ(OrientationFromTag(value), Orientation::TopLeft) << value;
    for (int value = 1; value <= 8; ++value)
        EXPECT_EQ(int(OrientationFromTag(value)), value);
}

// All 64 pairs: the composed orientation does what the two do one after the other.
TEST(Orientation, ComposingEqualsApplyingOneThenTheOther) {
    const QImage stored = Asymmetric(5, 3);
    for (Orientation first : All) {
        for (Orientation then : All) {
            const QImage both = ApplyOrientation(ApplyOrientation(stored, first), then);
            EXPECT_EQ(ApplyOrientation(stored, ComposeOrientation(first, then)), both)
                << int(first) << " then " << int(then) << " composed to "
                << int(ComposeOrientation(first, then));
        }
    }
}

TEST(Orientation, FourQuarterTurnsAndTwoMirrorsAreNoTurn) {
    Orientation o = Orientation::TopLeft;
    for (int i = 0; i < 4; ++i)
        o = ComposeOrientation(o, QuarterTurnCounterClockwise);
    EXPECT_EQ(o, Orientation::TopLeft);
    EXPECT_EQ(ComposeOrientation(MirrorLeftRight, MirrorLeftRight), Orientation::TopLeft);
    EXPECT_EQ(ComposeOrientation(MirrorLeftRight, MirrorTopBottom), Orientation::BottomRight);
}

struct Size {
    int width;
    int height;
};

class ApplyToLargerPictures : public ::testing::TestWithParam<Size> {};

// Sizes around the 4 x 4 blocks and 64 x 64 tiles of the remaps.
TEST_P(ApplyToLargerPictures, MatchesTheDefinitionsPixelForPixel) {
    const QImage stored = Asymmetric(GetParam().width, GetParam().height);
    for (Orientation o : All) {
        const QImage turned = ApplyOrientation(stored, o);
        EXPECT_EQ(turned.format(), QImage::Format_ARGB32) << int(o);
        EXPECT_EQ(turned, UprightByDefinition(stored, o)) << int(o);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ApplyToLargerPictures,
                         ::testing::Values(Size{1, 1}, Size{1, 7}, Size{7, 1}, Size{4, 4}, Size{5, 3},
                                           Size{64, 64}, Size{131, 70}, Size{67, 200}, Size{256, 129}),
                         [](const auto& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST(Orientation, TopLeftSharesThePixelsAndANullPictureStaysNull) {
    const QImage stored = Asymmetric(9, 4);
    EXPECT_EQ(ApplyOrientation(stored, Orientation::TopLeft).constBits(), stored.constBits());
    EXPECT_TRUE(ApplyOrientation(QImage(), Orientation::RightTop).isNull());
}

// A picture with padded rows (a view into a larger buffer) is read by its stride.
TEST(Orientation, RowsWithPaddingAreReadByTheirStride) {
    const QImage wide = Asymmetric(40, 9);
    const QImage view(wide.constBits(), 37, 9, wide.bytesPerLine(), QImage::Format_ARGB32);
    for (Orientation o : All)
        EXPECT_EQ(ApplyOrientation(view, o), UprightByDefinition(view.copy(), o)) << int(o);
}

} // namespace
} // namespace vistrel::formats
