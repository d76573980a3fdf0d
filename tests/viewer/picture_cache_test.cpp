/*
 * Tests a byte-capped cache of decoded pictures keyed by path, and the choice of neighbours to
 * decode ahead. A picture is stored with the size and time of its file and is handed out only
 * while they match. When the cap is exceeded, pictures outside the wanted list go first, least
 * recently used before newer ones, then wanted ones from the end of the list. Reduced levels
 * belong to the picture they were made from, add to its bytes and leave with it. Pictures are
 * built with exact byte counts so that the totals can be checked by hand.
 */
#include "viewer/core/picture_cache.h"
#include "viewer/core/bitmap32.h"
#include "viewer/core/reduced_levels.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ostream>

namespace vistrel {
namespace {

// A picture of `bytes` bytes (a multiple of 4).
QImage PictureOf(qint64 bytes) {
    // Four bytes per ARGB32 pixel in a single row: 100 bytes gives a 25x1 picture with no padding,
    // so sizeInBytes() equals the argument.
    QImage picture(int(bytes / 4), 1, QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    return picture;
}

// Any fixed size and time will do, as the paths used with it need not exist; the cache compares
// the identity it is handed.
const FileIdentity Unchanged{1, QDateTime::fromSecsSinceEpoch(1700000000)};

// One scenario: a cache with this cap gets the wanted list, most wanted first, then the
// insertions, and is compared with what should remain.
struct Keeping {
    const char* name;
    qint64 cap;
    QStringList wanted;
    std::vector<std::pair<QString, qint64>> inserted; // in this order
    QStringList kept;                                 // in any order
    // The result of the last insert call: whether that picture itself was kept.
    bool lastKept;
};

void PrintTo(const Keeping& k, std::ostream* os) {
    *os << k.name;
}

class PictureCacheKeeping : public ::testing::TestWithParam<Keeping> {};

TEST_P(PictureCacheKeeping, KeepsWhatTheCapAndTheWantedOrderAllow) {
    const Keeping& k = GetParam();
    PictureCache cache(k.cap);
    cache.setWanted(k.wanted);
    bool lastKept = false;
    qint64 expectedBytes = 0;
    for (const auto& [path, bytes] : k.inserted)
        lastKept = cache.insert(path, Unchanged, PictureOf(bytes));
    QStringList counted;
    // Going backwards meets the newest insertion of a path first. For A, A, B at 100 bytes each
    // this counts B and one A, giving 200, since the second A replaced the first.
    for (auto it = k.inserted.rbegin(); it != k.inserted.rend(); ++it) {
        const auto& [path, bytes] = *it;
        EXPECT_EQ(cache.contains(path), k.kept.contains(path)) << path.toStdString();
        if (k.kept.contains(path) && !counted.contains(path)) // the last insert counts
            expectedBytes += bytes;
        counted.append(path);
    }
    EXPECT_EQ(cache.count(), k.kept.size());
    EXPECT_EQ(cache.bytes(), expectedBytes);
    EXPECT_EQ(lastKept, k.lastKept);
    // A picture left alone may be larger than the cap, like the 400-byte one under a cap of 250,
    // so the limit is checked only when several remain.
    if (cache.count() > 1) {
        EXPECT_LE(cache.bytes(), k.cap);
    }
}

const QString A = QStringLiteral("/p/a.jpg"), B = QStringLiteral("/p/b.jpg"), C = QStringLiteral("/p/c.jpg"),
              Big = QStringLiteral("/p/big.jpg");

// With a cap of 250 and pictures of 100, the third insertion brings the total to 300 and one must
// go. Unwanted A, B, C lose A, the oldest; with A wanted it is B; with A, B, C wanted in that
// order the newcomer C itself is refused and insert returns false.
INSTANTIATE_TEST_SUITE_P(
    Rules, PictureCacheKeeping,
    ::testing::Values(
        Keeping{"AllWithinTheCap", 300, {}, {{A, 100}, {B, 100}, {C, 100}}, {A, B, C}, true},
        Keeping{"LeastRecentlyUsedGoesFirst", 250, {}, {{A, 100}, {B, 100}, {C, 100}}, {B, C}, true},
        Keeping{"WantedStaysBeforeNewerUnwanted", 250, {A}, {{A, 100}, {B, 100}, {C, 100}}, {A, C}, true},
        Keeping{"LeastWantedGoesFirst", 250, {A, C, B}, {{A, 100}, {B, 100}, {C, 100}}, {A, C}, true},
        Keeping{
            "ANeighbourWithoutRoomStaysOut", 250, {A, B, C}, {{A, 100}, {B, 100}, {C, 100}}, {A, B}, false},
        Keeping{"TheLargestAloneMayExceedTheCap", 250, {Big, A}, {{A, 100}, {Big, 400}}, {Big}, true},
        Keeping{"ALargeNeighbourNeverPushesOutThePictureOnShow",
                250,
                {A, Big},
                {{A, 100}, {Big, 400}},
                {A},
                false},
        Keeping{"ReplacingAPictureCountsItOnce", 250, {}, {{A, 100}, {A, 100}, {B, 100}}, {A, B}, true},
        Keeping{"CapZeroKeepsNothing", 0, {A}, {{A, 100}}, {}, false}),
    [](const ::testing::TestParamInfo<Keeping>& row) { return std::string(row.param.name); });

TEST(PictureCache, APictureOfAFileChangedSinceIsDroppedNotReturned) {
    PictureCache cache;
    cache.insert(A, Unchanged, PictureOf(100));
    const FileIdentity rewritten{Unchanged.size, Unchanged.modified.addSecs(1)};
    const FileIdentity resized{Unchanged.size + 1, Unchanged.modified};
    // Another time, another size and a default identity must each count as a mismatch.
    for (const FileIdentity& now : {rewritten, resized, FileIdentity{}}) {
        // Inserted again in each round because a find that does not match removes the entry.
        cache.insert(A, Unchanged, PictureOf(100));
        EXPECT_FALSE(cache.find(A, now).has_value());
        EXPECT_FALSE(cache.contains(A));
        EXPECT_EQ(cache.bytes(), 0);
    }
    cache.insert(A, Unchanged, PictureOf(100));
    const std::optional<QImage> found = cache.find(A, Unchanged);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->sizeInBytes(), 100);
}

TEST(PictureCache, UsingAPictureMakesItTheLastUnwantedOneToGo) {
    PictureCache cache(250);
    cache.insert(A, Unchanged, PictureOf(100));
    cache.insert(B, Unchanged, PictureOf(100));
    // The lookup renews A, so B is now the least recently used and goes when C raises the total to
    // 300.
    ASSERT_TRUE(cache.find(A, Unchanged).has_value());
    cache.insert(C, Unchanged, PictureOf(100));
    EXPECT_TRUE(cache.contains(A));
    EXPECT_FALSE(cache.contains(B));
}

TEST(PictureCache, LoweringTheCapDropsDownToIt) {
    PictureCache cache(300);
    for (const QString& path : {A, B, C})
        cache.insert(path, Unchanged, PictureOf(100));
    // Lowering the cap evicts at once, without waiting for an insertion: of three times 100 bytes
    // only the newest fits into 150.
    cache.setCap(150);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.contains(C));
}

// Levels made ahead come back by the picture they were made from, and count
// towards the cap; levels of another picture are never kept with it.
TEST(PictureCache, KeepsReducedLevelsWithTheirPictureWithinTheCap) {
    QImage picture(64, 1, QImage::Format_ARGB32);
    picture.fill(Qt::gray); // opaque: level 0 shares the pixels
    // An ARGB32 image is shared by Bitmap32, so the levels have the same source key as picture,
    // which is how the cache can tell that they belong together.
    auto levels = std::make_shared<ReducedLevels>(Bitmap32(picture));
    levels->level(levels->levelCount() - 1);
    // The 64x1 picture halves to widths 32, 16, 8, 4, 2 and 1, together 63 pixels or 252 bytes.
    // Asking for the last level makes the ones before it too.
    const qint64 levelBytes = (32 + 16 + 8 + 4 + 2 + 1) * 4;
    ASSERT_EQ(levels->madeBytes(), levelBytes);

    // Room for exactly two pictures of 256 bytes and one set of levels: 512 + 252 = 764.
    PictureCache cache(2 * 256 + levelBytes);
    cache.setWanted({A, B, C});
    EXPECT_TRUE(cache.insert(A, Unchanged, picture, levels));
    EXPECT_EQ(cache.bytes(), 256 + levelBytes);
    EXPECT_EQ(cache.levelsOf(picture.cacheKey()), levels);
    const QImage other = PictureOf(256);
    EXPECT_TRUE(cache.insert(B, Unchanged, other, levels)); // not made from it
    EXPECT_EQ(cache.levelsOf(other.cacheKey()), nullptr);
    EXPECT_EQ(cache.bytes(), 2 * 256 + levelBytes);
    // No room for a third: the least wanted goes, and its levels with it.
    cache.setWanted({C, B, A});
    // C would bring the total to 1020. Dropping A frees 256 + 252 bytes and leaves B and C with
    // 512.
    EXPECT_TRUE(cache.insert(C, Unchanged, PictureOf(256)));
    EXPECT_FALSE(cache.contains(A));
    EXPECT_EQ(cache.levelsOf(picture.cacheKey()), nullptr);
    // Only the test's own pointer is left, so the cache has released the levels as well as
    // forgotten their key.
    EXPECT_EQ(levels.use_count(), 1);
}

// A picture the user waited for comes in with levels the view makes later:
// they count from the next time the cache looks at its size.
TEST(PictureCache, LevelsMadeAfterThePictureCameInCountTowardsTheCap) {
    QImage picture(64, 1, QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    auto levels = std::make_shared<ReducedLevels>(Bitmap32(picture));
    const qint64 levelBytes = (32 + 16 + 8 + 4 + 2 + 1) * 4;

    // One byte short: A with its levels takes 508 and B 256, together 764 against a cap of 763.
    // Without the levels both would fit easily.
    PictureCache cache(2 * 256 + levelBytes - 1);
    cache.setWanted({B, A});
    EXPECT_TRUE(cache.insert(A, Unchanged, picture, levels));
    EXPECT_EQ(cache.bytes(), 256);
    levels->level(levels->levelCount() - 1);
    // With the levels A and B no longer fit; A is the less wanted.
    EXPECT_TRUE(cache.insert(B, Unchanged, PictureOf(256)));
    EXPECT_FALSE(cache.contains(A));
    EXPECT_EQ(cache.bytes(), 256);
}

TEST(FileIdentity, FollowsTheFileOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    // A path without a file has size -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(FileIdentity::Of(path).size, -1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    const FileIdentity first = FileIdentity::Of(path);
    EXPECT_EQ(first.size, 3);
    // setFileTime needs an open file, and ReadWrite opens it without truncating. The size stays 3,
    // so only the time can make the identities differ.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(first.modified.addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_NE(FileIdentity::Of(path), first);
}

// The files on either side of B in a list, empty where there is none, and the paths expected back
// in decoding order.
struct Neighbours {
    const char* name;
    QString next, previous;
    QStringList expected;
};

void PrintTo(const Neighbours& n, std::ostream* os) {
    *os << n.name;
}

class NeighboursToDecodeAheadTest : public ::testing::TestWithParam<Neighbours> {};

TEST_P(NeighboursToDecodeAheadTest, PicksPicturesNextFirst) {
    const Neighbours& n = GetParam();
    const auto isPicture = [](const QString& path) { return path.endsWith(QLatin1String(".jpg")); };
    EXPECT_EQ(NeighboursToDecodeAhead(B, n.next, n.previous, isPicture), n.expected);
}

// The next file comes before the previous one. Files that are not pictures are left out, the
// current file is not its own neighbour in a list of one, and a file found on both sides of a list
// of two is listed once.
INSTANTIATE_TEST_SUITE_P(
    Rules, NeighboursToDecodeAheadTest,
    ::testing::Values(Neighbours{"BothPictures", C, A, {C, A}},
                      Neighbours{"TheNextIsAMovie", QStringLiteral("/p/clip.mp4"), A, {A}},
                      Neighbours{"ThePreviousIsASound", C, QStringLiteral("/p/song.mp3"), {C}},
                      Neighbours{"AtTheEnds", {}, {}, {}}, Neighbours{"AloneInTheList", B, B, {}},
                      Neighbours{"TheSameFileBothWays", C, C, {C}}),
    [](const ::testing::TestParamInfo<Neighbours>& row) { return std::string(row.param.name); });

} // namespace
} // namespace vistrel
