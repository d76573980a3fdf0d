// Folder tree, file list and status bar on the main window.
#include "app/ui/header_bar.h"
#include "browser/core/drive_space.h"
#include "browser/core/folder_tree_model.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "main_form_fixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

namespace vistrel::testing {
namespace {

// Answers every non-empty path with the same drive, so the status bar text does not depend on the
// disk of the machine that runs the tests.
class FixedDrive final : public DriveSpaceSource {
public:
    DriveSpace driveOf(const QString& path) const override {
        if (path.isEmpty())
            return {};
        // Shifting by 30 turns gigabytes into bytes, which the status bar shows as 12 GB of 74 GB.
        return DriveSpace{QStringLiteral("/data"), false, 12LL << 30, 74LL << 30};
    }
};

// Each test gets a fresh folder with one subfolder, two files named as pictures and one text file.
// The list is expected to show two rows, so the subfolder and c.txt are left out.
class MainFormBrowserTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        pictures = dir.filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictures + QStringLiteral("/inner"));
        // The sizes are chosen for the status texts: 2048 bytes read as 2 kb, and both pictures
        // together, 1050624 bytes, read as 1 MB.
        write(QStringLiteral("a.jpg"), 2048);
        write(QStringLiteral("b.png"), 1024 * 1024);
        write(QStringLiteral("c.txt"), 10);
    }

    // The content is only the letter x, so these files serve for listing and sizes and cannot be
    // decoded as pictures. A failed assertion leaves this helper but not SetUp().
    void write(const QString& name, int bytes) {
        QFile f(pictures + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }

    // Stores the two paths unless told to keep the settings, then shows the form and returns once
    // the tree has browsed. With an empty selected path it does not wait for browsing.
    std::unique_ptr<TMainForm> startIn(const QString& home, const QString& selected,
                                       bool keepSettings = false) {
        if (!keepSettings)
            writeSettings(QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n")
                              .arg(home, selected));
        MainFormEnvironment env = environment();
        env.driveSpace = std::make_shared<FixedDrive>();
        auto form = std::make_unique<TMainForm>(env);
        // The spy must exist before show(), since the signal may already come while the window is
        // being shown.
        QSignalSpy browsed(form->folderTree(), &FolderTreeView::browsedTo);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // wait() counts only new signals, so calling it after the signal has arrived would run
        // into the five-second limit and fail.
        if (!selected.isEmpty() && browsed.isEmpty()) {
            EXPECT_TRUE(browsed.wait(5000));
        }
        return form;
    }

    void waitForRows(TMainForm& form, int rows) {
        FileListView* list = form.fileList();
        // Polls for up to 100 times 20 ms, about two seconds, while events are processed. The loop
        // ends at the wanted count or more, and the equality check afterwards catches surplus
        // rows.
        for (int i = 0; i < 100 && list->model()->rowCount(list->rootIndex()) < rows; ++i)
            QTest::qWait(20);
        ASSERT_EQ(list->model()->rowCount(list->rootIndex()), rows);
    }

    QString pictures;
};

TEST_F(MainFormBrowserTest, FirstShowOpensTheRememberedFolderAndFillsTheStatusBar) {
    auto form = startIn(dir.path(), pictures);
    EXPECT_EQ(form->treeCustomRootPath(), dir.path());
    EXPECT_EQ(form->treeSelectedPath(), pictures);
    EXPECT_FALSE(form->state().Updating);
    waitForRows(*form, 2);
    // Called by hand once the rows are there, so the count does not depend on when the bar was
    // last refreshed.
    form->UpdateStatusBar();
    EXPECT_EQ(form->statusPanel(0)->text(), QStringLiteral("2 files"));
    EXPECT_EQ(form->statusPanel(1)->text(), QStringLiteral("12 GB of 74 GB available on /data"));
    EXPECT_EQ(form->statusPanel(2)->text(), pictures);

    // From here on, selecting is enough to change the panel; no further UpdateStatusBar() call is
    // made.
    form->fileList()->selectOnly(form->fileList()->indexOfPath(pictures + QStringLiteral("/a.jpg")));
    EXPECT_EQ(form->statusPanel(0)->text(), QStringLiteral(" Selected 1 file (2 kb) of 2 files (1 MB)"));
    form->fileList()->selectAll();
    EXPECT_EQ(form->statusPanel(0)->text(), QStringLiteral(" Selected 2 files (1 MB) of 2 files (1 MB)"));

    // The hint of the item under the pointer, else the folder.
    form->ShowApplicationHint(form->item(QStringLiteral("TBItem25"))->statusTip());
    EXPECT_EQ(form->statusPanel(2)->text(), QStringLiteral(" Add a new folder"));
    form->ShowApplicationHint(QString());
    EXPECT_EQ(form->statusPanel(2)->text(), pictures);

    // Closing stores the tree's root and selected folder.
    form->close();
    EXPECT_TRUE(settingsText().contains(QStringLiteral("\"LastSelectedPath\"=\"%1\"").arg(pictures)));
    EXPECT_TRUE(settingsText().contains(QStringLiteral("\"LastHomePath\"=\"%1\"").arg(dir.path())));
}

