// Showing the focused file on the main window: loading, the logo, notes,
// the caption bar, zoom and pan.
#include "app/ui/header_bar.h"
#include "browser/core/folder_password.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "formats/registry/load_picture.h"
#include "formats/writers/jpeg_writer.h"
#include "main_form_fixture.h"
#include "viewer/core/picture_load_queue.h"
#include "viewer/core/picture_notes.h"
#include "viewer/ui/picture_view.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <future>
#include <mutex>

namespace vistrel::testing {
namespace {

// Checks what the main window shows for the focused file, from the logo, caption and notes to
// zoom, previews and pictures decoded ahead. The fixture writes pictures to disk, start() builds
// the form over them with a loader that records each decode, and focus() selects a row and settles
// until the load is over. Two derived fixtures use a folder of their own: one holds every whole
// decode behind a gate so that the preview can be seen, the other looks at neighbours kept by the
// load queue. Loads may run on other threads, so a mutex guards the record.
class ScriptedPrompt final : public FolderPasswordPrompt {
public:
    QStringList answers; // empty: cancel
    int asked = 0;
    std::function<void()> whileAsking; // what happens while the dialog is up
    bool askPassword(QString& typed) override {
        ++asked;
        // Runs inside the question, so an event loop spun here stands in for that of a modal
        // dialog.
        if (whileAsking)
            whileAsking();
        if (answers.isEmpty())
            return false;
        // Each answer is used once; when the list runs out, the next question is cancelled.
        typed = answers.takeFirst();
        return true;
    }
    void showWrongPassword() override {}
};

QImage Picture(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The program's readers, as the window's own loader calls them.
QImage LoadAsTheWindowDoes(const QString& file, const std::function<void(int, int, const QString&)>& progress) {
    // The stage becomes a plain int, as the window's loader signature wants it. progress is
    // captured by reference, which holds as long as the reader reports during the call and not
    // after it.
    return formats::LoadPicture(file, [&progress](formats::ProgressStage stage, int percent, const QString& text) {
        progress(int(stage), percent, text);
    });
}

class MainFormViewerTest : public MainFormTest {
protected:
    // Writes the four files that start() expects to be listed by default: cat.png, cat.jpg,
    // disguised.tga and broken.png.
    void SetUp() override {
        MainFormTest::SetUp();
        pictures = dir.filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictures);
        ASSERT_TRUE(Picture(1600, 1200, qRgb(200, 0, 0)).save(path(QStringLiteral("cat.png"))));
        // The same base name as cat.png, so both pictures share the notes file cat.nfo.
        formats::WriteJpegFile(Picture(300, 200, qRgb(0, 0, 255)), path(QStringLiteral("cat.jpg")), 90,
                               false);
        // A PNG whose name says Targa: the content decides.
        ASSERT_TRUE(Picture(50, 60, qRgb(0, 200, 0)).save(path(QStringLiteral("disguised.tga")), "PNG"));
        QFile broken(path(QStringLiteral("broken.png")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The eight-byte PNG signature and then zeros: the content is recognised as PNG, but there
        // is no picture to decode.
        broken.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, '\0'));
    }

    QString path(const QString& name) const { return pictures + QLatin1Char('/') + name; }

    // Waits up to about two seconds for the rows. listedFiles counts pictures alone: the notes
    // files and the folder password file that some tests add do not appear in the list.
    std::unique_ptr<TMainForm> start(const QString& extraSettings = {}, int listedFiles = 4) {
        writeSettings(QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n")
                          .arg(dir.path(), pictures) +
                      extraSettings);
        MainFormEnvironment env = environment();
        env.folderPasswordPrompt = prompt;
        // The program's readers, counting what they are asked to decode.
        env.pictureLoader = [decodes = decodes](const QString& file,
                                                const std::function<void(int, int, const QString&)>& progress) {
            {
                // The lock covers the append alone; held during the decode, it would make parallel
                // loads wait for each other and block decoded().
                const std::lock_guard lock(decodes->mutex);
                decodes->paths.append(file);
            }
            return LoadAsTheWindowDoes(file, progress);
        };
        auto form = showBrowsed(env);
        FileListView* list = form->fileList();
        for (int i = 0; i < 200 && list->model()->rowCount(list->rootIndex()) < listedFiles; ++i)
            QTest::qWait(10);
        EXPECT_EQ(list->model()->rowCount(list->rootIndex()), listedFiles);
        return form;
    }

    // Focuses a row as the keyboard or a left click does, and waits for the picture.
    void focus(TMainForm& form, const QString& name) {
        const QModelIndex row = form.fileList()->indexOfPath(path(name));
        ASSERT_TRUE(row.isValid()) << name.toStdString();
        form.fileList()->selectOnly(row);
        settle(form);
    }

    // Must run before the form is checked: loads are asynchronous, and their results may still
    // wait in the event queue after the load queue is idle.
    void settle(TMainForm& form) {
        form.pictureLoads()->waitUntilIdle();
        QCoreApplication::processEvents();
    }

    QString caption(TMainForm& form) { return form.headerBar(QStringLiteral("RzPanel15"))->caption(); }
    // The cast is unchecked, so it holds only as long as RzMemo1 really is a QPlainTextEdit.
    QPlainTextEdit* memo(TMainForm& form) {
        return static_cast<QPlainTextEdit*>(form.control(QStringLiteral("RzMemo1")));
    }
    QString zoomCaption(TMainForm& form) { return form.item(QStringLiteral("TBSubmenuItem5"))->text(); }

    QByteArray fileBytes(const QString& name) {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    // The files the window asked its picture reader for, in order.
    struct Decodes {
        std::mutex mutex;
        QStringList paths;
    };
    // Returns a copy made under the lock, so a test can read it while loads go on.
    QStringList decoded() {
        const std::lock_guard lock(decodes->mutex);
        return decodes->paths;
    }

    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    std::shared_ptr<Decodes> decodes = std::make_shared<Decodes>();
    QString pictures;
};

TEST_F(MainFormViewerTest, FocusingAPictureShowsItWithItsSizeAndTheLogoOtherwise) {
    auto form = start();
    // Nothing remembered: the logo, no file, the memo off.
    EXPECT_EQ(form->sourceBitmap().Width(), 178);
    EXPECT_EQ(form->sourceBitmap().Height(), 123);
    EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty());
    EXPECT_FALSE(memo(*form)->isEnabled());

    focus(*form, QStringLiteral("cat.png"));
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("cat.png")));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(caption(*form), QStringLiteral(" Width: 1600  Height: 1200  "));
    EXPECT_EQ(form->pictureView()->bitmap().Width(), 1600);
    EXPECT_EQ(form->pictureView()->bitmap().pixel(10, 10), qRgb(200, 0, 0));
    EXPECT_TRUE(form->pictureView()->bitmap().sharesPixelsWith(form->sourceBitmap()));
    EXPECT_FLOAT_EQ(form->pictureView()->scale(), 1.0f);
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 100%"));
    EXPECT_TRUE(memo(*form)->isEnabled());
    EXPECT_FALSE(form->control(QStringLiteral("Meter"))->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Torvenna Vistrel"));
    EXPECT_EQ(form->pictureView()->accessibleDescription(), QStringLiteral("cat.png, 1600 by 1200 pixels"));
    EXPECT_TRUE(form->item(QStringLiteral("TBItem33"))->isEnabled());
    // Compared with each other, as the two items have to be switched together.
    EXPECT_EQ(form->item(QStringLiteral("TBItem3"))->isEnabled(),
              form->item(QStringLiteral("TBItem33"))->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor()) << "the hourglass is gone";

    focus(*form, QStringLiteral("disguised.tga"));
    // 50 by 60 is the size of the picture under the Targa name, so it was read as the PNG it is.
    EXPECT_EQ(caption(*form), QStringLiteral(" Width: 50  Height: 60  "));
    EXPECT_EQ(form->pictureView()->bitmap().pixel(0, 0), qRgb(0, 200, 0));

    // A file that went away: the logo, and no message.
    const QModelIndex jpeg = form->fileList()->indexOfPath(path(QStringLiteral("cat.jpg")));
    // The row is looked up first, and no events run between the removal and the selection, so the
    // list has no chance to drop the row before it is focused.
    QFile::remove(path(QStringLiteral("cat.jpg")));
    form->fileList()->selectOnly(jpeg);
    settle(*form);
    EXPECT_EQ(form->sourceBitmap().Width(), 178);
    EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(MainFormViewerTest, ADecoderErrorLeavesTheLoadFailedStateAndShowsTheMessage) {
    auto form = start();
    focus(*form, QStringLiteral("broken.png"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("PNG"))) << errors[0].toStdString();
    // Unlike a file that is gone, one that cannot be decoded remains the current file: its name
    // stays, both bitmaps are empty and the logo does not come back.
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("broken.png")));
    EXPECT_TRUE(form->sourceBitmap().isEmpty());
    EXPECT_TRUE(form->pictureView()->bitmap().isEmpty());
    EXPECT_FALSE(memo(*form)->isEnabled());
    // The wait cursor has to be taken back on the failure path too.
    EXPECT_FALSE(QApplication::overrideCursor());
    // The next file shows normally.
    focus(*form, QStringLiteral("cat.png"));
    EXPECT_EQ(form->sourceBitmap().Width(), 1600);
}

