// The home folder and the folder and file commands on the main window, with
// the notes that follow their pictures.
#include "browser/core/file_command_prompts.h"
#include "browser/core/folder_tree_model.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "main_form_fixture.h"
#include "scripted_prompts.h"
#include "viewer/core/picture_load_queue.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace vistrel::testing {
namespace {

// Only the files are prepared in SetUp. Each test opens the window itself with start(), so it can
// add folders first or choose the folder that is selected at the beginning.
class MainFormFilesTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        home = dir.filePath(QStringLiteral("home"));
        pictures = home + QStringLiteral("/pictures");
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            // The widths are 8, 9 and 10 for a, b and c, from the distance of the first letter to
            // 'a'. The files therefore differ in content, and a test can tell whether one has
            // replaced another.
            QImage image(8 + int(name[0] - 'a'), 8, QImage::Format_ARGB32);
            image.fill(Qt::gray);
            QDir().mkpath(pictures);
            ASSERT_TRUE(image.save(pictures + QLatin1Char('/') + QString::fromLatin1(name)));
        }
        Write(pictures + QStringLiteral("/b.nfo"), "note of b\r\n");
        // Deleting goes to a trash of the test's own.
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    }
    // The window is a local variable of the test and is gone by now, so the environment can be put
    // back without one still using it.
    void TearDown() override {
        qputenv("XDG_DATA_HOME", oldDataHome);
        MainFormTest::TearDown();
    }

    QString trashed(const QString& name) const {
        return dir.filePath(QStringLiteral("data/Trash/files/")) + name;
    }

    // Opens the window with the home folder and the given selected folder, and returns it with its
    // list loaded. The caller owns the window. Folders a test needs from the start must exist
    // before this call.
    std::unique_ptr<TMainForm> start(const QString& selected) {
        writeSettings(
            QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n").arg(home, selected));
        MainFormEnvironment env = environment();
        env.fileCommandPrompts = prompts;
        auto form = showBrowsed(env);
        waitForList(*form);
        return form;
    }

    // Polls for at most 300 times 10 ms, about three seconds, and returns without a failure when
    // the time runs out; the checks that follow have to notice.
    void waitForList(TMainForm& form) {
        for (int i = 0; i < 300 && !form.fileList()->listModel()->isFolderLoaded(); ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
    }

    // Selects a file and waits for its picture. A missing row ends only this helper, so the test
    // itself runs on after the failure.
    void focus(TMainForm& form, const QString& name) {
        const QModelIndex row = form.fileList()->indexOfPath(pictures + QLatin1Char('/') + name);
        ASSERT_TRUE(row.isValid()) << name.toStdString();
        form.fileList()->selectOnly(row);
        settle(form);
    }

    // First the pictures being loaded are waited for, then the event loop runs, so that events
    // queued by then reach the window before a test reads its state.
    void settle(TMainForm& form) {
        form.pictureLoads()->waitUntilIdle();
        QCoreApplication::processEvents();
    }

    // Triggers a command by its item name, as the menu would, and waits for the picture that may
    // be shown as a result.
    void run(TMainForm& form, const char* item) {
        form.item(QString::fromLatin1(item))->trigger();
        settle(form);
    }

    bool enabled(TMainForm& form, const char* item) {
        return form.item(QString::fromLatin1(item))->isEnabled();
    }
    QString shownName(TMainForm& form) { return QFileInfo(form.state().CurrentViewFileName).fileName(); }

    // Reads the path stored with each entry and not its text, so the checks do not depend on how
    // the menu words it.
    QStringList recentEntries(TMainForm& form) {
        QStringList entries;
        for (QAction* a : form.menu(QStringLiteral("TBSubmenuItem8"))->actions())
            entries << a->data().toString();
        return entries;
    }

    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    QString home;
    QString pictures;
    QByteArray oldDataHome;
};

TEST_F(MainFormFilesTest, ChoosingAHomeFolderRootsTheTreeThereAndRemembersItOnce) {
    auto form = start(pictures);
    const QString other = dir.filePath(QStringLiteral("other"));
    QDir().mkpath(other + QStringLiteral("/inner"));
    prompts->folderToChoose = other;
    run(*form, "TBItem73");
    // Both commands ask for a folder and get the same answer, so the second run checks that a
    // repeated choice leaves a single entry.
    run(*form, "TBItem29");
    EXPECT_EQ(form->folderTree()->customRootPath(), other);
    EXPECT_EQ(form->folderTree()->selectedPath(), other);
    EXPECT_EQ(recentEntries(*form), QStringList{other});

    // "Select as home folder" takes the tree's selected folder.
    form->folderTree()->expand(form->folderTree()->firstNode());
    QCoreApplication::processEvents();
    QModelIndex inner;
    // Expanding loads the children in the background, so the node for inner turns up some turns
    // later. The loop gives it up to about three seconds.
    for (int i = 0; i < 300 && !inner.isValid(); ++i) {
        QTest::qWait(10);
        inner = form->folderTree()->treeModel()->indexOfPath(other + QStringLiteral("/inner"));
    }
    ASSERT_TRUE(inner.isValid());
    form->folderTree()->selectOnly(inner);
    run(*form, "TBItem190");
    EXPECT_EQ(form->folderTree()->customRootPath(), other + QStringLiteral("/inner"));
    // The newest choice comes first, which puts other at index 1 for the step with the missing
    // folder.
    EXPECT_EQ(recentEntries(*form), QStringList({other + QStringLiteral("/inner"), other}));

    // Desktop and Computer leave the list alone.
    run(*form, "TBItem151");
    run(*form, "TBItem152");
    EXPECT_EQ(form->folderTree()->treeModel()->rootKind(), FolderTreeRootKind::Drives);
    EXPECT_EQ(recentEntries(*form).size(), 2);

    // A recent folder that is gone leaves the list with a word in the status bar.
    QDir(other).removeRecursively();
    QAction* gone = form->menu(QStringLiteral("TBSubmenuItem8"))->actions().at(1);
    gone->trigger();
    settle(*form);
    EXPECT_FALSE(recentEntries(*form).contains(other));
    EXPECT_TRUE(form->statusPanel(2)->text().contains(other)) << form->statusPanel(2)->text().toStdString();
    // The missing folder is mentioned in the status bar alone; no message is reported to the user.
    EXPECT_TRUE(prompts->reports.isEmpty());
}

// Compares three places: an ordinary folder, the top node of the home tree and the Computer node.
// Each place allows less than the one before.
TEST_F(MainFormFilesTest, TheCommandsFollowTheFolderInFocus) {
    auto form = start(pictures);
    for (const char* item :
         {"TBItem25", "TBItem26", "TBItem27", "TBItem32", "TBItem76", "TBItem77", "TBItem78", "TBItem2"})
        EXPECT_TRUE(enabled(*form, item)) << item;

    // The top node takes new folders and files but keeps its name.
    form->folderTree()->selectOnly(form->folderTree()->firstNode());
    // The commands are switched when the selection changes, so events get a turn before they are
    // read.
    settle(*form);
    EXPECT_TRUE(enabled(*form, "TBItem25"));
    EXPECT_FALSE(enabled(*form, "TBItem26"));
    EXPECT_FALSE(enabled(*form, "TBItem27"));
    EXPECT_TRUE(enabled(*form, "TBItem2"));

    // Computer allows nothing.
    run(*form, "TBItem152");
    // The first node is fetched again, because the command before gave the tree a new root and an
    // earlier index would no longer fit.
    form->folderTree()->selectOnly(form->folderTree()->firstNode());
    settle(*form);
    ASSERT_TRUE(form->folderTree()->treeModel()->isComputer(form->folderTree()->firstNode()));
    for (const char* item : {"TBItem25", "TBItem26", "TBItem27", "TBItem32", "TBItem33", "TBItem34",
                             "TBItem76", "TBItem77", "TBItem78", "TBItem2", "TBItem3", "TBItem4"})
        EXPECT_FALSE(enabled(*form, item)) << item;
}

// Works through the list a, b, c until it is empty, so the choice of the next picture is seen in
// the middle, at the end and with nothing left.
TEST_F(MainFormFilesTest, DeletingAFileTrashesItWithItsNoteAndShowsTheNextOne) {
    auto form = start(pictures);
    focus(*form, QStringLiteral("b.png"));
    run(*form, "TBItem34");
    EXPECT_EQ(prompts->questions, QStringList{QStringLiteral("Move the 1 selected item(s) to the trash?")});
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/b.png")));
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("b.png"))));
    EXPECT_EQ(Read(trashed(QStringLiteral("b.nfo"))), QByteArray("note of b\r\n"));
    // With b gone the focus goes forward to c. When c is deleted next there is no later file, so
    // it goes back to a.
    EXPECT_EQ(shownName(*form), QStringLiteral("c.png")) << "the next file";

    // The last file: the one before it. The Delete key does the same.
    form->fileList()->setFocus();
    QTest::keyClick(form->fileList(), Qt::Key_Delete);
    settle(*form);
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("c.png"))));
    EXPECT_EQ(shownName(*form), QStringLiteral("a.png"));

    // A cancelled question still clears the view and moves on; nothing goes.
    focus(*form, QStringLiteral("a.png"));
    // One answer for one question: the refusal applies to this deletion only, and the later one is
    // accepted again by default.
    prompts->confirmations = {false};
    run(*form, "TBItem4");
    EXPECT_TRUE(QFileInfo::exists(pictures + QStringLiteral("/a.png")));
    EXPECT_TRUE(prompts->reports.isEmpty()) << prompts->reports.join(QLatin1Char('|')).toStdString();

    // The only file: nothing is selected afterwards, the logo shows.
    for (int i = 0; i < 100 && form->fileList()->model()->rowCount(form->fileList()->rootIndex()) > 1; ++i)
        QTest::qWait(10);
    // The focus is set again because the cancelled deletion cleared the view although the file
    // stayed.
    focus(*form, QStringLiteral("a.png"));
    form->fileList()->setFocus();
    QTest::keyClick(form->fileList(), Qt::Key_Delete);
    settle(*form);
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/a.png")));
    EXPECT_EQ(form->fileList()->selectedCount(), 0);
    EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty());
    // The test pictures are at most 10 pixels wide, so a width of 178 cannot come from one of
    // them.
    EXPECT_EQ(form->sourceBitmap().Width(), 178);
}

