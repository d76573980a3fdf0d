/*
 * Checks the annotation model without any user interface: time formatting, hit testing, text
 * cutting, and the lists of hot shots, hot spots and movie captions. The records live in fixed
 * arrays inside the model, while the counts, the media position and the modified flag live in the
 * bound window fields. The tests therefore set those fields directly, run one operation, then look
 * at both sides. A recurring theme is that a count is not taken at face value: a negative one
 * reads as empty and one above the array size is capped. Refused operations must leave records,
 * count and flag as they were.
 */
#include "annotation_test_support.h"
#include "annotations/core/annotation_model.h"

#include <gtest/gtest.h>

#include <limits>

namespace vistrel {
namespace {

// The fields come before the model because the model is bound to them on construction and goes on
// reading them; a test changes a field and the next call sees the new value.
class AnnotationModelTest : public ::testing::Test {
protected:
    AnnotationWindowFields window;
    AnnotationModel model{window.bind()};
};

// ---- FormatMinSec

struct MinSecCase {
    const char* name;
    // In units of 100 ns, so ten million make a second.
    qint64 time;
    const char* text;
};

class FormatMinSecTest : public ::testing::TestWithParam<MinSecCase> {};

TEST_P(FormatMinSecTest, Text) {
    EXPECT_EQ(FormatMinSec(GetParam().time), QString::fromLatin1(GetParam().text));
}

// Time is cut to whole seconds toward zero, then split into minutes and seconds: 999'900'000 is
// 99.99 s, so 99 s, shown as 01:39. Minutes do not roll over into hours. JustAboveMinusASecond has
// no whole second left and so no sign. SeventyYears is 2'207'520'000 s, more than a signed 32-bit
// integer holds. Smallest cannot be negated in 64 bits, so the division into seconds has to come
// before the sign is dropped.
INSTANTIATE_TEST_SUITE_P(
    Times, FormatMinSecTest,
    ::testing::Values(MinSecCase{"Zero", 0, "00:00"}, MinSecCase{"JustUnderASecond", 9'999'999, "00:00"},
                      MinSecCase{"JustAboveMinusASecond", -9'999'999, "00:00"},
                      MinSecCase{"OneSecond", 10'000'000, "00:01"},
                      MinSecCase{"SeventyFiveSeconds", 754'000'000, "01:15"},
                      MinSecCase{"NinetyNinePointNineNineSeconds", 999'900'000, "01:39"},
                      MinSecCase{"SixtyMinutes", 36'000'000'000, "60:00"},
                      MinSecCase{"HundredMinutes", 60'000'000'000, "100:00"},
                      // The sign once, in front, not "00:-01".
                      MinSecCase{"MinusOneSecond", -10'000'000, "-00:01"},
                      MinSecCase{"MinusSeventyFiveSeconds", -754'000'000, "-01:15"},
                      // Whole seconds are not cut to 32 bits.
                      MinSecCase{"SeventyYears", 22'075'200'000'000'000, "36792000:00"},
                      MinSecCase{"Largest", std::numeric_limits<qint64>::max(), "15372286728:05"},
                      MinSecCase{"Smallest", std::numeric_limits<qint64>::min(), "-15372286728:05"}),
    CaseName());

// ---- PointInArea

struct PointCase {
    const char* name;
    qint32 x;
    qint32 y;
    bool inside;
};

class PointInAreaTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointInAreaTest, Inside) {
    // Left 10, top 20, right 30, bottom 40.
    const HotSpotArea area{10, 20, 30, 40};
    EXPECT_EQ(PointInArea(GetParam().x, GetParam().y, area), GetParam().inside);
}

// Points on an edge count as inside. The cases step one unit over each side in turn: 9 and 31
// across, 19 and 41 down, while the other coordinate stays well within the area.
INSTANTIATE_TEST_SUITE_P(
    Points, PointInAreaTest,
    ::testing::Values(PointCase{"Middle", 20, 30, true}, PointCase{"TopLeft", 10, 20, true},
                      PointCase{"RightEdge", 30, 30, true}, PointCase{"BottomEdge", 20, 40, true},
                      PointCase{"BottomRight", 30, 40, true}, PointCase{"LeftOfLeft", 9, 30, false},
                      PointCase{"RightOfRight", 31, 30, false}, PointCase{"AboveTop", 20, 19, false},
                      PointCase{"BelowBottom", 20, 41, false}, PointCase{"Negative", -20, -30, false}),
    CaseName());

TEST(PointInArea, SignedComparisonsForNegativeAreas) {
    // -5 lies between -10 and -1 on both axes, while 0 is one past the right and bottom edges. In
    // the inverted area no x can be at least 10 and at most 0.
    EXPECT_TRUE(PointInArea(-5, -5, HotSpotArea{-10, -10, -1, -1}));
    EXPECT_FALSE(PointInArea(0, 0, HotSpotArea{-10, -10, -1, -1}));
    EXPECT_FALSE(PointInArea(5, 5, HotSpotArea{10, 10, 0, 0})) << "an inverted area holds no point";
}

// ---- CutAnnotationText

TEST(CutAnnotationText, KeepsShortTextAndCutsLongTextTo255) {
    // The limit counts UTF-16 units. A text of exactly 255 is kept whole, and one of 300 loses its
    // last 45.
    EXPECT_EQ(CutAnnotationText(QString(255, QLatin1Char('a'))).size(), 255);
    EXPECT_EQ(CutAnnotationText(QString(300, QLatin1Char('a'))), QString(255, QLatin1Char('a')));
    EXPECT_EQ(CutAnnotationText(QString()), QString());
}

TEST(CutAnnotationText, NeverSplitsASurrogatePair) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xAC"); // U+1F3AC, two UTF-16 units
    ASSERT_EQ(pair.size(), 2);
    // The pair would straddle the cut: it goes whole.
    const QString straddling = QString(254, QLatin1Char('a')) + pair + QLatin1String("bcd");
    // The pair takes units 255 and 256. A cut after 255 would leave half a character, so the text
    // ends one unit short of the limit, at 254.
    EXPECT_EQ(CutAnnotationText(straddling), QString(254, QLatin1Char('a')));
    // The pair ends exactly at the limit: it stays.
    const QString fitting = QString(253, QLatin1Char('a')) + pair + QLatin1String("bcd");
    EXPECT_EQ(CutAnnotationText(fitting), QString(253, QLatin1Char('a')) + pair);
}

// ---- index validity, shared by every operation that takes a row index

struct IndexCase {
    const char* name;
    // Written to the window field unchanged, so it may be negative or larger than the array.
    qint32 count;
    // Kept at 64 bits so that the largest unsigned 32-bit value stays a large positive number and
    // does not turn into -1.
    qint64 index;
    bool valid;
};

// Runs each operation that takes a single hot shot index against the same table, so that they
// agree on what a valid index is: not negative, below the count, and below the array size of 256.
class HotShotIndexTest : public ::testing::TestWithParam<IndexCase> {
protected:
    AnnotationWindowFields window;
    AnnotationModel model{window.bind()};
    void SetUp() override {
        // Fills the records first and sets the count afterwards. The slots carry their "shot N"
        // names beyond the count, so an empty text in a test comes from the index check and not
        // from an empty slot.
        fillHotShots(model, window, 0);
        window.HotShotCount = GetParam().count;
    }
};

TEST_P(HotShotIndexTest, TextIsEmptyForAnInvalidIndex) {
    const auto& c = GetParam();
    EXPECT_EQ(model.HotShotText(c.index), c.valid ? QStringLiteral("shot %1").arg(c.index) : QString());
}

TEST_P(HotShotIndexTest, RenameOnlyAValidIndex) {
    const auto& c = GetParam();
    EXPECT_EQ(model.RenameHotShot(c.index, QStringLiteral("new")), c.valid);
    // The modified flag is raised exactly when the rename succeeds. The count is untouched either
    // way.
    EXPECT_EQ(window.AnnotationsModified, c.valid);
    EXPECT_EQ(window.HotShotCount, c.count);
}

TEST_P(HotShotIndexTest, MarkOnlyAValidIndex) {
    const auto& c = GetParam();
    // Half a second, which makes 50 hundredths.
    window.MediaPosition = 5'000'000;
    EXPECT_EQ(model.MarkHotShot(c.index, HotShotMark::Out), c.valid);
    if (c.valid) {
        EXPECT_EQ(model.HotShots[std::size_t(c.index)].MarkOut, 50);
    }
}

TEST_P(HotShotIndexTest, DeleteOnlyAValidIndex) {
    const auto& c = GetParam();
    EXPECT_EQ(model.DeleteHotShot(c.index), c.valid);
    EXPECT_EQ(window.AnnotationsModified, c.valid);
    // The new count is left unchecked for valid indexes because it is not simply one less: a count
    // of 300 is first capped at 256 and drops to 255.
    if (!c.valid) {
        EXPECT_EQ(window.HotShotCount, c.count);
    }
}

// This is what -1 becomes when converted to an unsigned 32-bit row number, so it has to be refused
// like -1 itself.
constexpr qint64 maxRowIndex = std::numeric_limits<quint32>::max();

// NegativeCount catches a comparison made unsigned, where -1 would become a huge count and let
// index 0 through. The cases with 300 show the cap: index 255 is the last slot and valid, while
// 256 is below the count but outside the array.
INSTANTIATE_TEST_SUITE_P(Indexes, HotShotIndexTest,
                         ::testing::Values(IndexCase{"First", 3, 0, true}, IndexCase{"Last", 3, 2, true},
                                           IndexCase{"AtCount", 3, 3, false},
                                           IndexCase{"MinusOne", 3, -1, false},
                                           IndexCase{"LargestRowIndex", 3, maxRowIndex, false},
                                           IndexCase{"EmptyList", 0, 0, false},
                                           IndexCase{"NegativeCount", -1, 0, false},
                                           IndexCase{"NegativeCountLargestRowIndex", -1, maxRowIndex, false},
                                           IndexCase{"FullListLast", 256, 255, true},
                                           IndexCase{"FullListPastEnd", 256, 256, false},
                                           IndexCase{"CountAboveCapacityLastSlot", 300, 255, true},
                                           IndexCase{"CountAboveCapacityPastArray", 300, 256, false}),
                         CaseName());

// ---- hot shots

TEST_F(AnnotationModelTest, RenameHotShotStoresTheTextCutTo255) {
    fillHotShots(model, window, 2);
    ASSERT_TRUE(model.RenameHotShot(1, QString(300, QLatin1Char('x'))));
    EXPECT_EQ(model.HotShotText(1), QString(255, QLatin1Char('x')));
    EXPECT_TRUE(window.AnnotationsModified);
}

TEST_F(AnnotationModelTest, RenameHotShotKeepsTextsThatNoCodePageHolds) {
    fillHotShots(model, window, 1);
    // Greek and Japanese in one name would lose characters in most 8-bit encodings; the name has
    // to come back unchanged.
    const QString name = QString::fromUtf8("Ωμέγα 東京");
    ASSERT_TRUE(model.RenameHotShot(0, name));
    EXPECT_EQ(model.HotShotText(0), name);
}

TEST_F(AnnotationModelTest, RenameHotShotWithEmptyTextChangesNothing) {
    fillHotShots(model, window, 2);
    // Empty text is refused outright, so a rename cannot be used to blank a name.
    EXPECT_FALSE(model.RenameHotShot(0, QString()));
    EXPECT_EQ(model.HotShotText(0), QStringLiteral("shot 0"));
    EXPECT_FALSE(window.AnnotationsModified);
}

struct MarkCase {
    const char* name;
    // The position is in units of 100 ns and the expected mark in hundredths of a second, a ratio
    // of 100'000.
    qint64 position;
    qint64 hundredths;
};

class MarkHotShotTest : public ::testing::TestWithParam<MarkCase> {
protected:
    AnnotationWindowFields window;
    AnnotationModel model{window.bind()};
};

TEST_P(MarkHotShotTest, InAndOutTakeThePositionInHundredthsTruncatedTowardZero) {
    fillHotShots(model, window, 1);
    window.MediaPosition = GetParam().position;
    ASSERT_TRUE(model.MarkHotShot(0, HotShotMark::In));
    EXPECT_EQ(model.HotShots[0].MarkIn, GetParam().hundredths);
    // 1000 is the out mark that the fill helper gave this record.
    EXPECT_EQ(model.HotShots[0].MarkOut, 1000) << "the out mark stays";
    // Moves on by two hundredths, so that an out mark written into the wrong field would show up
    // as a changed in mark.
    window.MediaPosition = GetParam().position + 2 * MediaUnitsPerHundredth;
    ASSERT_TRUE(model.MarkHotShot(0, HotShotMark::Out));
    EXPECT_EQ(model.HotShots[0].MarkIn, GetParam().hundredths) << "the in mark stays";
    // Setting marks leaves the modified flag alone, unlike renaming, deleting, adding or swapping.
    EXPECT_FALSE(window.AnnotationsModified);
}

// The fraction is dropped, not rounded: 299'999 gives 2, and -299'999 gives -2 where rounding down
// would give -3. The position for seven minutes is too large for a signed 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Positions, MarkHotShotTest,
                         ::testing::Values(MarkCase{"One", 1, 0}, MarkCase{"Exact", 300'000, 3},
                                           MarkCase{"JustBelow", 299'999, 2},
                                           MarkCase{"NegativeTowardZero", -299'999, -2},
                                           MarkCase{"SevenMinutes", 4'200'000'000, 42'000}),
                         CaseName());

TEST_F(AnnotationModelTest, DeleteFirstOfThreeMovesTheRestDownInOrder) {
    fillHotShots(model, window, 3);
    // Copies, taken before the deletion shifts the records these slots hold.
    const HotShot second = model.HotShots[1];
    const HotShot third = model.HotShots[2];
    ASSERT_TRUE(model.DeleteHotShot(0));
    EXPECT_EQ(window.HotShotCount, 2);
    EXPECT_EQ(model.HotShots[0], second);
    EXPECT_EQ(model.HotShots[1], third);
    EXPECT_EQ(model.HotShots[2], third) << "the last old slot keeps a stale copy";
    // The stale record is still in the array, but the text lookup goes by the count, now 2, and so
    // hides it.
    EXPECT_EQ(model.HotShotText(2), QString());
    EXPECT_TRUE(window.AnnotationsModified);
}

TEST_F(AnnotationModelTest, DeleteLastOnlyLowersTheCount) {
    fillHotShots(model, window, 3);
    const auto before = model.HotShots;
    ASSERT_TRUE(model.DeleteHotShot(2));
    EXPECT_EQ(window.HotShotCount, 2);
    // Nothing follows the deleted record, so nothing is shifted and the whole array compares
    // equal.
    EXPECT_EQ(model.HotShots, before);
}

TEST_F(AnnotationModelTest, DeleteFromACountAboveCapacityStaysInsideTheArray) {
    fillHotShots(model, window, 300);
    // The capped list has 256 entries, so slot 255 moves into 254 and nothing beyond the array is
    // read. The count becomes 255, not 299.
    ASSERT_TRUE(model.DeleteHotShot(254));
    EXPECT_EQ(window.HotShotCount, 255);
    EXPECT_EQ(model.HotShotText(254), QStringLiteral("shot 255"));
}

TEST_F(AnnotationModelTest, AddHotShotAppendsFromThePositionUntilTheListIsFull) {
    window.MediaPosition = 123'450'000;     // 12.345 s
    window.NewCaptionMarkOut = 153'450'000; // 3 s later
    window.AnnotationsModified = false;
    ASSERT_TRUE(model.AddHotShot());
    ASSERT_TRUE(model.AddHotShot());
    EXPECT_EQ(window.HotShotCount, 2);
    EXPECT_TRUE(window.AnnotationsModified);
    // The second shot is numbered by the count before it was added. 123'450'000 is 1234.5
    // hundredths, cut to 1234, and the end is cut from 1534.5 to 1534.
    EXPECT_EQ(model.HotShots[1], (HotShot{QStringLiteral("HOT SHOT 1"), 1234, 1534}));
    // An end before the start (a position past the movie's end) starts and ends together.
    window.NewCaptionMarkOut = 0;
    ASSERT_TRUE(model.AddHotShot());
    // The end would be 0, before the start at 1234, so it is raised to the start.
    EXPECT_EQ(model.HotShots[2].MarkOut, 1234);

    for (qint32 count : {256, 300}) {
        window.HotShotCount = count;
        // Cleared on each round because the successful adds above have set it.
        window.AnnotationsModified = false;
        EXPECT_FALSE(model.AddHotShot()) << count;
        EXPECT_EQ(window.HotShotCount, count);
        EXPECT_FALSE(window.AnnotationsModified);
    }
    window.HotShotCount = -1; // read as empty: the first slot
    ASSERT_TRUE(model.AddHotShot());
    // The negative count is replaced, not incremented: -1 plus one would give 0 and hide the shot
    // just added.
    EXPECT_EQ(window.HotShotCount, 1);
    EXPECT_EQ(model.HotShots[0].Name, QStringLiteral("HOT SHOT 0"));
}

// The indexes are 64 bits wide for the same reason as in the index cases above.
struct SwapCase {
    const char* name;
    qint32 count;
    qint64 first;
    qint64 second;
    bool swapped;
};

class SwapHotShotsTest : public ::testing::TestWithParam<SwapCase> {
protected:
    AnnotationWindowFields window;
    AnnotationModel model{window.bind()};
};

// A successful swap exchanges whole records, name and marks together, and the order of the two
// arguments does not matter.
TEST_P(SwapHotShotsTest, SwapsOnlyTwoValidIndexes) {
    const auto& c = GetParam();
    fillHotShots(model, window, c.count);
    const auto before = model.HotShots;
    EXPECT_EQ(model.SwapHotShots(c.first, c.second), c.swapped);
    EXPECT_EQ(window.AnnotationsModified, c.swapped);
    if (!c.swapped) {
        EXPECT_EQ(model.HotShots, before);
        return;
    }
    EXPECT_EQ(model.HotShots[std::size_t(c.first)], before[std::size_t(c.second)]);
    EXPECT_EQ(model.HotShots[std::size_t(c.second)], before[std::size_t(c.first)]);
}

// SameIndex is refused though the index is valid, so a swap that changes nothing does not raise
// the modified flag. PastACountAboveCapacity has both indexes below the count of 300, but 256 lies
// outside the array.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SwapHotShotsTest,
    ::testing::Values(SwapCase{"FirstTwo", 2, 0, 1, true}, SwapCase{"Reversed", 5, 3, 2, true},
                      SwapCase{"LastTwoOfAFullList", 256, 254, 255, true},
                      SwapCase{"PastTheFullList", 256, 255, 256, false},
                      SwapCase{"PastACountAboveCapacity", 300, 255, 256, false},
                      SwapCase{"SecondNotValid", 1, 0, 1, false}, SwapCase{"EmptyList", 0, 0, 1, false},
                      SwapCase{"NegativeCount", -1, 0, 1, false}, SwapCase{"MinusOne", 3, -1, 0, false},
                      SwapCase{"WrappedMinusOne", 3, maxRowIndex, 0, false},
                      SwapCase{"SameIndex", 3, 1, 1, false}),
    CaseName());

// ---- hot spots

struct CellCase {
    const char* name;
    qint64 column;
    const char* text;
};

// Row 0 gets four different times, so a column that read the wrong field would give a different
// text.
class HotSpotCellTextTest : public ::testing::TestWithParam<CellCase> {
protected:
    AnnotationWindowFields window;
    AnnotationModel model{window.bind()};
    void SetUp() override {
        model.HotSpots[0] = HotSpot{10'000'000, 754'000'000, 36'000'000'000, 60'000'000'000, {}};
        model.HotSpots[3] = HotSpot{0, 20'000'000, 30'000'000, 40'000'000, {}};
        window.HotSpotCount = 4;
    }
};

TEST_P(HotSpotCellTextTest, ColumnsOfRowZero) {
    EXPECT_EQ(model.HotSpotCellText(0, GetParam().column), QString::fromLatin1(GetParam().text));
}

TEST_P(HotSpotCellTextTest, EveryColumnIsEmptyBeyondTheCount) {
    // With a count of 4 the rows run from 0 to 3, so row 4 is the first one past the end. Below,
    // the negative count empties row 0 as well, although its record is still filled.
    EXPECT_EQ(model.HotSpotCellText(4, GetParam().column), QString());
    window.HotSpotCount = -1;
    EXPECT_EQ(model.HotSpotCellText(0, GetParam().column), QString());
}

// Column 0 is the row number and columns 1 to 4 are times as minutes and seconds. A column outside
// 0 to 4 gives empty text.
INSTANTIATE_TEST_SUITE_P(Columns, HotSpotCellTextTest,
                         ::testing::Values(CellCase{"No", 0, "0"}, CellCase{"From", 1, "00:01"},
                                           CellCase{"To", 2, "01:15"}, CellCase{"PFrom", 3, "60:00"},
                                           CellCase{"PTo", 4, "100:00"}, CellCase{"NoColumn", -1, ""},
                                           CellCase{"PastTheColumns", 5, ""}),
                         CaseName());

TEST_F(AnnotationModelTest, HotSpotNumberColumnIsTheIndex) {
    window.HotSpotCount = HotSpotCapacity;
    EXPECT_EQ(model.HotSpotCellText(3, 0), QStringLiteral("3"));
    // The array has 1025 slots, so 1024 is the last row even when the list is full.
    EXPECT_EQ(model.HotSpotCellText(1024, 0), QStringLiteral("1024"));
    EXPECT_EQ(model.HotSpotCellText(1025, 0), QString());
}

TEST_F(AnnotationModelTest, ClearHotSpotsEmptiesTheListButKeepsTheRecords) {
    model.HotSpots[0] = HotSpot{10'000'000, 20'000'000, 0, 0, {1, 2, 3, 4}};
    const HotSpot stored = model.HotSpots[0];
    window.HotSpotCount = 1;
    model.ClearHotSpots();
    EXPECT_EQ(window.HotSpotCount, 0);
    EXPECT_TRUE(window.AnnotationsModified);
    EXPECT_EQ(model.HotSpotCellText(0, 1), QString());
    // Clearing lowers the count and raises the flag; the array keeps its old contents, now out of
    // reach of the cell lookup.
    EXPECT_EQ(model.HotSpots[0], stored);
}

// Sets up four spots around position 50 so that time, area and index each decide a result. Spots 0
// and 2 overlap, spot 1 covers the same area as 0 but starts at 60, and spot 3 lies apart from the
// others.
class HotSpotAtTest : public AnnotationModelTest {
protected:
    void SetUp() override {
        window.MediaPosition = 50;
        model.HotSpots[0] = HotSpot{0, 100, 0, 0, {0, 0, 100, 100}};
        model.HotSpots[1] = HotSpot{60, 100, 0, 0, {0, 0, 100, 100}};    // not live yet
        model.HotSpots[2] = HotSpot{10, 50, 0, 0, {40, 40, 60, 60}};     // ends at the position
        model.HotSpots[3] = HotSpot{50, 90, 0, 0, {200, 200, 210, 210}}; // starts at the position
        window.HotSpotCount = 4;
    }
};

TEST_F(HotSpotAtTest, HighestLiveOverlappingIndexWins) {
    // Spots 0 and 2 are both live and both contain the point, and 2 wins as the higher index. At
    // (10, 10) only spot 0 is left.
    EXPECT_EQ(model.HotSpotAt(50, 50), 2);
    EXPECT_EQ(model.HotSpotAt(10, 10), 0);
}

TEST_F(HotSpotAtTest, BothTimesAndAllEdgesAreInclusive) {
    EXPECT_EQ(model.HotSpotAt(60, 60), 2) << "right and bottom edge, ToTime equal to the position";
    EXPECT_EQ(model.HotSpotAt(210, 210), 3) << "FromTime equal to the position";
    // One unit to the right of spot 3, and far outside the area of spot 0, which ends at 100.
    EXPECT_EQ(model.HotSpotAt(211, 210), -1);
}

TEST_F(HotSpotAtTest, NothingLiveOrNothingUnderThePoint) {
    // Later than the end of each spot, the latest being 100.
    window.MediaPosition = 101;
    EXPECT_EQ(model.HotSpotAt(50, 50), -1);
    window.MediaPosition = 50;
    EXPECT_EQ(model.HotSpotAt(-1, 50), -1);
}

TEST_F(HotSpotAtTest, OnlyEntriesBelowTheCountAreTested) {
    window.HotSpotCount = 2;
    // Spot 2, the winner with the full count, is now ignored. Spot 1 is not live yet, so the
    // answer falls to 0.
    EXPECT_EQ(model.HotSpotAt(50, 50), 0);
    window.HotSpotCount = 0;
    EXPECT_EQ(model.HotSpotAt(50, 50), -1);
    window.HotSpotCount = -1;
    EXPECT_EQ(model.HotSpotAt(50, 50), -1);
}

TEST_F(HotSpotAtTest, CountAboveCapacityScansOnlyTheArray) {
    model.HotSpots[HotSpotCapacity - 1] = HotSpot{0, 100, 0, 0, {0, 0, 100, 100}};
    window.HotSpotCount = 5000;
    // Spots 0 and 2 match as well, but the last slot has the higher index. The scan stops at the
    // array's end although the count claims 5000 entries.
    EXPECT_EQ(model.HotSpotAt(50, 50), HotSpotCapacity - 1);
}

// ---- movie captions

TEST_F(AnnotationModelTest, FirstCaptionsAreNumberedFromZeroWithTheirMarks) {
    window.MediaPosition = 123;
    window.NewCaptionMarkOut = 456;
    ASSERT_TRUE(model.AddMovieCaption());
    ASSERT_TRUE(model.AddMovieCaption());
    EXPECT_EQ(window.MovieCaptionCount, 2);
    // Caption marks keep the position and the end as they are, in units of 100 ns; hot shots store
    // hundredths instead.
    EXPECT_EQ(model.MovieCaptions[0], (MovieCaption{QStringLiteral("CAPTION 0"), 123, 456}));
    EXPECT_EQ(model.MovieCaptionText(1), QStringLiteral("CAPTION 1"));
    EXPECT_TRUE(window.AnnotationsModified);
}

TEST_F(AnnotationModelTest, CaptionAddedAfterThreeIsTheFourth) {
    // The three records before it stay unfilled: slot and number come from the count alone.
    window.MovieCaptionCount = 3;
    ASSERT_TRUE(model.AddMovieCaption());
    EXPECT_EQ(window.MovieCaptionCount, 4);
    EXPECT_EQ(model.MovieCaptionText(3), QStringLiteral("CAPTION 3"));
}

struct FullCase {
    const char* name;
    qint32 count;
};

// Covers counts at which no caption may be added, including ones that adding could not have
// reached.
class FullCaptionListTest : public ::testing::TestWithParam<FullCase> {
protected:
    AnnotationWindowFields window;
    AnnotationModel model{window.bind()};
};

TEST_P(FullCaptionListTest, AddingChangesNothing) {
    window.MovieCaptionCount = GetParam().count;
    const auto before = model.MovieCaptions;
    EXPECT_FALSE(model.AddMovieCaption());
    EXPECT_EQ(window.MovieCaptionCount, GetParam().count);
    EXPECT_FALSE(window.AnnotationsModified);
    EXPECT_EQ(model.MovieCaptions, before);
}

// Adding stops at 1000 although the array has 1025 slots. A larger count is left as it is, not
// lowered to a limit.
INSTANTIATE_TEST_SUITE_P(Counts, FullCaptionListTest,
                         ::testing::Values(FullCase{"Thousand", 1000}, FullCase{"AtCapacity", 1025},
                                           FullCase{"AboveCapacity", 5000}),
                         CaseName());

TEST_F(AnnotationModelTest, CaptionAddedToANegativeCountIsTheFirst) {
    window.MovieCaptionCount = -1;
    ASSERT_TRUE(model.AddMovieCaption());
    // One, not zero: the negative count reads as empty before the new caption is counted.
    EXPECT_EQ(window.MovieCaptionCount, 1);
    EXPECT_EQ(model.MovieCaptionText(0), QStringLiteral("CAPTION 0"));
}

TEST_F(AnnotationModelTest, ClearCaptionsRestartsTheNumbering) {
    model.AddMovieCaption();
    model.AddMovieCaption();
    window.AnnotationsModified = false;
    model.ClearMovieCaptions();
    EXPECT_EQ(window.MovieCaptionCount, 0);
    EXPECT_TRUE(window.AnnotationsModified);
    EXPECT_EQ(model.MovieCaptionText(0), QString());
    EXPECT_EQ(model.MovieCaptions[1].Text, QStringLiteral("CAPTION 1")) << "records are not touched";
    model.AddMovieCaption();
    // The new caption takes slot 0 again and overwrites the old record there.
    EXPECT_EQ(model.MovieCaptionText(0), QStringLiteral("CAPTION 0"));
}

TEST_F(AnnotationModelTest, RenameMovieCaption) {
    model.AddMovieCaption();
    // Adding the caption raised the flag, so it is cleared to show that the three refused renames
    // do not.
    window.AnnotationsModified = false;
    EXPECT_FALSE(model.RenameMovieCaption(0, QString()));
    EXPECT_FALSE(model.RenameMovieCaption(1, QStringLiteral("x")));
    EXPECT_FALSE(model.RenameMovieCaption(-1, QStringLiteral("x")));
    EXPECT_FALSE(window.AnnotationsModified);
    EXPECT_EQ(model.MovieCaptionText(0), QStringLiteral("CAPTION 0"));
    ASSERT_TRUE(model.RenameMovieCaption(0, QString(300, QLatin1Char('c'))));
    EXPECT_EQ(model.MovieCaptionText(0), QString(255, QLatin1Char('c')));
    EXPECT_TRUE(window.AnnotationsModified);
}

TEST_F(AnnotationModelTest, CaptionTextIsEmptyForAnInvalidIndex) {
    model.AddMovieCaption();
    EXPECT_EQ(model.MovieCaptionText(1), QString());
    // Index checks for captions follow the hot shot rules: past the count, the wrapped -1 and a
    // negative count each give empty text.
    EXPECT_EQ(model.MovieCaptionText(maxRowIndex), QString());
    window.MovieCaptionCount = -1;
    EXPECT_EQ(model.MovieCaptionText(0), QString());
}

} // namespace
} // namespace vistrel