TEST_F(MainFormViewerTest, NotesAreSharedByNameWrittenOnMovingOnAndAnEmptyMemoWritesNothing) {
    QFile old(path(QStringLiteral("cat.nfo")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Three kinds of line end in one file. Each reads as one break, and the last one adds no empty
    // line.
    old.write("line one\nline two\rthree\r\n");
    old.close();
    auto form = start();
    focus(*form, QStringLiteral("cat.png"));
    EXPECT_EQ(memo(*form)->toPlainText(), QStringLiteral("line one\nline two\nthree"));
    focus(*form, QStringLiteral("cat.jpg"));
    EXPECT_EQ(memo(*form)->toPlainText(), QStringLiteral("line one\nline two\nthree"));

    // The cursor goes to the end first, so the typed words follow the existing note and are not
    // put in front of it.
    memo(*form)->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo(*form), QStringLiteral(" more"));
    focus(*form, QStringLiteral("disguised.tga"));
    // Moving on wrote the note with CR LF throughout and one at the end, whatever line ends the
    // file had before.
    EXPECT_EQ(fileBytes(QStringLiteral("cat.nfo")), QByteArray("line one\r\nline two\r\nthree more\r\n"));
    EXPECT_TRUE(memo(*form)->toPlainText().isEmpty());

    focus(*form, QStringLiteral("cat.png"));
    memo(*form)->selectAll();
    QTest::keyClick(memo(*form), Qt::Key_Delete);
    ASSERT_TRUE(memo(*form)->toPlainText().isEmpty());
    focus(*form, QStringLiteral("disguised.tga"));
    // The emptied memo left the old note on disk, so clearing the text does not delete a note.
    EXPECT_EQ(fileBytes(QStringLiteral("cat.nfo")), QByteArray("line one\r\nline two\r\nthree more\r\n"));

    // A note typed just before closing is kept.
    QTest::keyClicks(memo(*form), QStringLiteral("green"));
    // No other file is focused after the typing, so closing is the one step that can write this
    // note.
    form->close();
    EXPECT_EQ(fileBytes(QStringLiteral("disguised.nfo")), QByteArray("green\r\n"));
}

TEST_F(MainFormViewerTest, ANoteThatCannotBeSavedKeepsThePictureAndTheNoteOnShow) {
    auto form = start();
    focus(*form, QStringLiteral("cat.png"));
    // Something in the way of the notes file (a folder), which no user can overwrite.
    ASSERT_TRUE(QDir(pictures).mkpath(QStringLiteral("cat.nfo/x")));
    QTest::keyClicks(memo(*form), QStringLiteral("unsaved"));
    const QModelIndex other = form->fileList()->indexOfPath(path(QStringLiteral("disguised.tga")));
    form->fileList()->selectOnly(other);
    settle(*form);
    ASSERT_EQ(errors.size(), 1);
    // Compares the start alone, as the text after it may hold the system's own reason.
    EXPECT_TRUE(errors[0].startsWith(
        QStringLiteral("Cannot create file \"%1\".").arg(path(QStringLiteral("cat.nfo")))))
        << errors[0].toStdString();
    // The list has moved to disguised.tga, but the window keeps cat.png: loading the other file
    // would have replaced the unsaved note.
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("cat.png")));
    EXPECT_EQ(form->sourceBitmap().Width(), 1600);
    EXPECT_EQ(memo(*form)->toPlainText(), QStringLiteral("unsaved"));
    EXPECT_TRUE(memo(*form)->isEnabled());
}

