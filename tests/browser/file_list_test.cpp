// The file list as a user sees it: only pictures, sorted, with hints, and the
// file on show marked.
#include "browser/core/media_kinds.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vistrel {
namespace {

// Each test gets its own table and temporary folder. The FileListView is a local of the test body,
// so it is gone before the fixture destroys the table and the folder it was given.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table has to be filled before a test builds its view from it.
        FillMediaKindTable(table);
        ASSERT_TRUE(dir.isValid());
        // The sizes are picked so that the orders differ: by name a.jpg, B.PNG, c.tga; by size 10,
        // 700, 3000; and by the digits as text 10, 3000, 700.
        write(QStringLiteral("a.jpg"), 3000);
        write(QStringLiteral("B.PNG"), 10);
        write(QStringLiteral("c.tga"), 700);
        write(QStringLiteral("notes.txt"), 5);
        write(QStringLiteral("a.nfo"), 5);
        write(QStringLiteral("noextension"), 5);
        QDir(dir.path()).mkdir(QStringLiteral("holiday.jpg")); // a folder named like a picture
    }

    // An ASSERT here leaves this helper but not the calling test, which goes on with a failure
    // recorded. The file is closed on return, so its bytes are on disk before the folder is
    // listed.
    void write(const QString& name, int bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }

    // Lists the folder and waits until the listing has arrived.
    void listFolder(FileListView& list) {
        // The spy is attached before setFolder so that it is connected when the signal comes.
        // wait() counts just the signals that arrive while it runs the event loop, so the listing
        // has to finish after setFolder has returned.
        QSignalSpy loaded(list.listModel(), &FileListModel::folderLoaded);
        list.setFolder(dir.path());
        ASSERT_TRUE(loaded.wait(5000));
        // Sorting may follow the listing.
        QCoreApplication::processEvents();
    }

    // Reads column 0 below the view's root in row order, so the result reflects both the filter
    // and the current sorting.
    QStringList names(const FileListView& list) const {
        QStringList result;
        const QModelIndex root = list.rootIndex();
        for (int r = 0; r < list.model()->rowCount(root); ++r)
            result << list.model()->index(r, 0, root).data().toString();
        return result;
    }

    MediaKindRows table;
    QTemporaryDir dir;
};

TEST_F(FileListTest, ListsOnlyPicturesNeverFoldersOrOtherFiles) {
    FileListView list(table);
    listFolder(list);
    // B.PNG proves that the extension is matched whatever its case. Its place after a.jpg proves
    // that sorting ignores case too, since by character code the capital B would come first.
    EXPECT_EQ(names(list), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("B.PNG"), QStringLiteral("c.tga")}));
    EXPECT_EQ(list.model()->columnCount(list.rootIndex()), 4);
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(list.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
    EXPECT_EQ(list.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Date Modified"));
}

TEST_F(FileListTest, ListsRegularFilesAndLinksToThemButNoFifoDeviceOrBrokenLink) {
    write(QStringLiteral(".hidden.jpg"), 5);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("a.jpg")), dir.filePath(QStringLiteral("link.jpg"))));
    // The link's name passes as a picture but its target is a character device, so the name alone
    // must not decide.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("device.jpg"))));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("gone.png")), dir.filePath(QStringLiteral("broken.png"))));
    // The C call takes the name as bytes in the file system's encoding, hence encodeName.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);
    FileListView list(table);
    listFolder(list);
    QStringList listed = names(list);
    // This sort goes by character code ('.', then capitals, then small letters), so the expected
    // order below is not the one the view shows.
    listed.sort();
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral(".hidden.jpg"), QStringLiteral("B.PNG"), QStringLiteral("a.jpg"),
                           QStringLiteral("c.tga"), QStringLiteral("link.jpg")}));
}

TEST_F(FileListTest, FiltersTwoAndThreeAdmitNothing) {
    FileListView list(table);
    listFolder(list);
    for (qint32 filter : {2, 3}) {
        // The names are read right after the call without waiting, so a new filter has to take
        // effect at once.
        list.setFileKindFilter(filter);
        EXPECT_TRUE(names(list).isEmpty()) << filter;
    }
    // Going back to filter 1 brings the three pictures back without listing the folder again.
    list.setFileKindFilter(1);
    EXPECT_EQ(names(list).size(), 3);
}

TEST_F(FileListTest, SortsBySizeNotByItsText) {
    FileListView list(table);
    listFolder(list);
    // Ascending by number gives 10, 700, 3000; compared as digits, 3000 would come before 700 and
    // a.jpg before c.tga.
    list.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(names(list), (QStringList{QStringLiteral("B.PNG"), QStringLiteral("c.tga"), QStringLiteral("a.jpg")}));
    EXPECT_EQ(list.sortColumn(), 1);
    list.setSortColumn(0);
    EXPECT_EQ(names(list).first(), QStringLiteral("a.jpg"));
}

TEST_F(FileListTest, HintShowsNameSizeAndCreationOnTheNameColumnOnly) {
    FileListView list(table);
    listFolder(list);
    // indexOfPath gives the index in the name column, the one that carries the hint; the size and
    // date cells are reached from it as siblings.
    const QModelIndex a = list.indexOfPath(dir.filePath(QStringLiteral("a.jpg")));
    ASSERT_TRUE(a.isValid());
    const QStringList lines = a.data(Qt::ToolTipRole).toString().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("a.jpg"));
    // 3000 / 1024 is 2.93, and the fraction is dropped rather than rounded up to 3.
    EXPECT_EQ(lines[1], QStringLiteral("2 kb"));
    // The creation time depends on when the test runs, so it is just required to be there.
    EXPECT_FALSE(lines[2].isEmpty());
    EXPECT_FALSE(a.siblingAtColumn(1).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(a.siblingAtColumn(3).data(Qt::ToolTipRole).isValid());
    // A small size is given in bytes, and the word stays plural even for 1. The time text is
    // passed in ready made and comes out unchanged as the last line.
    EXPECT_EQ(FileHintText(QStringLiteral("x.png"), 1, QStringLiteral("1/2/26 10:00:00")),
              QStringLiteral("x.png\n1 bytes\n1/2/26 10:00:00"));
}

