// The folder tree's parts: reading sub-folders from disk, their order, and
// the change watches.
#include "browser/core/folder_lister.h"
#include "browser/core/folder_name_order.h"
#include "browser/core/folder_watcher.h"
#include "browser/folder_tree_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

namespace vistrel {
namespace {

using testing::makeDirs;
using testing::waitUntil;

// Works on its own copy, so the caller's list keeps its order. The lister test puts both sides
// through this, so it pins which names come back and not the order they come in.
QStringList sorted(QStringList names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DiskFolderLister, ListsFoldersHiddenOnesAndLinksToFoldersOnly) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(makeDirs(root, {QStringLiteral("plain"), QStringLiteral(".hidden"), QStringLiteral("with space"),
                                QStringLiteral("ünïcode")}));
    QFile file(root + QStringLiteral("/picture.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/plain"), root + QStringLiteral("/to-folder")));
    // Three links separate the cases: to-folder leads to a directory and is listed under the
    // link's own name, while to-file leads to a file and is left out.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/picture.jpg"), root + QStringLiteral("/to-file")));
    // A link can be made to a target that does not exist; such an entry must be skipped without
    // making the whole listing fail.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/nothing"), root + QStringLiteral("/dangling")));

    const auto names = DiskFolderLister().listSubfolders(root);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(sorted(*names), sorted({QStringLiteral("plain"), QStringLiteral(".hidden"), QStringLiteral("with space"),
                                      QStringLiteral("ünïcode"), QStringLiteral("to-folder")}));
}

TEST(DiskFolderLister, GivesNothingForAFolderThatCannotBeRead) {
    QTemporaryDir dir;
    EXPECT_FALSE(DiskFolderLister().listSubfolders(dir.path() + QStringLiteral("/missing")).has_value());
    QFile file(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(DiskFolderLister().listSubfolders(file.fileName()).has_value());
    // An empty folder must stay distinct from a failed read: it gives a value holding an empty
    // list, whereas the missing path and the plain file above give no value at all.
    const auto empty = DiskFolderLister().listSubfolders(dir.path());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST(FolderNameOrder, IgnoresCaseAndCountsDigitsAsNumbers) {
    QStringList names{QStringLiteral("Day 10"), QStringLiteral("day 3"), QStringLiteral("Day 2"), QStringLiteral("b"),
                      QStringLiteral("A"), QStringLiteral("img100"), QStringLiteral("img9")};
    // Compared character by character, "Day 10" would come before "Day 2" and "img100" before
    // "img9"; read as numbers, 2 < 3 < 10 and 9 < 100. Ignoring case keeps "day 3" between two
    // capitalised names.
    FolderNameOrder().sort(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("Day 2"), QStringLiteral("day 3"),
                                  QStringLiteral("Day 10"), QStringLiteral("img9"), QStringLiteral("img100")}));
}

TEST(FolderNameOrder, NamesEqualButForCaseStillHaveAFixedOrder) {
    const FolderNameOrder order;
    // Exactly one of the two calls must be true. Were both false, the names would count as equal
    // and std::sort could leave them in either order.
    EXPECT_NE(order.less(QStringLiteral("photos"), QStringLiteral("Photos")),
              order.less(QStringLiteral("Photos"), QStringLiteral("photos")));
    // A name is never less than itself, which std::sort requires of the comparison it is given
    // below.
    EXPECT_FALSE(order.less(QStringLiteral("same"), QStringLiteral("same")));
}

TEST(FolderNameOrder, ALongListSortsAsTheComparisonSays) {
    QStringList names;
    // Since 7919 shares no factor with 1000, the 500 numbers all differ, so just one order is
    // right. For example, i = 1 gives "a Folder 919" and i = 2 gives "A Folder 838".
    for (int i = 0; i < 500; ++i)
        names << QStringLiteral("%1 Folder %2").arg(i % 2 ? QStringLiteral("a") : QStringLiteral("A")).arg((i * 7919) % 1000);
    const FolderNameOrder order;
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), order);
    order.sort(names);
    EXPECT_EQ(names, expected);
}

// Members are destroyed in reverse order, so the watcher goes before the temporary folder is
// removed.
class FolderWatchSetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
    FolderWatcher watcher;
};

TEST_F(FolderWatchSetTest, WatchesOnlyRetainedFoldersUntilTheLastRelease) {
    FolderWatchSet& set = *watcher.watches();
    const QString path = dir.path();
    set.install(path); // not retained: nothing happens
    EXPECT_FALSE(set.isInstalled(path));
    // Retains are counted: after two of them the first release leaves the watch in place, and the
    // second takes it away.
    set.retain(path);
    set.retain(path);
    set.install(path);
    EXPECT_TRUE(set.isInstalled(path));
    set.release(path);
    EXPECT_TRUE(set.isInstalled(path));
    set.release(path);
    EXPECT_FALSE(set.isInstalled(path));
    // Retaining a path does not need the folder to exist, but installing then leaves no watch.
    set.retain(dir.path() + QStringLiteral("/missing"));
    set.install(dir.path() + QStringLiteral("/missing"));
    EXPECT_FALSE(set.isInstalled(dir.path() + QStringLiteral("/missing")));
}

TEST_F(FolderWatchSetTest, ReportsEntriesComingAndGoingButNotFileContents) {
    FolderWatchSet& set = *watcher.watches();
    const QString path = dir.path();
    ASSERT_TRUE(QDir(path).mkdir(QStringLiteral("quiet")));
    const QString quiet = path + QStringLiteral("/quiet");
    set.retain(path);
    set.install(path);
    set.retain(quiet);
    set.install(quiet);
    QFile file(quiet + QStringLiteral("/existing.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The spy is attached after the file was made, so this relies on the report being delivered
    // later, while waitUntil runs the event loop.
    QSignalSpy changed(&watcher, &FolderWatcher::folderChanged);
    ASSERT_TRUE(waitUntil(changed, [&] { return changed.contains(QVariantList{quiet}); }));

    changed.clear();
    ASSERT_TRUE(file.open(QIODevice::Append)); // a content change, then an entry change elsewhere
    file.write("more");
    file.close();
    // The absence of a signal cannot be waited for, so this later change in the parent marks the
    // moment to check that the append brought no report for quiet.
    ASSERT_TRUE(QDir(path).mkdir(QStringLiteral("new")));
    ASSERT_TRUE(waitUntil(changed, [&] { return changed.contains(QVariantList{path}); }));
    EXPECT_FALSE(changed.contains(QVariantList{quiet}));
}

TEST_F(FolderWatchSetTest, AFolderThatGoesIsReportedAndLosesItsWatch) {
    FolderWatchSet& set = *watcher.watches();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("doomed")));
    const QString doomed = dir.path() + QStringLiteral("/doomed");
    set.retain(doomed);
    set.install(doomed);
    ASSERT_TRUE(set.isInstalled(doomed));
    QSignalSpy changed(&watcher, &FolderWatcher::folderChanged);
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("doomed")));
    ASSERT_TRUE(waitUntil(changed, [&] { return !set.isInstalled(doomed); }));
    EXPECT_TRUE(changed.contains(QVariantList{doomed}));
    // Made again, it can be watched again.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("doomed")));
    // No second retain is needed: the one made before the folder went still counts, though its
    // watch was lost.
    set.install(doomed);
    EXPECT_TRUE(set.isInstalled(doomed));
}

} // namespace
} // namespace vistrel
