// The picture tools on the main window: flip and rotate, moving through the
// file list, and saving a copy.
#include "app/ui/header_bar.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "formats/jpeg/jpeg_reader.h"
#include "main_form_fixture.h"
#include "viewer/core/bitmap32_transforms.h"
#include "viewer/core/picture_load_queue.h"
#include "viewer/core/save_copy.h"
#include "viewer/ui/picture_view.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace vistrel::testing {
namespace {

// Drives the main window's picture tools through its named toolbar items and checks the resulting
// bitmap, caption, state and files. Each test calls start(), which writes settings for a folder of
// generated pictures, builds the form with a scripted save dialog and waits until the folder is
// read. focus() then selects a row and run() triggers an item; both end in settle(), so the
// asynchronous load is over before anything is checked. The save prompt is shared with the form: a
// test sets the answer before a save command and reads back the request afterwards.
class ScriptedSavePrompt final : public SaveFilePrompt {
public:
    // Handed back on each request and not used up, so it stays in force until a test replaces it;
    // an empty optional plays a cancelled dialog.
    std::optional<SaveDialogAnswer> answer;
    int dialogs = 0;
    // Holds the latest request alone, since each dialog overwrites it.
    SaveDialogRequest shown;
    std::optional<SaveDialogAnswer> askSaveFileName(const SaveDialogRequest& request) override {
        ++dialogs;
        shown = request;
        return answer;
    }
    // Declines each replacement, so the tests give every saved copy a name that is new in its
    // folder.
    bool confirmReplace(const QString&) override { return false; }
};

// Every picture a size of its own, so the size tells which one is on show;
// the corners differ so that turns and mirrors show.
QImage Marked(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgb(128, 128, 128));
    // Three coloured corners and a grey fourth: the four turns and both mirrors each arrange them
    // differently, so no transform can pass for another.
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(width - 1, 0, qRgb(0, 255, 0));
    image.setPixel(0, height - 1, qRgb(0, 0, 255));
    return image;
}

class MainFormToolsTest : public MainFormTest {
protected:
    // name, width, height; a bigger file further down the alphabet is not
    // always bigger on disk: the size order differs from the name order.
    const std::vector<std::tuple<QString, int, int>> files = {
        {QStringLiteral("a.png"), 40, 20},
        {QStringLiteral("b.png"), 300, 200},
        {QStringLiteral("c.png"), 41, 21},
        {QStringLiteral("d.png"), 120, 90},
    };

    void SetUp() override {
        MainFormTest::SetUp();
        pictures = dir.filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictures);
        // PNG is lossless, so the corner colours can be compared exactly after loading.
        for (const auto& [name, width, height] : files)
            ASSERT_TRUE(Marked(width, height).save(path(name)));
        // A folder beside the pictures, so that saved copies add no rows to the list under test.
        out = dir.filePath(QStringLiteral("copies"));
        QDir().mkpath(out);
    }

    QString path(const QString& name) const { return pictures + QLatin1Char('/') + name; }

    // Returns once the list model reports the folder as loaded, or after about 3 seconds (300
    // polls of 10 ms). The row count is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value, so a wrong count fails the test without stopping it.
    std::unique_ptr<TMainForm> start(const QString& folder, int listedFiles) {
        writeSettings(
            QStringLiteral(
                "\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n\"sd.InitialDir\"=\"%3\"\r\n")
                .arg(dir.path(), folder, out));
        MainFormEnvironment env = environment();
        // The pointer is shared, so answers set after start() still reach the form.
        env.saveFilePrompt = savePrompt;
        auto form = showBrowsed(env);
        FileListView* list = form->fileList();
        // qWait runs the event loop between polls; a plain sleep would hold up the events that the
        // loading relies on.
        for (int i = 0; i < 300 && !list->listModel()->isFolderLoaded(); ++i)
            QTest::qWait(10);
        EXPECT_EQ(list->model()->rowCount(list->rootIndex()), listedFiles);
        return form;
    }
    std::unique_ptr<TMainForm> start() { return start(pictures, int(files.size())); }

    // Looks the row up by path, so it works in whatever order the list is sorted. A failed
    // assertion leaves this helper but not the calling test.
    void focus(TMainForm& form, const QString& name) {
        const QModelIndex row = form.fileList()->indexOfPath(path(name));
        ASSERT_TRUE(row.isValid()) << name.toStdString();
        form.fileList()->selectOnly(row);
        settle(form);
    }

    // The order matters: the queue runs dry first, then the events queued meanwhile are handled.
    // The other way round, the last load's result could still be undelivered when a test looks at
    // the form.
    void settle(TMainForm& form) {
        form.pictureLoads()->waitUntilIdle();
        QCoreApplication::processEvents();
    }

    // Goes through the action and not through a mouse click, so the item needs no visible button.
    void run(TMainForm& form, const char* item) {
        QAction* action = form.item(QString::fromLatin1(item));
        ASSERT_TRUE(action) << item;
        action->trigger();
        settle(form);
    }

    QString shownName(TMainForm& form) { return QFileInfo(form.state().CurrentViewFileName).fileName(); }
    QString caption(TMainForm& form) { return form.headerBar(QStringLiteral("RzPanel15"))->caption(); }

    QString pictures;
    QString out;
    // GoogleTest builds a new fixture for each test, so the dialog count starts at 0 every time.
    std::shared_ptr<ScriptedSavePrompt> savePrompt = std::make_shared<ScriptedSavePrompt>();
};