TEST_F(FileListTest, FileOnShowIsDrawnGreenAndSelectedAgainAfterARebuild) {
    FileListView list(table);
    const QString onShow = dir.filePath(QStringLiteral("B.PNG"));
    // The view asks for the path through this callback, so it is set before the first paint and
    // before the folder is listed.
    list.setFileOnShow([&] { return onShow; });
    list.resize(400, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    listFolder(list);
    // Attached after the listing, so that signals from loading the folder do not count.
    QSignalSpy focus(&list, &FileListView::focusChanged);
    // A paint while the rows arrived may already have selected the row again:
    // start from no selection, as after a rebuild, and paint at once.
    list.selectionModel()->clearSelection();
    // grab() paints the viewport before it returns, and that paint is what notices that the file
    // on show is not selected.
    const QImage painted = list.viewport()->grab().toImage();
    // The selection is checked after the event loop has run, so a selection that the paint puts
    // off until later is seen as well.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.selectedPath(), onShow);
    EXPECT_EQ(list.selectedCount(), 1);
    EXPECT_EQ(focus.count(), 0); // selected again, not shown again
    // Some pixel of the row is drawn in the marking green.
    bool green = false;
    // One exact match is enough, because the smoothed edges of letters are blended with the
    // background. The scan stays in the left 150 pixels, where the name is drawn.
    for (int y = 0; y < painted.height() && !green; ++y)
        for (int x = 0; x < 150 && !green; ++x)
            green = painted.pixelColor(x, y) == QColor(0, 128, 0);
    EXPECT_TRUE(green);
}

TEST_F(FileListTest, SelectOnlyFocusesOneRow) {
    FileListView list(table);
    listFolder(list);
    QSignalSpy focus(&list, &FileListView::focusChanged);
    // Starts with three selected rows, so that selectOnly has to drop the other two as well as
    // pick its own.
    list.selectAll();
    list.selectOnly(list.indexOfPath(dir.filePath(QStringLiteral("c.tga"))));
    EXPECT_EQ(list.selectedCount(), 1);
    EXPECT_EQ(list.selectedPath(), dir.filePath(QStringLiteral("c.tga")));
    // The spy was there during selectAll too, so the single signal shows that selecting everything
    // announces no focus.
    EXPECT_EQ(focus.count(), 1);
    // A file that the filter hides has no index, although it exists in the folder.
    EXPECT_FALSE(list.indexOfPath(dir.filePath(QStringLiteral("notes.txt"))).isValid());
}

// The list follows the folder on disk without being asked, and a row that
// stays keeps its selection through the changes around it.
TEST_F(FileListTest, FollowsTheFolderOnDiskAndKeepsTheSelection) {
    FileListView list(table);
    listFolder(list);
    const QString c = dir.filePath(QStringLiteral("c.tga"));
    list.selectOnly(list.indexOfPath(c));
    // Polls for up to five seconds while events are handled. The steps on the way may differ, as
    // an added and a removed file can arrive together or apart; the final list is what counts.
    const auto listedNow = [&](const QStringList& expected) {
        return QTest::qWaitFor([&] { return names(list) == expected; }, 5000);
    };
    write(QStringLiteral("d.gif"), 1);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("a.jpg"))));
    EXPECT_TRUE(listedNow({QStringLiteral("B.PNG"), QStringLiteral("c.tga"), QStringLiteral("d.gif")}))
        << names(list).join(QLatin1Char(' ')).toStdString();
    // The renamed file moves from the first row to the last, past the selected c.tga, whose row
    // number changes from 1 to 0.
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("B.PNG")), dir.filePath(QStringLiteral("e.png"))));
    EXPECT_TRUE(listedNow({QStringLiteral("c.tga"), QStringLiteral("d.gif"), QStringLiteral("e.png")}));
    // A file saved over (a new file renamed onto it, as editors save) shows its new size.
    QSaveFile saved(c);
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.write(QByteArray(5000, 'y'));
    ASSERT_TRUE(saved.commit());
    // The index is looked up again on each try, because rows may have been replaced or moved since
    // the last one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.listModel()->sizeOf(list.indexOfPath(c)) == 5000; }, 5000));
    EXPECT_EQ(list.selectedPaths(), QStringList{c});
    // One size for each row still listed: c.tga, d.gif and e.png.
    EXPECT_EQ(list.listModel()->rowSizes().size(), 3);
}

// Runs of digits compare as numbers, so 9 comes before 10 and 100; as plain text the order would
// be 1, 10, 100, 9. The mixed capitals in Photo must not split the group.
TEST_F(FileListTest, NamesSortAsAPersonReadsThem) {
    for (const QString& name : {QStringLiteral("Photo 10.jpg"), QStringLiteral("photo 9.jpg"),
                               QStringLiteral("Photo 100.jpg"), QStringLiteral("photo 1.jpg")})
        write(name, 1);
    FileListView list(table);
    listFolder(list);
    EXPECT_EQ(names(list), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("B.PNG"), QStringLiteral("c.tga"),
                                        QStringLiteral("photo 1.jpg"), QStringLiteral("photo 9.jpg"),
                                        QStringLiteral("Photo 10.jpg"), QStringLiteral("Photo 100.jpg")}));
}

} // namespace
} // namespace vistrel