TEST_F(MainFormViewerTest, ARightClickOnAnotherRowDoesNotShowIt) {
    auto form = start();
    focus(*form, QStringLiteral("cat.png"));
    FileListView* list = form->fileList();
    // visualRect() gives viewport coordinates, so the mouse events below go to the viewport and
    // not to the list.
    const QRect jpegRow = list->visualRect(list->indexOfPath(path(QStringLiteral("cat.jpg"))));
    // Press and release are sent apart, so the check between them sees the window while the button
    // is still down.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, jpegRow.center());
    settle(*form);
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("cat.png")));
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, jpegRow.center());
    // The counterpart with the left button does change the picture, so the result above is not due
    // to clicks that miss their row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->indexOfPath(path(QStringLiteral("disguised.tga")))).center());
    settle(*form);
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("disguised.tga")));
}

TEST_F(MainFormViewerTest, TheLastViewedFileIsShownAgainAtStart) {
    auto form =
        start(QStringLiteral("\"CurrentViewFileName\"=\"%1\"\r\n").arg(path(QStringLiteral("cat.jpg"))));
    // The restore takes several rounds of events, so this polls until the width is cat.jpg's 300,
    // for at most 300 rounds.
    for (int i = 0; i < 300 && form->sourceBitmap().Width() != 300; ++i) {
        settle(*form);
        QTest::qWait(10);
    }
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("cat.jpg")));
    EXPECT_EQ(caption(*form), QStringLiteral(" Width: 300  Height: 200  "));
    EXPECT_FALSE(form->state().StartupRestore);
    EXPECT_EQ(form->fileList()->selectedPath(), path(QStringLiteral("cat.jpg")));
    // The settings text is read after closing, by which time the shown file must have been written
    // to it.
    form->close();
    EXPECT_TRUE(settingsText().contains(
        QStringLiteral("\"CurrentViewFileName\"=\"%1\"").arg(path(QStringLiteral("cat.jpg")))));
}

