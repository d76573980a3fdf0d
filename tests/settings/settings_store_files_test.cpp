/*
 * Checks what the settings store does with a file that has a history: values left by earlier
 * saves, recent folders that are gone, contents that cannot be parsed and paths that cannot be
 * written. The tests run SaveSettings and LoadSettings on a fake target and then look at the file
 * itself, through RegistryKey or as raw bytes. A save leaves the values it skips as they were in
 * the file, so some tests save two or three times in a set order to tell a kept value from a
 * rewritten one.
 */
#include "settings/settings_store_fixture.h"

namespace vistrel {
namespace {

using namespace test;

// --- window states at close ---

TEST_F(SettingsStoreTest, ClosedMaximizedKeepsEarlierBoundsAndNextStartMaximizes) {
    FakeSettingsTarget t = ChangedEverywhere();
    ASSERT_TRUE(SaveSettings(t, path));
    t.maximized = true;
    // These are markers: if the maximized save wrote bounds, Top would read 999 instead of the -20
    // from the first save.
    t.top = t.left = t.width = t.height = 999;
    t.windowState.PrevWindowsRect_sm = Rect{9, 9, 99, 99};
    ASSERT_TRUE(SaveSettings(t, path));

    EXPECT_EQ(storedInteger("Maximized"), 1);
    EXPECT_EQ(storedInteger("Top"), -20);
    EXPECT_EQ(storedInteger("Left"), -1500);
    EXPECT_EQ(storedInteger("Width"), 1111);
    EXPECT_EQ(storedInteger("Height"), 777);
    EXPECT_EQ(storedInteger("PrevWindowsRect_sm.Left"), 7);
    EXPECT_EQ(storedInteger("PrevWindowsRect_sm.Top"), -5);
    EXPECT_EQ(storedInteger("PrevWindowsRect_sm.Right"), 300);
    EXPECT_EQ(storedInteger("PrevWindowsRect_sm.Bottom"), 1000);

    FakeSettingsTarget loaded = Fresh();
    ASSERT_TRUE(LoadSettings(loaded, path));
    EXPECT_TRUE(loaded.maximized);
    // The stored bounds are not applied to a maximized window, so maximize is the only call, while
    // the small rectangle is still loaded.
    EXPECT_EQ(loaded.windowCalls, QStringList{"maximize"});
    EXPECT_EQ(loaded.windowState.PrevWindowsRect_sm, (Rect{7, -5, 300, 1000}));
}

class SettingsStoreClosedInMode : public SettingsStoreTest, public testing::WithParamInterface<qint32> {};

TEST_P(SettingsStoreClosedInMode, KeepsBoundsAndWritesSmallRect) {
    FakeSettingsTarget t = ChangedEverywhere();
    t.maximized = true;
    ASSERT_TRUE(SaveSettings(t, path)); // a stored "Maximized" = 1 must be cleared
    t.maximized = false;
    // This save supplies the bounds checked below. The first one was maximized and left them out.
    ASSERT_TRUE(SaveSettings(t, path));
    t.windowState.ViewMode = GetParam();
    t.top = t.left = t.width = t.height = 999;
    t.windowState.PrevWindowsRect_sm = Rect{11, 12, 13, 14};
    ASSERT_TRUE(SaveSettings(t, path));

    EXPECT_EQ(storedInteger("Top"), -20);
    EXPECT_EQ(storedInteger("Left"), -1500);
    EXPECT_EQ(storedInteger("Width"), 1111);
    EXPECT_EQ(storedInteger("Height"), 777);
    EXPECT_EQ(storedInteger("PrevWindowsRect_sm.Left"), 11);
    EXPECT_EQ(storedInteger("PrevWindowsRect_sm.Top"), 12);
    EXPECT_EQ(storedInteger("PrevWindowsRect_sm.Right"), 13);
    EXPECT_EQ(storedInteger("PrevWindowsRect_sm.Bottom"), 14);
    EXPECT_EQ(storedInteger("Maximized"), 0);
}

// Mode 1 would not fit here: it writes the main bounds, so Top would become 999.
INSTANTIATE_TEST_SUITE_P(Modes, SettingsStoreClosedInMode, testing::Values(0, 2));

// --- recent home folders ---

struct RecentCase {
    const char* label;
    // Number and folder pairs, written to the file in this order, which need not be ascending.
    QList<std::pair<int, QString>> stored;
    QStringList existing;
    QStringList expected;
};

class SettingsStoreRecent : public SettingsStoreTest, public testing::WithParamInterface<RecentCase> {};

TEST_P(SettingsStoreRecent, LoadsExistingFoldersByNumber) {
    {
        RegistryKey key(path);
        ASSERT_EQ(key.openOrCreate(), RegistryKey::OpenStatus::Created);
        for (const auto& [number, folder] : GetParam().stored)
            key.writeText(QStringLiteral("MRUHome") + QString::number(number), folder);
        // Closed before the load, so that the values are in the file when LoadSettings opens it.
        ASSERT_TRUE(key.close());
    }
    FakeSettingsTarget t = Fresh();
    // A stored folder that the target does not report as existing is dropped on load.
    for (const QString& folder : GetParam().existing)
        t.existingFolders.insert(folder);
    ASSERT_TRUE(LoadSettings(t, path));
    EXPECT_EQ(t.recent.items(), GetParam().expected);
}

// A count of 21 uses the numbers 0 to 20, which are all within the range that is read.
QList<std::pair<int, QString>> NumberedFolders(int count) {
    QList<std::pair<int, QString>> folders;
    for (int i = 0; i < count; ++i)
        folders.append({i, QStringLiteral("/f") + QString::number(i)});
    return folders;
}

QStringList FolderNames(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("/f") + QString::number(i);
    return names;
}

// Two limits are kept apart here. Numbers up to 20 are read, so /t at 20 loads, while /x at 21
// does not although the folder exists. The list itself holds 20 folders, so of 21 stored ones /f20
// drops out. A folder stored twice keeps its lowest number: /a at 0 and 2 comes before /b at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStoreRecent,
    testing::Values(
        RecentCase{
            "in_number_order", {{2, "/c"}, {0, "/a"}, {1, "/b"}}, {"/a", "/b", "/c"}, {"/a", "/b", "/c"}},
        RecentCase{"missing_folder_skipped", {{0, "/a"}, {1, "/b"}, {2, "/c"}}, {"/a", "/c"}, {"/a", "/c"}},
        RecentCase{"twice_stands_at_lowest",
                   {{0, "/a"}, {1, "/b"}, {2, "/a"}, {3, "/c"}},
                   {"/a", "/b", "/c"},
                   {"/a", "/b", "/c"}},
        RecentCase{
            "gaps_in_numbers", {{3, "/c"}, {7, "/g"}, {20, "/t"}}, {"/c", "/g", "/t"}, {"/c", "/g", "/t"}},
        RecentCase{
            "case_differs_two_folders", {{0, "/Pics"}, {1, "/pics"}}, {"/Pics", "/pics"}, {"/Pics", "/pics"}},
        RecentCase{"number_21_not_read", {{21, "/x"}, {0, "/a"}}, {"/a", "/x"}, {"/a"}},
        RecentCase{"twenty_one_keep_first_twenty", NumberedFolders(21), FolderNames(21), FolderNames(20)}),
    [](const testing::TestParamInfo<RecentCase>& p) { return p.param.label; });

TEST_F(SettingsStoreTest, RecentFolderLeadingZeroNameIsNotRead) {
    ASSERT_TRUE(WriteBytes(path, KeyFile("\"MRUHome01\"=\"/b\"\n\"MRUHome0\"=\"/a\"")));
    FakeSettingsTarget t = Fresh();
    // Both folders exist, so only the name MRUHome01 can keep /b out.
    t.existingFolders = {QStringLiteral("/a"), QStringLiteral("/b")};
    ASSERT_TRUE(LoadSettings(t, path));
    EXPECT_EQ(t.recent.items(), QStringList{"/a"});
}

TEST_F(SettingsStoreTest, DeletedRecentFolderLeavesItsOldHighestNumber) {
    FakeSettingsTarget first = Fresh();
    // add() puts the newest folder first, so this order stores /a, /b, /c as numbers 0, 1, 2.
    for (const char* folder : {"/c", "/b", "/a"})
        first.recent.add(QString::fromLatin1(folder));
    ASSERT_TRUE(SaveSettings(first, path));

    FakeSettingsTarget second = Fresh();
    second.existingFolders = {QStringLiteral("/a"), QStringLiteral("/c")}; // "/b" was deleted
    ASSERT_TRUE(LoadSettings(second, path));
    EXPECT_EQ(second.recent.items(), QStringList({"/a", "/c"}));
    ASSERT_TRUE(SaveSettings(second, path));
    {
        RegistryKey key(path);
        ASSERT_EQ(key.openExisting(), RegistryKey::OpenStatus::Opened);
        EXPECT_EQ(key.readText(QStringLiteral("MRUHome0")), QStringLiteral("/a"));
        EXPECT_EQ(key.readText(QStringLiteral("MRUHome1")), QStringLiteral("/c"));
        // The second save wrote two numbers and did not remove the third, so this /c is left from
        // the first save. The load below meets /c at 1 and at 2 and lists it once.
        EXPECT_EQ(key.readText(QStringLiteral("MRUHome2")), QStringLiteral("/c"));
    }
    FakeSettingsTarget third = Fresh();
    third.existingFolders = second.existingFolders;
    ASSERT_TRUE(LoadSettings(third, path));
    EXPECT_EQ(third.recent.items(), QStringList({"/a", "/c"}));
}

// --- damaged and unwritable files ---

class SettingsStoreDamaged : public SettingsStoreTest, public testing::WithParamInterface<QByteArray> {};

// A file that cannot be parsed is rejected as a whole: the target keeps its values and the old
// bytes stay in a copy beside the file, which later saves must not touch.
TEST_P(SettingsStoreDamaged, IsSetAsideAndTheNextSaveWritesAFreshFile) {
    ASSERT_TRUE(WriteBytes(path, GetParam()));
    FakeSettingsTarget t = Fresh();
    const QStringList before = t.loadedValues();
    EXPECT_FALSE(LoadSettings(t, path));
    EXPECT_EQ(t.loadedValues(), before);
    const QStringList copies = DamagedCopies(path);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = QFileInfo(path).absolutePath() + u'/' + copies.first();
    EXPECT_EQ(ReadBytes(copy), GetParam());

    ASSERT_TRUE(SaveSettings(t, path));
    // Hex 32 is 50, the Top of Fresh(). The last byte of the expected text is cut off because the
    // saved file goes on with more values after Top.
    EXPECT_TRUE(ReadBytes(path).startsWith(KeyFile("\"Top\"=dword:00000032").chopped(1)));
    EXPECT_EQ(ReadBytes(copy), GetParam());
    FakeSettingsTarget reloaded = Fresh();
    EXPECT_TRUE(LoadSettings(reloaded, path));
}

// The length 5 is needed because that text starts with a zero byte, where a C string would end. In
// the last text a valid Top line precedes the bad one, yet Top must stay 50 and not become 1.
INSTANTIATE_TEST_SUITE_P(Contents, SettingsStoreDamaged,
                         testing::Values(QByteArray("garbage\n"), QByteArray("\0\1\2\3\xff", 5),
                                         KeyFile("\"Maximized\"=dword:1\n\"Top\"=dword:"),
                                         KeyFile("\"Top\"=dword:00000001\nTop=2")));

struct UnwritableCase {
    const char* label;
    const char* blocker;  // a regular file made at this path under the folder
    const char* settings; // the settings path under the folder
};

class SettingsStoreUnwritable : public SettingsStoreTest,
                                public testing::WithParamInterface<UnwritableCase> {};

// The shape of the path blocks the save, not permissions, so the result does not depend on the
// rights of the user. The save must not clear its way by replacing the blocker.
TEST_P(SettingsStoreUnwritable, SaveReturnsFalse) {
    const QString blocker = dir.path() + u'/' + QString::fromLatin1(GetParam().blocker);
    ASSERT_TRUE(WriteBytes(blocker, "blocker"));
    FakeSettingsTarget t = ChangedEverywhere();
    EXPECT_FALSE(SaveSettings(t, dir.path() + u'/' + QString::fromLatin1(GetParam().settings)));
    EXPECT_EQ(ReadBytes(blocker), QByteArray("blocker"));
}

// In the last case the blocker lies inside Vistrel.reg, which makes a folder of the very path the
// file would need.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsStoreUnwritable,
                         testing::Values(UnwritableCase{"parent_is_a_file", "Torvenna",
                                                        "Torvenna/Vistrel.reg"},
                                         UnwritableCase{"grandparent_is_a_file", "a", "a/b/Vistrel.reg"},
                                         UnwritableCase{"path_is_a_folder", "Vistrel.reg/x", "Vistrel.reg"}),
                         [](const testing::TestParamInfo<UnwritableCase>& p) { return p.param.label; });

} // namespace
} // namespace vistrel
