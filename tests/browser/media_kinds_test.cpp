/*
 * Looks names up in a media kind table and holds the resulting kinds against the list filters.
 * FillMediaKindTable fills the rows, MediaKindOf matches a name's extension against them, and
 * FileListAdmits combines a kind with a filter and a folder flag. The table has two forms,
 * pictures alone or with movies and sounds added. The tests share no state, as a table is filled
 * afresh wherever one is needed.
 */
#include "browser/core/media_kinds.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// The second argument of FillMediaKindTable is left out, which gives the table of pictures alone;
// a movie's name finds no kind in it.
MediaKindRows table() {
    MediaKindRows rows;
    FillMediaKindTable(rows);
    return rows;
}

struct KindCase {
    const char* name;
    MediaKind expected;
};

class MediaKindOfTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(MediaKindOfTest, FindsTheKindByExtension) {
    EXPECT_EQ(MediaKindOf(table(), QString::fromUtf8(GetParam().name)), GetParam().expected) << GetParam().name;
}

// The dot in "/home/ann/Pics.old/readme" belongs to a folder, so the file has no extension and
// gets 0, while ".png" is all extension and counts as a picture. Case is ignored, but a trailing
// blank is part of the extension: "photo.jpeg " matches no row.
INSTANTIATE_TEST_SUITE_P(Names, MediaKindOfTest,
                         ::testing::Values(KindCase{"/home/ann/Pictures/Holiday.JPG", 1}, KindCase{"holiday.jpg", 1},
                                           KindCase{"/home/ann/Pics.old/readme", 0}, KindCase{"picture.", 0},
                                           KindCase{"picture", 0}, KindCase{"", 0}, KindCase{"a.PnG", 1},
                                           KindCase{"archive.jpg.txt", 0}, KindCase{"scan.TIFF", 1},
                                           KindCase{"x.rgba", 1}, KindCase{"x.rgb", 1}, KindCase{".png", 1},
                                           KindCase{"/a.b/c", 0}, KindCase{"photo.JPÉG", 0},
                                           KindCase{"photo.jpeg ", 0}));

TEST(ExtensionOf, TakesTheTextFromTheLastDotUnlessASlashFollows) {
    EXPECT_EQ(ExtensionOf(QStringLiteral("/x/a.tar.gz")), QStringLiteral(".gz"));
    EXPECT_EQ(ExtensionOf(QStringLiteral("/x.d/readme")), QString());
    EXPECT_EQ(ExtensionOf(QStringLiteral("name.")), QStringLiteral("."));
}

// Filter 0 takes kinds 1 and 3 but not kind 0, and filters 1 to 3 take the kind of the same
// number. A folder is refused even when its kind would match, and 4 and -1 admit nothing.
TEST(FileListAdmits, FollowsTheFilter) {
    // filter, folder?, kind, admitted
    const struct {
        qint32 filter;
        bool folder;
        MediaKind kind;
        bool admitted;
    } cases[] = {{0, false, 1, true}, {0, false, 0, false}, {0, true, 1, false}, {1, false, 1, true},
                 {1, false, 2, false}, {2, false, 1, false}, {2, false, 2, true},  {3, false, 3, true},
                 {3, false, 2, false}, {0, false, 3, true}, {1, true, 1, false}, {2, true, 2, false},
                 {4, false, 1, false}, {-1, false, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FileListAdmits(c.folder, c.kind, c.filter), c.admitted)
            << "filter " << c.filter << " folder " << c.folder << " kind " << c.kind;
}

TEST(MediaKindTable, PicturesAloneUnlessMoviesAndSoundsAreAskedFor) {
    MediaKindRows rows;
    FillMediaKindTable(rows);
    ASSERT_EQ(rows.size(), std::size_t(MediaKindTableSize));
    // Only pictures: the movie and sound filters leave every list empty.
    for (const MediaKindRow& row : rows) {
        EXPECT_EQ(row.Kind, MediaKindImage) << row.Extension.toStdString();
        for (qint32 filter : {2, 3})
            EXPECT_FALSE(FileListAdmits(false, MediaKindOf(rows, QStringLiteral("a") + row.Extension), filter));
    }
    EXPECT_EQ(MediaKindOf(rows, QStringLiteral("clip.mp4")), MediaKindNone);

    // The rows still hold the first filling here. A size of exactly 15 more than
    // MediaKindTableSize shows that refilling replaces the old rows instead of adding to them.
    FillMediaKindTable(rows, true);
    EXPECT_EQ(rows.size(), std::size_t(MediaKindTableSize + 8 + 7));
    EXPECT_EQ(rows[39].Extension, QStringLiteral(".png")); // the pictures keep their rows
    const struct {
        const char* name;
        MediaKind kind;
    } cases[] = {{"clip.MP4", MediaKindMovie}, {"a.webm", MediaKindMovie}, {"b.mpg", MediaKindMovie},
                 {"song.FLAC", MediaKindSound}, {"c.opus", MediaKindSound}, {"d.m4a", MediaKindSound},
                 {"e.jpg", MediaKindImage}, {"f.mpeg", MediaKindNone}};
    for (const auto& c : cases)
        EXPECT_EQ(MediaKindOf(rows, QString::fromLatin1(c.name)), c.kind) << c.name;

    FillMediaKindTable(rows, false);
    EXPECT_EQ(rows.size(), std::size_t(MediaKindTableSize));
}

TEST(FilterCaption, NamesEachFilterWithALeadingBlank) {
    EXPECT_EQ(FilterCaption(0), QStringLiteral(" Files"));
    EXPECT_EQ(FilterCaption(1), QStringLiteral(" Images"));
    EXPECT_EQ(FilterCaption(2), QStringLiteral(" Movies"));
    EXPECT_EQ(FilterCaption(3), QStringLiteral(" Sounds"));
}

} // namespace
} // namespace vistrel