// Sets the new name through the model, which is where the list's name editor ends up too, so the
// renaming is tested without opening an editor.
TEST_F(MainFormFilesTest, RenamingAFileTakesItsNoteAndNeverReplacesAnother) {
    auto form = start(pictures);
    FileListView* list = form->fileList();
    const QModelIndex b = list->indexOfPath(pictures + QStringLiteral("/b.png"));
    ASSERT_TRUE(b.isValid());
    EXPECT_TRUE(list->model()->flags(b) & Qt::ItemIsEditable);
    EXPECT_TRUE(list->model()->setData(b, QStringLiteral("bee.png")));
    EXPECT_TRUE(QFileInfo::exists(pictures + QStringLiteral("/bee.png")));
    EXPECT_EQ(Read(pictures + QStringLiteral("/bee.nfo")), QByteArray("note of b\r\n"));
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/b.nfo")));

    // Waits until the list knows the new name, so the second rename does not start while the
    // change is still on its way to the rows.
    for (int i = 0; i < 100 && !list->indexOfPath(pictures + QStringLiteral("/bee.png")).isValid(); ++i)
        QTest::qWait(10);
    // Both contents are read before the clash, as either file could be harmed by a rename that
    // replaced its target.
    const QByteArray a = Read(pictures + QStringLiteral("/a.png"));
    const QByteArray c = Read(pictures + QStringLiteral("/c.png"));
    EXPECT_FALSE(list->model()->setData(list->indexOfPath(pictures + QStringLiteral("/a.png")),
                                        QStringLiteral("c.png")));
    ASSERT_EQ(prompts->reports.size(), 1);
    EXPECT_EQ(Read(pictures + QStringLiteral("/a.png")), a);
    EXPECT_EQ(Read(pictures + QStringLiteral("/c.png")), c);
}