// Each expected bitmap is made from the one before, so the loop checks that turns add up; after
// the fourth the pixels must equal the original.
TEST_F(MainFormToolsTest, RotateTurnsTheShownPictureAndCountsTheAngleInItsHint) {
    auto form = start();
    focus(*form, QStringLiteral("a.png"));
    const Bitmap32 original = form->sourceBitmap();
    // Differs from the 1.0 at which a picture opens, so a turn that reset the zoom would show.
    form->pictureView()->setScale(2.0f);
    QAction* rotate = form->item(QStringLiteral("TBItem15"));

    // The angle wraps: the fourth turn reads 0, not 360.
    const QStringList hints = {QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270"),
                               QStringLiteral("0")};
    Bitmap32 expected = original;
    for (const QString& hint : hints) {
        run(*form, "TBItem15");
        expected = Rotate90(expected);
        EXPECT_EQ(form->sourceBitmap(), expected) << hint.toStdString();
        // The view shares the form's pixels, so after each turn it must have been handed the new
        // bitmap.
        EXPECT_TRUE(form->pictureView()->bitmap().sharesPixelsWith(form->sourceBitmap()));
        EXPECT_EQ(rotate->toolTip(), hint);
        EXPECT_EQ(rotate->data().toInt(), hint.toInt());
        // Stays true even after the fourth turn, when the pixels are the original's again: the
        // flag records that a turn was made, not that the pixels differ.
        EXPECT_TRUE(form->state().ImageTransformed);
        EXPECT_FLOAT_EQ(form->pictureView()->scale(), 2.0f) << "the scale stays";
    }
    EXPECT_EQ(form->sourceBitmap(), original);

    // The fifth turn, which makes the 40 by 20 picture 20 by 40.
    run(*form, "TBItem15");
    EXPECT_EQ(caption(*form), QStringLiteral(" Width: 20  Height: 40  "));
    EXPECT_EQ(form->pictureView()->accessibleDescription(), QStringLiteral("a.png, 20 by 40 pixels"));
    // Its former top-right corner is now at the top left.
    EXPECT_EQ(form->sourceBitmap().pixel(0, 0), qRgb(0, 255, 0));
    // (0, 39) is the bottom left of the turned picture. Red came there from the top left, so the
    // turn is counterclockwise.
    EXPECT_EQ(form->sourceBitmap().pixel(0, 39), qRgb(255, 0, 0));

    // Another file starts unturned; the hint keeps its last text.
    focus(*form, QStringLiteral("b.png"));
    EXPECT_FALSE(form->state().ImageTransformed);
    EXPECT_EQ(rotate->data().toInt(), 0);
    // One turn gives 90 and not 180, so counting starts anew with each file.
    run(*form, "TBItem15");
    EXPECT_EQ(rotate->toolTip(), QStringLiteral("90"));
}