TEST_F(MainFormViewerTest, ARememberedFileThatIsGoneLeavesTheLogo) {
    auto form =
        start(QStringLiteral("\"CurrentViewFileName\"=\"%1\"\r\n").arg(path(QStringLiteral("gone.jpg"))));
    // Waits for the flag, because no picture will arrive whose size could be polled.
    for (int i = 0; i < 300 && form->state().StartupRestore; ++i) {
        settle(*form);
        QTest::qWait(10);
    }
    EXPECT_FALSE(form->state().StartupRestore);
    EXPECT_EQ(form->sourceBitmap().Width(), 178);
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 100%"));
    EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty());
    // Its drive may just not be there yet: the name is kept for the next start
    // until another picture is shown.
    form->close();
    EXPECT_TRUE(settingsText().contains(
        QStringLiteral("\"CurrentViewFileName\"=\"%1\"").arg(path(QStringLiteral("gone.jpg")))));
    // start() writes fresh settings and builds the new form before the assignment destroys the
    // closed one, so for a while both exist.
    form = start(QStringLiteral("\"CurrentViewFileName\"=\"%1\"\r\n").arg(path(QStringLiteral("gone.jpg"))));
    focus(*form, QStringLiteral("cat.png"));
    form->close();
    EXPECT_TRUE(settingsText().contains(
        QStringLiteral("\"CurrentViewFileName\"=\"%1\"").arg(path(QStringLiteral("cat.png")))));
}

// The list keeps changing while the password dialog's own event loop runs,
// so rows are added and sorted under the restore that asked for it.
TEST_F(MainFormViewerTest, ARememberedPictureInAProtectedFolderShowsAfterThePasswordWhileTheListChanges) {
    // The password file is what makes the folder protected, so it has to be there before the form
    // starts.
    QFile guard(pictures + QStringLiteral("/_info_.tv"));
    ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
    guard.write(FolderPasswordFileBytes(QStringLiteral("secret"), 0x7A3D));
    guard.close();
    constexpr int added = 40;
    prompt->answers = {QStringLiteral("secret")};
    // Begins with a marker, so an empty list later proves two things: the question was asked, and
    // nothing had been decoded by then.
    QStringList decodedBeforeThePassword{QStringLiteral("<not asked>")};
    prompt->whileAsking = [this, &decodedBeforeThePassword] {
        decodedBeforeThePassword = decoded();
        // The names run from 040-new.png down to 001-new.png. Each sorts before the files already
        // there, so every addition shifts the row of cat.jpg while the restore is waiting.
        for (int i = 0; i < added; ++i) {
            QFile f(path(QStringLiteral("%1-new.png").arg(added - i, 3, 10, QLatin1Char('0'))));
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
            // The wait runs the event loop, so the list can take in new rows while the question is
            // still open.
            QTest::qWait(2);
        }
        QTest::qWait(300);
    };
    auto form = start(
        QStringLiteral("\"CurrentViewFileName\"=\"%1\"\r\n").arg(path(QStringLiteral("cat.jpg"))), 4 + added);
    for (int i = 0; i < 300 && form->sourceBitmap().Width() != 300; ++i) {
        settle(*form);
        QTest::qWait(10);
    }
    // One question is enough, however often the list changed while it was open.
    EXPECT_EQ(prompt->asked, 1);
    EXPECT_EQ(decodedBeforeThePassword, QStringList()) << "nothing behind a password is decoded before it";
    EXPECT_EQ(form->sourceBitmap().Width(), 300);
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("cat.jpg")));
    EXPECT_EQ(form->fileList()->selectedPath(), path(QStringLiteral("cat.jpg")));
    EXPECT_FALSE(form->state().StartupRestore);
}