// The three chosen files stand for three outcomes: new.png is copied with its note, a.png meets an
// existing name and missing.png cannot be read.
TEST_F(MainFormFilesTest, AddingFilesAsksBeforeReplacingAndReportsFailuresOnce) {
    auto form = start(pictures);
    const QString source = dir.filePath(QStringLiteral("camera"));
    Write(source + QStringLiteral("/new.png"), "new picture");
    Write(source + QStringLiteral("/new.nfo"), "new note");
    Write(source + QStringLiteral("/a.png"), "other a");
    prompts->filesToChoose = {source + QStringLiteral("/new.png"), source + QStringLiteral("/a.png"),
                              source + QStringLiteral("/missing.png")};
    // One answer is enough, since a.png is the only chosen file whose name is already in pictures.
    prompts->clashAnswers = {ClashAnswer::Skip};
    const QByteArray oldA = Read(pictures + QStringLiteral("/a.png"));
    run(*form, "TBItem32");
    EXPECT_EQ(prompts->chooseFilesTitle, QStringLiteral("Selected images to copy over"));
    EXPECT_EQ(Read(pictures + QStringLiteral("/new.png")), QByteArray("new picture"));
    EXPECT_EQ(Read(pictures + QStringLiteral("/new.nfo")), QByteArray("new note"));
    // The clash is recorded with the path in the target folder, not with that of the source.
    EXPECT_EQ(prompts->clashes, QStringList{pictures + QStringLiteral("/a.png")});
    EXPECT_EQ(Read(pictures + QStringLiteral("/a.png")), oldA);
    // One failure gives one report and does not undo the files copied before it.
    ASSERT_EQ(prompts->reports.size(), 1);
    EXPECT_TRUE(prompts->reports[0].contains(QStringLiteral("missing.png")))
        << prompts->reports[0].toStdString();
    EXPECT_EQ(form->openDialogInitialDir(), source);
}

