/*
 * Exercises a list of folder paths that puts the newest first, holds no path twice and keeps at
 * most twenty. Each table row gives the paths to add and the order expected afterwards; the
 * parameterized test replays them on a fresh list and compares the whole list as well as access by
 * index.
 */
#include "settings/core/recent_folders.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

struct AddCase {
    const char* label;
    QStringList added; // in the order of the calls
    QStringList expected;
};

class RecentFoldersAdd : public testing::TestWithParam<AddCase> {};

TEST_P(RecentFoldersAdd, KeepsNewestFirst) {
    RecentFolders list;
    for (const QString& path : GetParam().added)
        list.add(path);
    EXPECT_EQ(list.items(), GetParam().expected);
    // Stops on a length mismatch, so the loop below cannot index past either list.
    ASSERT_EQ(list.count(), GetParam().expected.size());
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.item(i), GetParam().expected.at(i));
}

// Both ends are included and their order sets the direction: numbered(1, 3) gives /f1, /f2, /f3
// and numbered(3, 1) the reverse.
QStringList numbered(int first, int last) {
    QStringList paths;
    for (int i = first; first <= last ? i <= last : i >= last; i += first <= last ? 1 : -1)
        paths << QStringLiteral("/f") + QString::number(i);
    return paths;
}

// At the cap, adding /f1 again only moves it: /f1, then /f20 down to /f2, still twenty. Adding 22
// different paths loses /f1 and /f2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFoldersAdd,
    testing::Values(AddCase{"empty", {}, {}},
                    AddCase{"newest_on_top", {"/a", "/b", "/c"}, {"/c", "/b", "/a"}},
                    AddCase{"present_moves_to_top", {"/a", "/b", "/c", "/a"}, {"/a", "/c", "/b"}},
                    AddCase{"top_added_again_stays_single", {"/a", "/b", "/b"}, {"/b", "/a"}},
                    AddCase{"case_differs_two_entries", {"/Pics", "/pics"}, {"/pics", "/Pics"}},
                    AddCase{"trailing_slash_differs", {"/a", "/a/"}, {"/a/", "/a"}},
                    AddCase{"twenty_kept", numbered(1, 20), numbered(20, 1)},
                    AddCase{"oldest_dropped_past_twenty", numbered(1, 22), numbered(22, 3)},
                    AddCase{"moving_at_cap_drops_nothing", numbered(1, 20) << "/f1",
                            numbered(1, 1) + numbered(20, 2)}),
    [](const testing::TestParamInfo<AddCase>& p) { return p.param.label; });

TEST(RecentFolders, ClearEmptiesTheList) {
    RecentFolders list;
    list.add(QStringLiteral("/a"));
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

} // namespace
} // namespace vistrel