// The folder is read in batches; only the whole folder can say the file is
// not in it.
TEST_F(MainFormViewerTest, ARememberedPictureAmongManyIsFoundOnceTheFolderIsRead) {
    constexpr int many = 3000;
    for (int i = 0; i < many; ++i) {
        // Empty files are enough for the list; the last one alone is overwritten with a real
        // picture below.
        QFile f(path(QStringLiteral("many-%1.png").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Five digits make many-02999.png sort after all the others of its kind.
    const QString last = path(QStringLiteral("many-%1.png").arg(many - 1, 5, 10, QLatin1Char('0')));
    ASSERT_TRUE(Picture(70, 80, qRgb(9, 9, 9)).save(last, "PNG"));
    auto form = start(QStringLiteral("\"CurrentViewFileName\"=\"%1\"\r\n").arg(last), 4 + many);
    for (int i = 0; i < 300 && form->state().StartupRestore; ++i) {
        settle(*form);
        QTest::qWait(10);
    }
    // The flag may drop before the picture has arrived, so the load is waited for once more.
    settle(*form);
    EXPECT_EQ(form->sourceBitmap().Width(), 70);
    EXPECT_EQ(form->fileList()->selectedPath(), last);
    // Decoded while the folder was read, and that decode is the one shown.
    EXPECT_EQ(decoded().count(last), 1);
}

TEST_F(MainFormViewerTest, AProtectedFolderAsksAndARefusalLeavesTheLogo) {
    QFile guard(pictures + QStringLiteral("/_info_.tv"));
    ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
    guard.write(FolderPasswordFileBytes(QStringLiteral("secret"), 0x7A3D));
    guard.close();
    // No answer is scripted yet, so the first question counts as cancelled.
    auto form = start();
    focus(*form, QStringLiteral("cat.png"));
    EXPECT_EQ(prompt->asked, 1);
    EXPECT_EQ(form->sourceBitmap().Width(), 178);
    EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty());
    // With an answer at hand the next focus gets through, so a refusal does not shut the folder
    // for the rest of the session.
    prompt->answers = {QStringLiteral("secret")};
    focus(*form, QStringLiteral("cat.jpg"));
    EXPECT_EQ(form->sourceBitmap().Width(), 300);
}

TEST_F(MainFormViewerTest, ZoomCommandsFollowTheirRulesAndActOnTheLogoToo) {
    auto form = start();
    PictureView* view = form->pictureView();
    // The logo is zoomable.
    form->item(QStringLiteral("TBItem74"))->trigger();
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 115%"));
    form->item(QStringLiteral("TBItem55"))->trigger(); // from 1.16 down by about 0.15
    // Zooming in and out again does not lead back to 100%: the two steps are not exact inverses.
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 99%"));

    focus(*form, QStringLiteral("cat.png"));
    form->menu(QStringLiteral("TBSubmenuItem5"))
        ->findChild<QAction*>(QStringLiteral("ZoomPreset1000"))
        ->trigger();
    EXPECT_FLOAT_EQ(view->scale(), 10.0f);
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 1000%"));
    // Taken from the other zoom menu, yet it changes the picture's scale, while that menu's own
    // caption stays at 100%.
    form->menu(QStringLiteral("TBSubmenuItem11"))
        ->findChild<QAction*>(QStringLiteral("MovieZoomPreset25"))
        ->trigger();
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 25%"));
    EXPECT_EQ(form->item(QStringLiteral("TBSubmenuItem11"))->text(), QStringLiteral("Zoom: 100%"));

    // Fit, then original size: fitting is off for the next pictures too.
    form->item(QStringLiteral("TBItem53"))->trigger();
    EXPECT_TRUE(form->state().AlwaysFitToWindow);
    const float fitted = view->scale();
    // Fitting makes the picture as wide as the control less 30 pixels, so the scale is that width
    // divided by the picture's 1600.
    EXPECT_NEAR(fitted, (view->controlWidth() - 30) / 1600.0, 1e-6);
    focus(*form, QStringLiteral("cat.jpg"));
    // The same rule with cat.jpg's width of 300: fitting carries over and is worked out anew for
    // each picture.
    EXPECT_NEAR(view->scale(), (view->controlWidth() - 30) / 300.0, 1e-6);
    form->item(QStringLiteral("TBItem133"))->trigger();
    EXPECT_FALSE(form->state().AlwaysFitToWindow);
    focus(*form, QStringLiteral("cat.png"));
    // Opens at its original size, so fitting was switched off for good and not just for the
    // picture on show at the time.
    EXPECT_FLOAT_EQ(view->scale(), 1.0f);

    // Keypad plus and minus.
    QTest::keyClick(form.get(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 115%"));
    // With Ctrl the keypad minus fits the picture to the window instead of zooming out, so the
    // flag is on again.
    QTest::keyClick(form.get(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(form->state().AlwaysFitToWindow);
}

TEST_F(MainFormViewerTest, LeftDragPansAndRightDragZoomsWithinItsRange) {
    auto form = start();
    focus(*form, QStringLiteral("cat.png"));
    PictureView* view = form->pictureView();
    QWidget* surface = view->viewport();
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0) << "the picture must be larger than the view";
    const int h = view->horizontalScrollBar()->value(), v = view->verticalScrollBar()->value();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 100));
    // Built by hand to name the left button as held down; a move event itself carries no button of
    // its own.
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 90), surface->mapToGlobal(QPointF(80, 90)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(80, 90));
    // The picture follows the hand: a drag from (100, 100) to (80, 90), 20 left and 10 up, raises
    // the scroll bars by 20 and 10.
    EXPECT_EQ(view->horizontalScrollBar()->value(), h + 20);
    EXPECT_EQ(view->verticalScrollBar()->value(), v + 10);

    auto rightDrag = [&](QPoint from, QPoint to) {
        QTest::mousePress(surface, Qt::RightButton, {}, from);
        QMouseEvent drag(QEvent::MouseMove, QPointF(to), surface->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::RightButton, {});
        QApplication::sendEvent(surface, &drag);
        QTest::mouseRelease(surface, Qt::RightButton, {}, to);
    };
    rightDrag(QPoint(50, 200), QPoint(50, 150)); // up 50: +0.5
    // 100 pixels of drag make a change of 1.0, so 50 upwards take the scale from 1.0 to 1.5.
    EXPECT_FLOAT_EQ(view->scale(), 1.5f);
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 150%"));
    rightDrag(QPoint(50, 100), QPoint(50, 260)); // down 160: would be -0.1, refused
    // The drag is refused as a whole and not cut short at the smallest scale, which would have
    // left a value below 1.5.
    EXPECT_FLOAT_EQ(view->scale(), 1.5f);
}

// The whole decode waits for the test, so the preview of a fitted photo is
// seen before it.
class MainFormPreviewTest : public MainFormViewerTest {
protected:
    // Redirecting pictures after the base has run makes path() and the settings use the new
    // folder, so the base fixture's four files are not listed.
    void SetUp() override {
        MainFormViewerTest::SetUp();
        pictures = dir.filePath(QStringLiteral("photos"));
        QDir().mkpath(pictures);
        // Stripes, so that a shift or a blur would show.
        QImage photo(2400, 1600, QImage::Format_ARGB32);
        // Blocks of 96 by 64 pixels in two alternating colours.
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, (x / 96 + y / 64) % 2 ? qRgb(230, 200, 40) : qRgb(20, 60, 160));
        // Progressive: a single-scan photo this large decodes whole in two
        // bands, sooner than any preview.
        formats::WriteJpegFile(photo, path(QStringLiteral("a.jpg")), 92, true);
        formats::WriteJpegFile(photo.mirrored(true, false), path(QStringLiteral("b.jpg")), 92, true);
    }
    void TearDown() override {
        // Opens the gate even if a test ended before doing so, since a loader left in wait() would
        // never return.
        release();
        MainFormViewerTest::TearDown();
    }

    std::unique_ptr<TMainForm> startFitted() {
        writeSettings(QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n")
                          .arg(dir.path(), pictures));
        MainFormEnvironment env = environment();
        // The future is copied into the loader, so waiting does not touch the fixture. Once the
        // gate is open it stays open and later loads pass straight through.
        env.pictureLoader = [gate = m_gate](const QString& file,
                                            const std::function<void(int, int, const QString&)>& progress) {
            gate.wait();
            return LoadAsTheWindowDoes(file, progress);
        };
        auto form = showBrowsed(env);
        FileListView* list = form->fileList();
        for (int i = 0; i < 200 && list->model()->rowCount(list->rootIndex()) < 2; ++i)
            QTest::qWait(10);
        form->item(QStringLiteral("TBItem72"))->trigger(); // fit to window, kept for the next pictures
        return form;
    }

    // Focuses the photo and waits for its preview; the whole decode is held.
    bool focusUntilPreviewed(TMainForm& form, const QString& name) {
        // Does not use focus(): its settle() would wait for a load that the gate is holding, and
        // would not come back.
        form.fileList()->selectOnly(form.fileList()->indexOfPath(path(name)));
        for (int i = 0; i < 500 && !form.pictureView()->showsPreview(); ++i)
            QTest::qWait(10);
        // False after about 5 seconds without a preview, which lets the caller stop with an
        // assertion.
        return form.pictureView()->showsPreview();
    }

    void release() {
        // A promise can be fulfilled only once and throws the second time; the flag lets both the
        // test and TearDown() call this.
        if (!m_released) {
            m_released = true;
            m_open.set_value();
        }
    }

    std::promise<void> m_open;
    // Taken from m_open, so it must stay declared after it: members are initialised in the order
    // of declaration.
    std::shared_future<void> m_gate = m_open.get_future().share();
    bool m_released = false;
};

TEST_F(MainFormPreviewTest, AFittedPhotoShowsReducedFirstAndTheWholePictureTakesItsPlaceUnchanged) {
    auto form = startFitted();
    PictureView* view = form->pictureView();
    ASSERT_TRUE(focusUntilPreviewed(*form, QStringLiteral("a.jpg")));
    // While the preview shows, bitmap() is still empty, but the picture size is already that of
    // the whole photo.
    EXPECT_TRUE(view->bitmap().isEmpty());
    EXPECT_EQ(view->pictureSize(), QSize(2400, 1600));
    EXPECT_LE(view->scale(), 0.5f);
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "the whole picture is still awaited";
    const QString zoom = zoomCaption(*form);
    // Grabbed before release(), as the whole picture then takes the preview's place.
    const QImage preview = view->viewport()->grab().toImage();
    const float fitted = view->scale();

    release();
    settle(*form);
    EXPECT_FALSE(view->showsPreview());
    EXPECT_EQ(view->bitmap().Width(), 2400);
    // The scale counts against the 2400 by 1600 photo and not against the reduced one, so it does
    // not jump when the pixels are exchanged.
    EXPECT_FLOAT_EQ(view->scale(), fitted);
    EXPECT_EQ(zoomCaption(*form), zoom);
    EXPECT_EQ(caption(*form), QStringLiteral(" Width: 2400  Height: 1600  "));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(view->viewport()->grab().toImage(), preview) << "no visible change when the whole picture comes";
}

TEST_F(MainFormPreviewTest, AZoomWhileThePreviewShowsWaitsForTheWholePicture) {
    auto form = startFitted();
    PictureView* view = form->pictureView();
    ASSERT_TRUE(focusUntilPreviewed(*form, QStringLiteral("b.jpg")));
    const float fitted = view->scale();
    form->item(QStringLiteral("TBItem74"))->trigger(); // zoom in: waits
    form->item(QStringLiteral("TBItem71"))->trigger(); // 100 %: the latest choice
    // Neither command may touch the scale yet, since enlarging the reduced pixels would look
    // blurred.
    EXPECT_FLOAT_EQ(view->scale(), fitted) << "never a blurry 100 %";
    EXPECT_TRUE(view->showsPreview());
    release();
    settle(*form);
    EXPECT_FALSE(view->showsPreview());
    // Exactly 1.0 shows that the second command replaced the waiting zoom in and was not added to
    // it.
    EXPECT_FLOAT_EQ(view->scale(), 1.0f);
    EXPECT_EQ(zoomCaption(*form), QStringLiteral("Zoom: 100%"));
    EXPECT_FALSE(form->state().AlwaysFitToWindow);
}

// A JPEG whose Exif says the camera was turned: stored 240 x 160, shown 160 x 240.
void WriteTurnedJpeg(const QString& path) {
    QImage stored = Picture(240, 160, qRgb(250, 0, 0));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            stored.setPixel(x, y, qRgb(0, 0, 250)); // top-left quadrant, to show the turn
    const QString plain = path + QStringLiteral(".plain");
    formats::WriteJpegFile(stored, plain, 90, false);
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray jpeg = in.readAll();
    // Removed once it is read, so that the folder holds just the finished picture.
    in.remove();
    // "Exif\0\0", a little-endian TIFF block, IFD0 with the orientation alone: 6, turned right.
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0", 8) + QByteArray("\x01\0", 2) +
                            QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12) + QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes and is stored high byte first. The payload
    // is 6 + 26 = 32 bytes, so the length is 34, written as 0 and 34.
    const int length = int(payload.size()) + 2;
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The first two bytes are the start marker and must stay in front; the Exif segment goes
    // between them and the rest.
    out.write(jpeg.left(2) + QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + payload +
              jpeg.mid(2));
}