// The expected bitmaps come from the same transform functions the core offers, so this checks
// which item does what and not the transforms themselves.
TEST_F(MainFormToolsTest, MirrorsUndoThemselvesAndTogetherEqualAHalfTurn) {
    auto form = start();
    focus(*form, QStringLiteral("c.png"));
    const Bitmap32 original = form->sourceBitmap();
    run(*form, "TBItem98");
    EXPECT_EQ(form->sourceBitmap(), FlipHorizontal(original));
    EXPECT_TRUE(form->state().ImageTransformed);
    EXPECT_EQ(caption(*form), QStringLiteral(" Width: 41  Height: 21  "));
    run(*form, "TBItem98");
    EXPECT_EQ(form->sourceBitmap(), original);
    run(*form, "TBItem97");
    EXPECT_EQ(form->sourceBitmap(), FlipVertical(original));
    run(*form, "TBItem97");
    EXPECT_EQ(form->sourceBitmap(), original);

    run(*form, "TBItem98");
    run(*form, "TBItem97");
    // Both mirrors send pixel (x, y) of the 41 by 21 picture to (40 - x, 20 - y), which is what
    // two quarter turns do in either direction.
    EXPECT_EQ(form->sourceBitmap(), Rotate90(Rotate90(original)));
}

TEST_F(MainFormToolsTest, NothingTurnsWhileALoadIsPendingAndTheLogoTurnsButIsNeverSaved) {
    auto form = start();
    const Bitmap32 logo = form->sourceBitmap();
    ASSERT_FALSE(logo.isEmpty());
    run(*form, "TBItem15");
    EXPECT_EQ(form->sourceBitmap(), Rotate90(logo));
    run(*form, "TBItem69");
    EXPECT_EQ(savePrompt->dialogs, 0) << "no file on show";

    // Focusing starts a load; its picture has not arrived yet.
    form->fileList()->selectOnly(form->fileList()->indexOfPath(path(QStringLiteral("b.png"))));
    // Triggered directly, because run() would settle after the first item and let the load finish
    // before the other two.
    for (const char* item : {"TBItem98", "TBItem97", "TBItem15"})
        form->item(QString::fromLatin1(item))->trigger();
    EXPECT_FALSE(form->state().ImageTransformed);
    settle(*form);
    EXPECT_EQ(form->sourceBitmap().Width(), 300);
    // Red at the top left of a 300 wide picture: the three commands were dropped, not held back
    // and applied when the load ended.
    EXPECT_EQ(form->sourceBitmap().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_FALSE(form->state().ImageTransformed);
}

// Several items share each move: 38, 48 and 128 go to the next file, 37 and 127 to the previous,
// 35 and 46 to the first, 36 and 49 to the last.
TEST_F(MainFormToolsTest, NavigationFollowsTheShownOrderAndStopsAtBothEnds) {
    auto form = start();
    FileListView* list = form->fileList();
    ASSERT_FALSE(list->currentIndex().isValid());

    // No focused row: Next and Previous go to the first.
    run(*form, "TBItem38");
    EXPECT_EQ(shownName(*form), QStringLiteral("a.png"));
    run(*form, "TBItem37");
    EXPECT_EQ(shownName(*form), QStringLiteral("a.png")) << "Previous on the first row";
    run(*form, "TBItem48");
    EXPECT_EQ(shownName(*form), QStringLiteral("b.png"));
    run(*form, "TBItem49");
    EXPECT_EQ(shownName(*form), QStringLiteral("d.png"));
    run(*form, "TBItem128");
    EXPECT_EQ(shownName(*form), QStringLiteral("d.png")) << "Next on the last row";
    EXPECT_EQ(form->sourceBitmap().Width(), 120);
    run(*form, "TBItem127");
    EXPECT_EQ(shownName(*form), QStringLiteral("c.png"));
    run(*form, "TBItem46");
    EXPECT_EQ(shownName(*form), QStringLiteral("a.png"));
    EXPECT_EQ(list->selectedCount(), 1);

    // Several rows selected: exactly one is left, the one after the focused row.
    list->selectAll();
    // NoUpdate moves the focused row to b.png and leaves all four rows selected, so Next has to
    // start from the focused row and not from the selection.
    list->selectionModel()->setCurrentIndex(list->indexOfPath(path(QStringLiteral("b.png"))),
                                            QItemSelectionModel::NoUpdate);
    settle(*form);
    run(*form, "TBItem38");
    EXPECT_EQ(list->selectedCount(), 1);
    EXPECT_EQ(list->selectedPath(), path(QStringLiteral("c.png")));
    EXPECT_EQ(shownName(*form), QStringLiteral("c.png"));

    // Sorted by size, the order is the one shown.
    list->sortByColumn(1, Qt::DescendingOrder);
    QCoreApplication::processEvents();
    QStringList shownOrder;
    // Reads the order from the list itself, as the sizes on disk depend on how well each PNG
    // compresses.
    for (QModelIndex row = list->firstRow(); row.isValid(); row = list->rowAfter(row))
        shownOrder << QFileInfo(list->pathOf(row)).fileName();
    // Guards the premise: if a.png came first here, the steps below could not tell the size order
    // from the name order.
    ASSERT_EQ(shownOrder.first(), QStringLiteral("b.png")) << shownOrder.join(QLatin1Char(' ')).toStdString();
    run(*form, "TBItem35");
    EXPECT_EQ(shownName(*form), shownOrder.first());
    run(*form, "TBItem38");
    EXPECT_EQ(shownName(*form), shownOrder.at(1));
    run(*form, "TBItem36");
    EXPECT_EQ(shownName(*form), shownOrder.last());
}

// There is no row to go to, so each of the four moves must leave the logo alone and report no
// error.
TEST_F(MainFormToolsTest, AnEmptyListMovesNowhere) {
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    auto form = start(empty, 0);
    for (const char* item : {"TBItem35", "TBItem36", "TBItem37", "TBItem38"})
        run(*form, item);
    EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty());
    EXPECT_EQ(form->sourceBitmap().Width(), 178) << "the logo stays";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainFormToolsTest, HeldPageDownShowsOnlyTheFileItStopsAt) {
    auto form = start();
    focus(*form, QStringLiteral("a.png"));
    QList<int> widthsShown;
    PictureView* view = form->pictureView();
    // Records the width at each change, so a picture shown for a moment leaves a trace that the
    // final state would not.
    QObject::connect(view, &PictureView::changed, view, [&] { widthsShown << view->bitmap().Width(); });
    form->fileList()->setFocus();
    // Key repeats come faster than the pictures load.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(form->fileList(), Qt::Key_PageDown);
    settle(*form);
    EXPECT_EQ(shownName(*form), QStringLiteral("d.png"));
    // In between the view showed the logo (178) or nothing, never b.png or c.png.
    widthsShown.removeAll(178);
    widthsShown.removeAll(0);
    // A 300 or 41 would mean that b.png or c.png was shown on the way, and a second 120 that d.png
    // was set twice.
    EXPECT_EQ(widthsShown, QList<int>{120});
    EXPECT_EQ(form->fileList()->selectedCount(), 1);
}