TEST_F(MainFormFilesTest, FolderCommandsAddRenameAndDeleteToTheTrash) {
    // These must exist before the window starts. album comes before pictures, and its last
    // sub-folder is 2020, which has no folders of its own; so 2020 is the node right above
    // pictures once album is open.
    QDir().mkpath(home + QStringLiteral("/album/2019/summer"));
    QDir().mkpath(home + QStringLiteral("/album/2020"));
    auto form = start(pictures);
    FolderTreeView* tree = form->folderTree();

    // Deleting "pictures" reveals the deepest last folder of "album" before it.
    run(*form, "TBItem27");
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("pictures"))));
    QSignalSpy browsed(tree, &FolderTreeView::browsedTo);
    // Revealing that folder means loading album first, so the selection arrives some turns after
    // the deletion.
    for (int i = 0; i < 300 && tree->selectedPath() != home + QStringLiteral("/album/2020"); ++i)
        QTest::qWait(10);
    EXPECT_EQ(tree->selectedPath(), home + QStringLiteral("/album/2020"));

    // A new folder is made and its name edited at once.
    run(*form, "TBItem25");
    // The new folder is made inside the selected one, which is 2020 after the deletion above.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/album/2020/New folder")));
    EXPECT_TRUE(tree->isEditingName());

    // A rename onto an existing name says why and changes nothing.
    QDir().mkpath(home + QStringLiteral("/album/2020/taken"));
    // Adding the folder made it the current node, so this index stands for "New folder".
    const QModelIndex made = tree->currentIndex();
    // The model answers false and reports the reason once, and the folder keeps the name it had.
    EXPECT_FALSE(tree->model()->setData(made, QStringLiteral("taken")));
    ASSERT_EQ(prompts->reports.size(), 1);
    EXPECT_TRUE(prompts->reports[0].contains(QStringLiteral("taken"))) << prompts->reports[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/album/2020/New folder")));
}

} // namespace
} // namespace vistrel::testing