// What the user sees of the picture on show.
struct OnShow {
    QImage pixels;
    QString caption, description, zoom, notes, title;
    float scale = 0;
    bool meterShown = false;
    // Compares all members, so a new one is covered without further code, but onShow() has to fill
    // it as well.
    bool operator==(const OnShow&) const = default;
};

// Checks that a neighbour decoded ahead looks just like a fresh load, that a changed file is read
// again, and that media files are left out.
class MainFormPrefetchTest : public MainFormViewerTest {
protected:
    void SetUp() override {
        MainFormViewerTest::SetUp();
        pictures = dir.filePath(QStringLiteral("photos"));
        QDir().mkpath(pictures);
        // The three pictures differ in size, so the caption tells which one is on show.
        formats::WriteJpegFile(Picture(320, 200, qRgb(0, 160, 0)), path(QStringLiteral("a.jpg")), 90, false);
        WriteTurnedJpeg(path(QStringLiteral("b.jpg")));
        // The middle picture gets a note, so the comparison of fresh and prefetched covers the
        // memo too.
        WriteNotesFile(NotesFilePath(path(QStringLiteral("b.jpg"))), QStringLiteral("Taken on the pier"));
        formats::WriteJpegFile(Picture(100, 100, qRgb(0, 0, 160)), path(QStringLiteral("c.jpg")), 90, false);
    }