TEST_F(MainFormToolsTest, PageKeysPageTheNoteWhileItIsBeingWritten) {
    auto form = start();
    focus(*form, QStringLiteral("a.png"));
    auto* memo = static_cast<QPlainTextEdit*>(form->control(QStringLiteral("RzMemo1")));
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // 200 lines are more than the memo shows at once, so Page Down has somewhere to go.
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    memo->document()->setModified(false);
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClick(memo, Qt::Key_PageDown);
    settle(*form);
    EXPECT_EQ(shownName(*form), QStringLiteral("a.png"));
    // The cursor and the scroll bar both moved while a.png stayed on show, so the key went to the
    // memo.
    EXPECT_GT(memo->textCursor().blockNumber(), 0);
    EXPECT_GT(memo->verticalScrollBar()->value(), 0);

    // The same key with the focus on the list changes the file again: the focus decides.
    form->fileList()->setFocus();
    QTest::keyClick(form->fileList(), Qt::Key_PageDown);
    settle(*form);
    EXPECT_EQ(shownName(*form), QStringLiteral("b.png"));
}

TEST_F(MainFormToolsTest, WithoutASelectionTheFileCommandsAreOff) {
    auto form = start();
    focus(*form, QStringLiteral("a.png"));
    ASSERT_TRUE(form->item(QStringLiteral("TBItem33"))->isEnabled());
    // clearSelection() keeps the current index, so the items have to follow the selection and not
    // the focused row.
    form->fileList()->selectionModel()->clearSelection();
    QCoreApplication::processEvents();
    for (const char* item : {"TBItem33", "TBItem34", "TBItem3", "TBItem4"})
        EXPECT_FALSE(form->item(QString::fromLatin1(item))->isEnabled()) << item;
}