TEST_F(MainFormBrowserTest, AHomeFolderThatIsGoneIsRefusedAndFirstShowGoesOn) {
    auto form = startIn(dir.filePath(QStringLiteral("gone")), QString());
    EXPECT_TRUE(form->treeCustomRootPath().isEmpty());
    // Updating must be cleared on the refusal path too, which together with ShownOnce shows that
    // the first-show steps ran to their end.
    EXPECT_FALSE(form->state().Updating);
    EXPECT_TRUE(form->state().ShownOnce);
    // With no remembered folder the first node is selected.
    EXPECT_TRUE(form->folderTree()->currentIndex().isValid());
    EXPECT_FALSE(form->statusPanel(1)->text().isEmpty());
}

TEST_F(MainFormBrowserTest, NoFolderSelectedTextsAndAFilterTabRefused) {
    auto form = startIn(dir.path(), QString());
    // Clearing the selection model leaves the tree with no current folder, the state in which both
    // placeholder texts appear and a filter tab is refused.
    form->folderTree()->selectionModel()->clear();
    form->folderTree()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    form->UpdateStatusBar();
    EXPECT_EQ(form->statusPanel(1)->text(), QStringLiteral("No drive selected"));
    EXPECT_EQ(form->statusPanel(2)->text(), QStringLiteral("No folder selected"));

    auto* tabs = static_cast<QTabBar*>(form->control(QStringLiteral("TabSet")));
    tabs->setCurrentIndex(1);
    // The refusal has already put the tab back when setCurrentIndex() returns, so tab, filter and
    // caption still agree on the first kind.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(form->state().FileKindFilter, 0);
    EXPECT_EQ(form->headerBar(QStringLiteral("RzPanel11"))->caption(), QStringLiteral(" Files"));
}

TEST_F(MainFormBrowserTest, FilterTabsRefreshTheListAndTheCaption) {
    auto form = startIn(dir.path(), pictures);
    waitForRows(*form, 2);
    auto* tabs = static_cast<QTabBar*>(form->control(QStringLiteral("TabSet")));
    // The command, the tab, the second item's mark and the caption all follow one filter value.
    // TBItem123 selects kind 2, which marks TBItem107 and clears TBItem104.
    form->item(QStringLiteral("TBItem123"))->trigger(); // movies
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(form->state().FileKindFilter, 2);
    EXPECT_TRUE(form->item(QStringLiteral("TBItem107"))->isChecked());
    EXPECT_FALSE(form->item(QStringLiteral("TBItem104"))->isChecked());
    EXPECT_EQ(form->headerBar(QStringLiteral("RzPanel11"))->caption(), QStringLiteral(" Movies"));
    // No file in the folder is a movie, so the list is empty. The count is read without waiting,
    // so the filter must take effect within the trigger.
    EXPECT_EQ(form->fileList()->model()->rowCount(form->fileList()->rootIndex()), 0);
    form->item(QStringLiteral("TBItem105"))->trigger(); // images
    EXPECT_EQ(form->headerBar(QStringLiteral("RzPanel11"))->caption(), QStringLiteral(" Images"));
    EXPECT_EQ(form->fileList()->model()->rowCount(form->fileList()->rootIndex()), 2);
    EXPECT_TRUE(form->item(QStringLiteral("TBItem105"))->isChecked());
}

TEST_F(MainFormBrowserTest, FileSizeColumnHidesAndComesBackAtItsPlace) {
    auto form = startIn(dir.path(), pictures);
    QAction* size = form->item(QStringLiteral("TBItem40"));
    size->trigger();
    EXPECT_FALSE(size->isChecked());
    EXPECT_TRUE(form->fileList()->isColumnHidden(1));
    size->trigger();
    EXPECT_TRUE(size->isChecked());
    EXPECT_FALSE(form->fileList()->isColumnHidden(1));
    // Hiding must not move the column: logical column 1 has to be back at visual position 1, not
    // at the end.
    EXPECT_EQ(form->fileList()->header()->visualIndex(1), 1);
    // "Time" names a column the listing does not have: only its mark changes.
    form->item(QStringLiteral("TBItem42"))->trigger();
    EXPECT_FALSE(form->item(QStringLiteral("TBItem42"))->isChecked());
}

TEST_F(MainFormBrowserTest, SortColumnIsKeptBetweenRuns) {
    {
        auto form = startIn(dir.path(), pictures);
        form->fileList()->sortByColumn(3, Qt::AscendingOrder);
        form->close();
    }
    EXPECT_TRUE(settingsText().contains(QStringLiteral("\"fFileListViewSortCol\"=dword:00000003")));
    // Without keepSettings, startIn() would write its own settings before the form is built, and
    // the sort column saved by the first run would be lost.
    auto again = startIn(dir.path(), pictures, /*keepSettings=*/true);
    EXPECT_EQ(again->fileListSortColumn(), 3);
}

} // namespace
} // namespace vistrel::testing