    // Fills OnShow by position, so the order here must match the order of its members.
    OnShow onShow(TMainForm& form) {
        return {form.pictureView()->bitmap().image(),
                caption(form),
                form.pictureView()->accessibleDescription(),
                zoomCaption(form),
                memo(form)->toPlainText(),
                form.windowTitle(),
                form.pictureView()->scale(),
                form.control(QStringLiteral("Meter"))->isVisible()};
    }

    // The next-file command, as Page Down gives it.
    void next(TMainForm& form) {
        form.item(QStringLiteral("TBItem38"))->trigger();
        settle(form);
    }
};

TEST_F(MainFormPrefetchTest, ANeighbourDecodedAheadShowsAsAFreshLoadWouldWithoutDecodingAgain) {
    auto form = start({}, 3);
    PictureLoadQueue* loads = form->pictureLoads();
    // Fresh: nothing is kept or decoded ahead.
    loads->setMemoryCap(0);
    focus(*form, QStringLiteral("a.jpg"));
    next(*form);
    const OnShow fresh = onShow(*form);
    // Stored as 240 by 160; the turn from the Exif data makes it 160 by 240.
    EXPECT_EQ(fresh.pixels.size(), QSize(160, 240));
    EXPECT_EQ(fresh.caption, QStringLiteral(" Width: 160  Height: 240  "));
    EXPECT_EQ(fresh.notes, QStringLiteral("Taken on the pier"));
    // The blue quadrant was top-left as stored; turned right it is top-right.
    EXPECT_GT(qBlue(fresh.pixels.pixel(150, 10)), 200);
    // After the turn, blue covers x from 80 to 159 and y from 0 to 119, so (150, 10) lies inside
    // and (10, 10) outside. Thresholds are used because JPEG does not keep colours exactly.
    EXPECT_LT(qBlue(fresh.pixels.pixel(10, 10)), 60);

    // With room in the cache again, focusing a.jpg also decodes b.jpg ahead, and focus() returns
    // after that is done.
    loads->setMemoryCap(PictureCache::DefaultCapBytes);
    focus(*form, QStringLiteral("a.jpg"));
    const QString b = path(QStringLiteral("b.jpg"));
    EXPECT_TRUE(loads->holds(b));
    // Spoiled with its size and time kept: decoding it again would fail.
    const QDateTime modified = QFileInfo(b).lastModified();
    // ReadWrite does not truncate, so the bytes are overwritten in place and the size stays the
    // same.
    QFile spoiled(b);
    ASSERT_TRUE(spoiled.open(QIODevice::ReadWrite));
    spoiled.write(QByteArray(int(spoiled.size()), 'x'));
    ASSERT_TRUE(spoiled.flush()); // before the time is set back
    ASSERT_TRUE(spoiled.setFileTime(modified, QFileDevice::FileModificationTime));
    spoiled.close();
    next(*form);
    const OnShow prefetched = onShow(*form);
    // The file on disk can no longer be decoded, so an equal result must come from the pixels kept
    // in memory.
    EXPECT_EQ(prefetched, fresh);
    // Checked once more by itself, so a failure tells whether the pixels differ or one of the
    // other members.
    EXPECT_EQ(prefetched.pixels, fresh.pixels);
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("b.jpg")));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(MainFormPrefetchTest, ANeighbourChangedSinceItWasDecodedAheadShowsAsItIsNow) {
    auto form = start({}, 3);
    focus(*form, QStringLiteral("a.jpg"));
    const QString b = path(QStringLiteral("b.jpg"));
    ASSERT_TRUE(form->pictureLoads()->holds(b));
    const QDateTime before = QFileInfo(b).lastModified();
    formats::WriteJpegFile(Picture(90, 70, qRgb(250, 250, 0)), b, 90, false);
    QFile touched(b);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Moved 5 seconds ahead, because a quick rewrite could leave the same time on a file system
    // with coarse time stamps.
    ASSERT_TRUE(touched.setFileTime(before.addSecs(5), QFileDevice::FileModificationTime));
    touched.close();
    next(*form);
    EXPECT_EQ(form->state().CurrentViewFileName, b);
    // 90 by 70 is the new picture; the outdated one in the cache would have read 160 by 240.
    EXPECT_EQ(caption(*form), QStringLiteral(" Width: 90  Height: 70  "));
    EXPECT_EQ(form->sourceBitmap().Width(), 90);
}

