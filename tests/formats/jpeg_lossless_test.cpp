// Lossless JPEG copies: the coefficients turned by TurboJPEG, checked against
// jpegtran's copies of the same files pixel for pixel, the file's own Exif
// orientation taken into account and reset, sizes that cannot turn
// perfectly, and bytes that are not a JPEG.
#include "jpeg_exif_fixtures.h"

#include "formats/jpeg/exif_orientation.h"
#include "formats/writers/jpeg_lossless.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <turbojpeg.h>

namespace vistrel::formats {
namespace {

using namespace testing;

constexpr Orientation All[] = {Orientation::TopLeft,     Orientation::TopRight,  Orientation::BottomRight,
                               Orientation::BottomLeft,  Orientation::LeftTop,   Orientation::RightTop,
                               Orientation::RightBottom, Orientation::LeftBottom};

// jpegtran's options for each total turn; its -rotate turns clockwise.
QStringList JpegtranOptions(Orientation total) {
    switch (total) {
    case Orientation::TopLeft:
        return {};
    case Orientation::TopRight:
        return {QStringLiteral("-flip"), QStringLiteral("horizontal")};
    case Orientation::BottomRight:
        return {QStringLiteral("-rotate"), QStringLiteral("180")};
    case Orientation::BottomLeft:
        return {QStringLiteral("-flip"), QStringLiteral("vertical")};
    case Orientation::LeftTop:
        return {QStringLiteral("-transpose")};
    case Orientation::RightTop:
        return {QStringLiteral("-rotate"), QStringLiteral("90")};
    case Orientation::RightBottom:
        return {QStringLiteral("-transverse")};
    case Orientation::LeftBottom:
        return {QStringLiteral("-rotate"), QStringLiteral("270")};
    }
    return {};
}

// jpegtran -perfect run on the file; empty when it fails. A missing jpegtran
// fails the test: scripts/install-deps.sh installs it.
QByteArray Jpegtran(const QByteArray& jpeg, Orientation total) {
    const QString program = QStringLiteral("/usr/bin/jpegtran");
    if (!QFileInfo(program).isExecutable()) {
        ADD_FAILURE() << "jpegtran is missing: run scripts/install-deps.sh (package libjpeg-turbo-progs)";
        return {};
    }
    QProcess process;
    process.start(program, JpegtranOptions(total) + QStringList{QStringLiteral("-perfect")});
    process.write(jpeg);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

struct Fixture {
    const char* name;
    int width;
    int height;
    int subsampling;
};

void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.name;
}

class AgainstJpegtran : public ::testing::TestWithParam<Fixture> {};

// A file without an Exif orientation: the turn is the whole transform.
TEST_P(AgainstJpegtran, EveryTurnDecodesToJpegtransPixels) {
    const Fixture& f = GetParam();
    const QByteArray jpeg = EncodeWithTurbo(Quadrants(f.width, f.height), f.subsampling);
    for (Orientation turn : All) {
        const std::optional<QByteArray> copy = LosslessJpegCopy(jpeg, turn);
        ASSERT_TRUE(copy.has_value()) << int(turn);
        const QByteArray reference = Jpegtran(jpeg, turn);
        ASSERT_FALSE(reference.isEmpty()) << int(turn);
        const QImage ours = DecodeStored(*copy);
        EXPECT_EQ(ours, DecodeStored(reference)) << int(turn);
        EXPECT_EQ(CornerQuadrants(ours), ExpectedCorners(turn)) << int(turn);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AgainstJpegtran,
                         ::testing::Values(Fixture{"Subsampled420_64x48", 64, 48, TJSAMP_420},
                                           Fixture{"Full444_40x24", 40, 24, TJSAMP_444}),
                         [](const auto& p) { return std::string(p.param.name); });

class WithExifOrientation : public ::testing::TestWithParam<bool> {};

// Tagged 6, the viewer shows the stored picture turned clockwise; the user's
// turn applies to that. The copy holds the total turn and says 1.
TEST_P(WithExifOrientation, TheCopyHoldsTheTotalAndSaysAsStored) {
    const bool big = GetParam();
    const QByteArray jpeg = WithApp1(EncodeWithTurbo(Quadrants(64, 48), TJSAMP_420),
                                     ExifPayload(big, int(Orientation::RightTop)));
    for (Orientation turn : All) {
        SCOPED_TRACE(int(turn));
        const std::optional<QByteArray> copy = LosslessJpegCopy(jpeg, turn);
        ASSERT_TRUE(copy.has_value());
        const Orientation total = ComposeOrientation(Orientation::RightTop, turn);
        EXPECT_EQ(DecodeStored(*copy), DecodeStored(Jpegtran(jpeg, total)));
        // What the viewer showed, turned by `turn`, is what the copy shows.
        const std::array<int, 4> shown = ExpectedCorners(Orientation::RightTop);
        const std::array<int, 4> turnedCorners = ExpectedCorners(turn);
        std::array<int, 4> expected{};
        for (std::size_t i = 0; i < 4; ++i)
            expected[i] = shown[std::size_t(turnedCorners[i])];
        EXPECT_EQ(CornerQuadrants(DecodeStored(*copy)), expected);
        const auto* bytes = reinterpret_cast<const uchar*>(copy->constData());
        const std::optional<JpegOrientationField> field = FindJpegOrientationField(bytes, copy->size());
        ASSERT_TRUE(field.has_value()) << "the Exif block was not kept";
        EXPECT_EQ(field->value, 1);
        EXPECT_EQ(field->bigEndian, big);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, WithExifOrientation, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "BigEndian" : "LittleEndian"; });

TEST(LosslessJpegCopy, KeepsEveryMarker) {
    QByteArray jpeg = EncodeWithTurbo(Quadrants(32, 32), TJSAMP_420);
    jpeg = WithApp1(jpeg, ExifPayload(false, 3));
    jpeg = WithSegment(jpeg, 0xFE, QByteArray("a comment kept"));
    const QByteArray icc = QByteArray("ICC_PROFILE\0\1\1", 14) + QByteArray(200, 'p');
    jpeg = WithSegment(jpeg, 0xE2, icc);
    const QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + QByteArray("<x:xmpmeta/>");
    jpeg = WithApp1(jpeg, xmp);
    const std::optional<QByteArray> copy = LosslessJpegCopy(jpeg, QuarterTurnCounterClockwise);
    ASSERT_TRUE(copy.has_value());
    EXPECT_TRUE(copy->contains("a comment kept"));
    EXPECT_TRUE(copy->contains(icc));
    EXPECT_TRUE(copy->contains(xmp));
    QByteArray exifReset = ExifPayload(false, 1);
    EXPECT_TRUE(copy->contains(exifReset)) << "the Exif block differs in more than its orientation";
}

struct Shape {
    const char* name;
    int width;
    int height;
    int subsampling;
    // Which of the eight total turns (1..8) can be done perfectly.
    std::array<bool, 8> perfect;
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

class PartialBlocks : public ::testing::TestWithParam<Shape> {};

// A partial block at the right edge cannot move to the left edge, nor one at
// the bottom to the top: those turns give nothing, the others a copy.
TEST_P(PartialBlocks, OnlyTurnsThatKeepPartialBlocksAtTheRightAndBottomAreDone) {
    const Shape& s = GetParam();
    const QByteArray jpeg = EncodeWithTurbo(Quadrants(s.width, s.height), s.subsampling);
    for (int tag = 1; tag <= 8; ++tag) {
        const std::optional<QByteArray> copy = LosslessJpegCopy(jpeg, Orientation(quint8(tag)));
        EXPECT_EQ(copy.has_value(), s.perfect[std::size_t(tag - 1)]) << tag;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PartialBlocks,
    ::testing::Values(
        // 1 none, 2 mirror, 3 half turn, 4 flip, 5 transpose, 6 clockwise, 7 transverse, 8 counter-clockwise
        Shape{"PartialRightAndBottom420",
              40,
              24,
              TJSAMP_420,
              {true, false, false, false, true, false, false, false}},
        Shape{"PartialRight420", 40, 32, TJSAMP_420, {true, false, false, true, true, true, false, false}},
        Shape{"PartialBottom420", 32, 40, TJSAMP_420, {true, true, false, false, true, false, false, true}},
        Shape{"PartialRightAndBottom444",
              20,
              12,
              TJSAMP_444,
              {true, false, false, false, true, false, false, false}},
        Shape{"Whole444", 24, 16, TJSAMP_444, {true, true, true, true, true, true, true, true}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LosslessJpegCopy, BytesThatAreNotAWholeJpegGiveNothing) {
    QByteArray noise(5000, '\0');
    quint32 state = 99;
    for (char& c : noise)
        c = char((state = state * 1103515245u + 12345u) >> 24);
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("\xFF\xD8", 2), QByteArray("\xFF\xD8\xFF\xE1\xFF\xFF", 6), noise,
          QByteArray(QByteArray("\xFF\xD8", 2) + noise), QByteArray("GIF89a")})
        EXPECT_FALSE(LosslessJpegCopy(bytes, QuarterTurnCounterClockwise).has_value());
    const QByteArray jpeg = WithApp1(EncodeWithTurbo(Quadrants(32, 32), TJSAMP_420), ExifPayload(true, 6));
    // Cut anywhere before the end of the entropy-coded data.
    for (qsizetype length = 0; length < jpeg.size() - 2; length += 7)
        EXPECT_FALSE(LosslessJpegCopy(jpeg.left(length), QuarterTurnCounterClockwise).has_value()) << length;
}

} // namespace
} // namespace vistrel::formats