TEST_F(MainFormToolsTest, LastRightAfterAFolderOpensWaitsUntilItIsRead) {
    const QString other = dir.filePath(QStringLiteral("other"));
    // Two-digit names keep the name order equal to the number order, and the width 10 + i tells
    // the files apart: p49.png is 59 wide.
    QDir().mkpath(other);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(
            Marked(10 + i, 10).save(other + QStringLiteral("/p%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    auto form = start();
    FileListView* list = form->fileList();
    list->setFolder(other);
    // Asks for the last file right after the folder changes, when the rows may still be
    // incomplete.
    run(*form, "TBItem36");
    QSignalSpy loaded(list->listModel(), &FileListModel::folderLoaded);
    // The folder may have finished loading while run() handled events. The signal would then not
    // come again and wait() would time out, so the model is asked first.
    if (!list->listModel()->isFolderLoaded()) {
        ASSERT_TRUE(loaded.wait(5000));
    }
    settle(*form);
    EXPECT_EQ(shownName(*form), QStringLiteral("p49.png"));
    EXPECT_EQ(form->sourceBitmap().Width(), 59);
}

TEST_F(MainFormToolsTest, SavingACopyOfATurnedPictureWritesItsPixelsEveryTime) {
    auto form = start();
    focus(*form, QStringLiteral("a.png"));
    run(*form, "TBItem15");
    // The chosen filter decides the format and replaces the typed extension: index 1 turns
    // holiday.png into holiday.jpg, and index 0 below turns again into again.bmp.
    savePrompt->answer = SaveDialogAnswer{out + QStringLiteral("/holiday.png"), 1};
    run(*form, "TBItem69");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    // A turned picture is proposed as BMP, while an unchanged one keeps its own name.
    EXPECT_EQ(savePrompt->shown.proposedName, QStringLiteral("a.bmp"));
    EXPECT_EQ(savePrompt->shown.folder, out);
    const QString jpeg = out + QStringLiteral("/holiday.jpg");
    ASSERT_TRUE(QFileInfo::exists(jpeg));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/holiday.png")));
    EXPECT_EQ(formats::LoadJpegFile(jpeg).size(), QSize(20, 40));
    EXPECT_TRUE(form->state().ImageTransformed) << "the pixels on show still differ from the file";

    // The second save writes the turned pixels again, not the file.
    savePrompt->answer = SaveDialogAnswer{out + QStringLiteral("/again"), 0};
    run(*form, "TBItem5");
    // A turned picture has two formats on offer; an unchanged one is offered more than ten.
    EXPECT_EQ(savePrompt->shown.nameFilters.size(), 2);
    EXPECT_EQ(QImage(out + QStringLiteral("/again.bmp")).size(), QSize(20, 40));
    EXPECT_EQ(form->saveDialogInitialDir(), out);
}

TEST_F(MainFormToolsTest, AnUnchangedPictureIsCopiedAsItsFileAndFailuresKeepItOnShow) {
    auto form = start();
    focus(*form, QStringLiteral("b.png"));
    // The odd extension stays as typed here, since an unchanged picture is copied and not encoded.
    savePrompt->answer = SaveDialogAnswer{out + QStringLiteral("/copy.xyz"), 3};
    run(*form, "TBItem84");
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(savePrompt->shown.nameFilters.size(), 10);
    EXPECT_EQ(savePrompt->shown.proposedName, QStringLiteral("b.png"));
    QFile original(path(QStringLiteral("b.png")));
    QFile copy(out + QStringLiteral("/copy.xyz"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Equal bytes, not merely equal pixels, show that the file was copied as it is.
    EXPECT_EQ(copy.readAll(), original.readAll());

    // The proc file system takes no new files, not even from root, so this save fails whoever runs
    // the test.
    savePrompt->answer = SaveDialogAnswer{QStringLiteral("/proc/vistrel-copy.png"), 0};
    run(*form, "TBItem5");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("/proc/vistrel-copy.png"))) << errors[0].toStdString();
    EXPECT_EQ(shownName(*form), QStringLiteral("b.png"));
    EXPECT_EQ(form->sourceBitmap().Width(), 300);
    EXPECT_EQ(form->saveDialogInitialDir(), out) << "only a saved copy moves the dialog's folder";

    // Cancelled: nothing happens.
    savePrompt->answer.reset();
    run(*form, "TBItem5");
    // Still the one error of the failed save; a cancelled dialog adds none.
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
} // namespace vistrel::testing