TEST_F(MainFormPrefetchTest, MoviesAndSoundsBesideAPictureAreNeverDecodedAhead) {
    for (const char* name : {"b.mp4", "b.mp3"}) {
        QFile media(path(QString::fromLatin1(name)));
        ASSERT_TRUE(media.open(QIODevice::WriteOnly));
        media.write("not decoded ahead");
    }
    // The setting puts the two media files into the list, which makes 3 + 2 = 5 rows.
    auto form = start(QStringLiteral("\"ShowMovieFiles\"=dword:00000001\r\n"), 5);
    PictureLoadQueue* loads = form->pictureLoads();
    QSignalSpy prefetched(loads, &PictureLoadQueue::prefetched);
    // The list reads a.jpg, b.jpg, b.mp3, b.mp4, c.jpg.
    focus(*form, QStringLiteral("b.mp3"));
    EXPECT_EQ(form->state().CurrentViewFileName, path(QStringLiteral("b.mp3")));
    // Its neighbours are a.jpg and b.mp3, and those of c.jpg below are reduced to b.mp4, so each
    // media file is once next to a shown picture.
    focus(*form, QStringLiteral("b.jpg"));
    focus(*form, QStringLiteral("c.jpg"));
    QStringList decodedAhead;
    for (const QList<QVariant>& kept : prefetched)
        decodedAhead.append(QFileInfo(kept[0].toString()).fileName());
    // b.jpg does not appear although it is next to b.mp3, so nothing was decoded ahead while the
    // sound file was focused.
    EXPECT_EQ(decodedAhead, QStringList{QStringLiteral("a.jpg")}); // b.jpg's neighbour above
    for (const char* name : {"b.mp4", "b.mp3"})
        EXPECT_FALSE(loads->holds(path(QString::fromLatin1(name)))) << name;
}

} // namespace
} // namespace vistrel::testing
