// Files dragged onto the folder tree and the file list, and the two views'
// context menus.
#include "browser/core/drop_rules.h"
#include "browser/core/folder_tree_model.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "main_form_fixture.h"
#include "scripted_prompts.h"
#include "viewer/core/picture_load_queue.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>

namespace vistrel::testing {
namespace {

// What a drag of files does to a view, as the window system would deliver it.
struct DragResult {
    bool accepted = false;
    // Stays IgnoreAction when the view refuses: drag() copies the action only from an accepted
    // event, since an unaccepted one can still carry a proposed action.
    Qt::DropAction action = Qt::IgnoreAction;
};

// Builds the payload of a file drag, one local file URL for each path. The caller owns the
// returned object; drag() keeps it in a unique_ptr because the drag events hold no more than a
// pointer to it.
QMimeData* FilesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

class MainFormDropsTest : public MainFormTest {
protected:
    // The order matters: the files, the environment variable and the settings must be in place
    // before the window is made, and the folders must be loaded before a test asks for a row or a
    // node.
    void SetUp() override {
        MainFormTest::SetUp();
        home = dir.filePath(QStringLiteral("home"));
        pictures = home + QStringLiteral("/pictures");
        other = home + QStringLiteral("/other");
        // mkpath makes the missing parents too, so this call also creates the pictures folder that
        // the images are saved to.
        QDir().mkpath(pictures + QStringLiteral("/sub"));
        QDir().mkpath(other);
        for (const char* name : {"a.png", "b.png"}) {
            QImage image(8, 8, QImage::Format_ARGB32);
            image.fill(Qt::gray);
            ASSERT_TRUE(image.save(pictures + QLatin1Char('/') + QString::fromLatin1(name)));
        }
        // Only b.png gets a note, so a test can see whether a note follows its picture, while
        // a.png shows the case without one.
        Write(pictures + QStringLiteral("/b.nfo"), "note of b\r\n");
        // The trash lives under XDG_DATA_HOME, so deleted files land in data/Trash of the test's
        // own directory and not in the user's trash. The old value is kept for TearDown.
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        writeSettings(
            QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n").arg(home, pictures));
        MainFormEnvironment env = environment();
        // The window and the fixture share this object, so a test can script answers after the
        // window is up and read back what was asked.
        env.fileCommandPrompts = prompts;
        form = showBrowsed(env);
        // The folder is read in the background; until it is loaded, looking up a picture's row may
        // give an invalid index.
        waitUntil([this] { return form->fileList()->listModel()->isFolderLoaded(); });
        // Expanding starts the loading of the sub-folders, which ends later. The wait covers other
        // and sub, because the tests use both as drop targets.
        tree()->expandAll();
        waitUntil(
            [this] { return node(other).isValid() && node(pictures + QStringLiteral("/sub")).isValid(); });
    }
    // The window goes first, while the environment it ran in and the directory it shows are still
    // there.
    void TearDown() override {
        form.reset();
        qputenv("XDG_DATA_HOME", oldDataHome);
        MainFormTest::TearDown();
    }

    // Polls a condition while the event loop runs, at most 500 times 10 ms, so about five seconds.
    // Running out of time is no failure here, so the caller has to check the outcome itself. The
    // condition is evaluated repeatedly and should change nothing.
    template <typename Done> void waitUntil(Done done) {
        for (int i = 0; i < 500 && !done(); ++i)
            QTest::qWait(10);
        // When the condition holds at once the loop never waits, so this gives queued events a
        // turn in that case too.
        QCoreApplication::processEvents();
    }

    FolderTreeView* tree() const { return form->folderTree(); }
    FileListView* list() const { return form->fileList(); }
    QModelIndex node(const QString& path) const { return tree()->treeModel()->indexOfPath(path); }
    // The panel at index 2 names the effect during a drag over the tree and shows the selected
    // folder's path again after a drop.
    QString panel3() const { return form->statusPanel(2)->text(); }

    // Puts the focus on a picture and returns once the window has it in view. The ASSERT lines
    // leave this helper only, not the calling test, which goes on after a failure.
    void show(const QString& name) {
        const QModelIndex row = list()->indexOfPath(pictures + QLatin1Char('/') + name);
        ASSERT_TRUE(row.isValid());
        // A row that has the focus already is not loaded again.
        list()->setCurrentIndex(QModelIndex());
        list()->selectOnly(row);
        // The list waits a moment before it loads what gets the focus.
        waitUntil([this] {
            // An idle queue proves nothing by itself, because the load may not have been queued
            // yet. So each round empties the queue and then looks at the state.
            form->pictureLoads()->waitUntilIdle();
            return !form->state().CurrentViewFileName.isEmpty();
        });
        // Turns a wait that ran out of time into a failure, since waitUntil does not report one.
        ASSERT_FALSE(form->state().CurrentViewFileName.isEmpty());
    }

    // Enters the view, moves to the point and, when asked, drops there.
    DragResult drag(QAbstractItemView* view, QPoint at, const QStringList& files,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool drop = false) {
        // Declared before the events so that it outlives them; they point to this data without
        // owning it.
        std::unique_ptr<QMimeData> data(FilesData(files));
        // The source allows all three actions, so the action in the result is the view's choice
        // from the keys and the files, not a limit set by the drag.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        // Item views receive drag events on their viewport, and the enter comes before the move as
        // in a real drag. sendEvent delivers at once, so the answer can be read from the event
        // right after the call.
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(view->viewport(), &move);
        // Without a drop this is the result, and the drag is still going on for the view: the
        // caller has to send leave() to end it.
        DragResult result{move.isAccepted(), move.isAccepted() ? move.dropAction() : Qt::IgnoreAction};
        if (drop) {
            // Sent even when the move was refused, which a window system would not do. This way
            // the tests see that the view turns down the drop by itself.
            QDropEvent dropped(at, offered, data.get(), Qt::LeftButton, modifiers);
            QApplication::sendEvent(view->viewport(), &dropped);
            // The drop's own answer replaces that of the move.
            result = {dropped.isAccepted(), dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction};
            // The work is queued behind the drop.
            QCoreApplication::processEvents();
            // A second pass reaches events that were queued while the first one ran. Tests that
            // look at the files afterwards still use waitUntil for the result.
            QCoreApplication::processEvents();
        }
        return result;
    }

    // Gives the middle of a folder's row in viewport coordinates. A failed lookup is reported with
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    QPoint on(const QString& folder) {
        const QModelIndex index = node(folder);
        EXPECT_TRUE(index.isValid()) << folder.toStdString();
        // Scrolling comes before measuring: the row's rectangle depends on the scroll position,
        // and a row out of sight would give a point outside the viewport.
        tree()->scrollTo(index);
        return tree()->visualRect(index).center();
    }

    // A point 5 pixels above the lower edge: in a viewport 300 high it is (10, 295). It is empty
    // only while the rows end above it, which holds for the few files used here.
    QPoint emptySpaceOfList() const { return QPoint(10, list()->viewport()->height() - 5); }

    // Ends a drag that was not dropped. Without it the view would stay in its drag state for the
    // next step.
    void leave(QAbstractItemView* view) {
        QDragLeaveEvent left;
        QApplication::sendEvent(view->viewport(), &left);
    }

    // A new fixture object is made for each test, so questions, reports and scripted answers do
    // not carry over.
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    std::unique_ptr<TMainForm> form;
    QString home, pictures, other;
    QByteArray oldDataHome;
};

// Runs through the key combinations with a source on the same and on another file system. With no
// key the file system decides, move within one and copy across two; a key overrides that, so Shift
// moves even across.
TEST_F(MainFormDropsTest, DraggingOverTheTreeNamesTheEffectOfTheKeysAndClearsThePicture) {
    // Another file system is what /dev/shm is here; without one, the copy
    // across is not shown.
    const bool shmIsOther = QFileInfo(QStringLiteral("/dev/shm")).isWritable() &&
                            QStorageInfo(QStringLiteral("/dev/shm")) != QStorageInfo(pictures);
    // The X's are replaced by a unique name and the folder is removed at the end. If it cannot be
    // made, isValid() is false and the cases across file systems are skipped.
    QTemporaryDir foreign(QStringLiteral("/dev/shm/vistrel-drop-XXXXXX"));
    const QString a = pictures + QStringLiteral("/a.png");
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool fromOtherFileSystem;
        const char* text;
        Qt::DropAction action;
    } cases[] = {
        {Qt::NoModifier, false, "move", Qt::MoveAction},
        {Qt::ControlModifier, false, "copy", Qt::CopyAction},
        {Qt::ShiftModifier, false, "move", Qt::MoveAction},
        {Qt::ControlModifier | Qt::ShiftModifier, false, "link", Qt::LinkAction},
        {Qt::NoModifier, true, "copy", Qt::CopyAction},
        {Qt::ShiftModifier, true, "move", Qt::MoveAction},
    };
    for (const Case& c : cases) {
        if (c.fromOtherFileSystem && (!shmIsOther || !foreign.isValid()))
            continue;
        QString source = a;
        if (c.fromOtherFileSystem) {
            source = foreign.filePath(QStringLiteral("x.png"));
            // The content does not matter, as this test never drops; the source just has to exist
            // on the other file system.
            Write(source, "x");
        }
        // The picture is loaded anew in each round, because the drag of the round before cleared
        // it. Otherwise the check for an empty view would pass without the drag doing anything.
        show(QStringLiteral("a.png"));
        const DragResult result = drag(tree(), on(other), {source}, c.modifiers);
        EXPECT_TRUE(result.accepted) << c.text;
        EXPECT_EQ(result.action, c.action) << c.text;
        EXPECT_EQ(panel3(), QString::fromLatin1(c.text));
        EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty()) << c.text;
        EXPECT_TRUE(form->state().TreeDragActive);
        // While a drag is over the tree its model does not follow the disk; the flag and the
        // watching change together, here and after leave().
        EXPECT_FALSE(tree()->treeModel()->isWatching());
        // Leaving the tree lets it follow the disk again.
        leave(tree());
        EXPECT_FALSE(form->state().TreeDragActive);
        EXPECT_TRUE(tree()->treeModel()->isWatching());
    }
    // Nothing happened to the files on the way.
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QDir(other).isEmpty());
}

// Here the drag begins in the tree itself, so the test sends plain mouse events instead of drag
// events. The same two states as in a drag from outside are checked: the active flag and the
// watching of the disk.
TEST_F(MainFormDropsTest, ADragAttemptInTheTreeHoldsItsDiskChangesUntilTheButtonIsReleased) {
    QWidget* viewport = tree()->viewport();
    const QPoint from = on(other);
    // The two button arguments differ as Qt has it: the first is the button that caused the event,
    // none for a move, and the second holds the buttons down afterwards. A release therefore
    // passes the left button first and none as held.
    auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(form->state().TreeDragActive); // not far enough for a drag
    // 40 pixels is well past Qt's usual start distance of 10, while the single pixel before was
    // short of it.
    send(QEvent::MouseMove, from + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(form->state().TreeDragActive);
    EXPECT_FALSE(tree()->treeModel()->isWatching());
    send(QEvent::MouseButtonRelease, from + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(form->state().TreeDragActive);
    EXPECT_TRUE(tree()->treeModel()->isWatching());
}

// Each of the three pairs is tried with no key and with Ctrl, six combinations, because a copy
// onto such a target is refused just like a move.
TEST_F(MainFormDropsTest, AFolderOntoItselfOrItsSubFolderAndAFileOntoItsOwnFolderAreRefused) {
    struct Case {
        QString source;
        QString target;
    } cases[] = {
        {pictures, pictures + QStringLiteral("/sub")},
        {pictures, pictures},
        {pictures + QStringLiteral("/a.png"), pictures},
    };
    for (const Case& c : cases) {
        for (Qt::KeyboardModifiers keys :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            // The first drag stops before the drop, since "none" can be read only while it is over
            // the tree. The second one runs to the drop, which also ends the drag state.
            EXPECT_FALSE(drag(tree(), on(c.target), {c.source}, keys).accepted);
            EXPECT_EQ(panel3(), QStringLiteral("none"));
            const DragResult result = drag(tree(), on(c.target), {c.source}, keys, true);
            EXPECT_FALSE(result.accepted) << c.source.toStdString() << " onto " << c.target.toStdString();
            // The tree follows the disk again, and the status bar its folder.
            EXPECT_FALSE(form->state().TreeDragActive);
            EXPECT_EQ(panel3(), tree()->selectedPath());
        }
    }
    EXPECT_TRUE(QFileInfo(pictures + QStringLiteral("/sub")).isDir());
    EXPECT_TRUE(QDir(pictures + QStringLiteral("/sub")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(pictures + QStringLiteral("/a.png")));
    // A refusal is silent: it shows in the status bar during the drag and opens no message.
    EXPECT_TRUE(prompts->reports.isEmpty()) << prompts->reports.join(QLatin1Char('\n')).toStdString();
}

// The drops build on each other. b.png is copied first and so remains as the source for the link
// and the clash, while a.png is used up by the move.
TEST_F(MainFormDropsTest, ADropOnTheTreeMovesCopiesOrLinksWithTheNotes) {
    const QString a = pictures + QStringLiteral("/a.png");
    const QString b = pictures + QStringLiteral("/b.png");
    // Ctrl copies: the picture and its note, the sources stay.
    DragResult result = drag(tree(), on(other), {b}, Qt::ControlModifier, true);
    EXPECT_TRUE(result.accepted);
    // The copying goes on after the drop event has returned, so the files are looked at only once
    // the note has arrived.
    waitUntil([&] { return QFileInfo::exists(other + QStringLiteral("/b.nfo")); });
    EXPECT_EQ(form->windowTitle(), QStringLiteral("dropped"));
    EXPECT_FALSE(form->state().TreeDragActive);
    EXPECT_TRUE(tree()->treeModel()->isWatching());
    EXPECT_EQ(Read(other + QStringLiteral("/b.png")), Read(b));
    EXPECT_EQ(Read(other + QStringLiteral("/b.nfo")), QByteArray("note of b\r\n"));
    EXPECT_TRUE(QFileInfo::exists(pictures + QStringLiteral("/b.nfo")));

    // No key, one file system: a move.
    result = drag(tree(), on(other), {a}, Qt::NoModifier, true);
    EXPECT_EQ(result.action, Qt::MoveAction);
    // Waits for the source to vanish, because a file in the target folder alone would not tell a
    // move from a copy.
    waitUntil([&] { return !QFileInfo::exists(a); });
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/a.png")));

    // Ctrl+Shift: a link to the source.
    const QString sub = pictures + QStringLiteral("/sub");
    // The target is sub and not other, where the first drop already left a b.png and the link
    // would meet a name clash.
    result = drag(tree(), on(sub), {b}, Qt::ControlModifier | Qt::ShiftModifier, true);
    EXPECT_EQ(result.action, Qt::LinkAction);
    waitUntil([&] { return QFileInfo(sub + QStringLiteral("/b.png")).isSymLink(); });
    EXPECT_EQ(QFileInfo(sub + QStringLiteral("/b.png")).symLinkTarget(), b);

    // A name that is there already is asked about; Skip keeps the old file.
    Write(other + QStringLiteral("/b.png"), "older");
    // The first drop left both b.png and b.nfo in other, so there is an answer ready for a clash
    // on either of them.
    prompts->clashAnswers = {ClashAnswer::Skip, ClashAnswer::Skip};
    drag(tree(), on(other), {b}, Qt::ControlModifier, true);
    waitUntil([&] { return !prompts->clashes.isEmpty(); });
    // value(0) gives an empty string when nothing was asked, so a wait that ran out fails this
    // check instead of reading past the end.
    EXPECT_EQ(prompts->clashes.value(0), other + QStringLiteral("/b.png"));
    EXPECT_EQ(Read(other + QStringLiteral("/b.png")), QByteArray("older"));
}

// The same file is dropped twice, on a row and below the rows, so only the place differs. Ctrl
// makes it a copy, which keeps the source for the second try.
TEST_F(MainFormDropsTest, TheListTakesFilesOnlyOnItsEmptySpace) {
    const QString outside = home + QStringLiteral("/c.png");
    // It lies in home, outside the listed folder, so a copy into pictures is real work and not a
    // drop onto its own folder.
    Write(outside, "c");
    const QModelIndex firstRow = list()->firstRow();
    ASSERT_TRUE(firstRow.isValid());
    show(QStringLiteral("a.png"));
    // Onto a file: refused, and the picture stays.
    DragResult result =
        drag(list(), list()->visualRect(firstRow).center(), {outside}, Qt::ControlModifier, true);
    EXPECT_FALSE(result.accepted);
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/c.png")));
    // Onto empty space: into the listed folder, the picture cleared.
    ASSERT_FALSE(list()->indexAt(emptySpaceOfList()).isValid());
    result = drag(list(), emptySpaceOfList(), {outside}, Qt::ControlModifier, true);
    EXPECT_TRUE(result.accepted);
    EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty());
    waitUntil([&] { return QFileInfo::exists(pictures + QStringLiteral("/c.png")); });
    EXPECT_EQ(Read(pictures + QStringLiteral("/c.png")), QByteArray("c"));
    EXPECT_TRUE(QFileInfo::exists(outside));
    // The list's own files onto its own folder: nothing to do.
    result = drag(list(), emptySpaceOfList(), {pictures + QStringLiteral("/a.png")}, Qt::NoModifier, true);
    // a.png already lies in pictures, so the view refuses even on empty space.
    EXPECT_FALSE(result.accepted);
}

// b.png is selected before a.png, yet the paths must come out as a, b: the order follows the rows,
// not the clicks.
TEST_F(MainFormDropsTest, DraggingFromTheListOffersTheFilesAddresses) {
    list()->selectionModel()->clearSelection();
    for (const char* name : {"b.png", "a.png"})
        list()->selectionModel()->select(
            list()->indexOfPath(pictures + QLatin1Char('/') + QLatin1String(name)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The selected files in the list's order, as addresses other programs read.
    const QStringList paths = list()->selectedPaths();
    EXPECT_EQ(paths, QStringList({pictures + QStringLiteral("/a.png"), pictures + QStringLiteral("/b.png")}));
    std::unique_ptr<QMimeData> data(FilesMimeData(paths));
    // Reading the text/uri-list back must give the same paths, which shows that they survive the
    // encoding as URLs.
    EXPECT_EQ(LocalPathsOfUriList(data->data(QStringLiteral("text/uri-list"))), paths);
    // The model behind the list never takes a drop itself.
    EXPECT_FALSE(list()->model()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, list()->rootIndex()));
}

// Shared between PickFromContextMenu and the timers it starts: item goes in, the menu's name and
// its enabled items come out. It is held by shared_ptr because a timer may fire after the function
// has returned.
struct MenuPick {
    QString item;
    QString shownMenu;
    QStringList enabledItems;
    // Set when the call is finished, so a timer left over from it does not act on a menu opened
    // later.
    bool over = false;
};

// Picks the item from the context menu once it is up (its exec() runs its
// own loop), or closes the menu when the item is not there or disabled.
void PickOnceShown(std::shared_ptr<MenuPick> pick, int turnsLeft) {
    // A timer of 0 ms fires in the next turn of whichever event loop is running. While the menu is
    // up that is the menu's own loop, so this code can work on it although the caller is still
    // blocked.
    QTimer::singleShot(0, [pick, turnsLeft] {
        if (pick->over)
            return;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No menu yet: try again in the next turn. turnsLeft bounds the tries, so the chain ends
        // even if no menu ever appears.
        if (!menu) {
            if (turnsLeft > 0)
                PickOnceShown(pick, turnsLeft - 1);
            return;
        }
        pick->shownMenu = menu->objectName();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isEnabled() && !a->isSeparator())
                pick->enabledItems << a->objectName();
            // An empty item never matches. Callers pass one to open the menu, read which items are
            // enabled and let it close again.
            if (!pick->item.isEmpty() && a->objectName() == pick->item && a->isEnabled())
                chosen = a;
        }
        // The menu has to be closed here, or its loop would go on and the caller's sendEvent would
        // not return.
        if (!chosen) {
            menu->close();
            return;
        }
        // Activating the item and pressing Return goes through the menu's own key handling, so it
        // closes with that item chosen as it would for a user.
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

// Runs the view's context menu at a point and picks the item of that name;
// returns the menu shown (empty for none).
QString PickFromContextMenu(QAbstractItemView* view, QPoint at, const QString& item,
                            QStringList* enabledItems = nullptr) {
    auto pick = std::make_shared<MenuPick>();
    pick->item = item;
    // Has to be started before the event is sent, because sendEvent returns only after a shown
    // menu has closed.
    PickOnceShown(pick, 1000);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    // Lets work run that the chosen command has queued, before the caller looks at its effects.
    QCoreApplication::processEvents();
    pick->over = true;
    // The list is replaced, not added to, so a test can use the same variable for several menus.
    if (enabledItems)
        *enabledItems = pick->enabledItems;
    return pick->shownMenu;
}

TEST_F(MainFormDropsTest, TheListsMenuDeletesThroughTheWindowAndCopiesPaths) {
    show(QStringLiteral("b.png"));
    const QPoint at = list()->visualRect(list()->indexOfPath(pictures + QStringLiteral("/b.png"))).center();
    QStringList enabled;
    EXPECT_EQ(PickFromContextMenu(list(), at, QStringLiteral("fvetMenuCopyPath"), &enabled),
              QStringLiteral("fvetContextMenu"));
    EXPECT_EQ(QApplication::clipboard()->text(), pictures + QStringLiteral("/b.png"));
    for (const char* name : {"fvetMenuOpen", "fvetMenuOpenFolder", "fvetMenuCut", "fvetMenuCopy",
                             "fvetMenuRename", "fvetMenuDelete", "fvetMenuCopyPath", "fvetMenuProperties"})
        EXPECT_TRUE(enabled.contains(QString::fromLatin1(name))) << name;

    // No answer is scripted, so the test relies on the question being accepted by default; the
    // files are expected to be gone right after the pick.
    PickFromContextMenu(list(), at, QStringLiteral("fvetMenuDelete"));
    EXPECT_EQ(prompts->questions.value(0), QStringLiteral("Move the 1 selected item(s) to the trash?"));
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/b.png")));
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/b.nfo")));
    // Trash/files under the data folder is where the desktop trash keeps the contents, here below
    // the XDG_DATA_HOME set in SetUp.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/Trash/files/b.png"))));
    EXPECT_EQ(prompts->questions.size(), 1); // asked once: no second deletion
}

// Goes from the list's menu to the tree's menu over the clipboard, so it checks both ends: what
// Cut offers and what Paste makes of it.
TEST_F(MainFormDropsTest, CutAndPasteMovesAPictureWithItsNote) {
    list()->selectOnly(list()->indexOfPath(pictures + QStringLiteral("/b.png")));
    const QPoint at = list()->visualRect(list()->indexOfPath(pictures + QStringLiteral("/b.png"))).center();
    PickFromContextMenu(list(), at, QStringLiteral("fvetMenuCut"));
    const QMimeData* offered = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(offered);
    // This clipboard format begins with a line for the operation, followed by the addresses. It is
    // what tells a cut from a copy.
    EXPECT_TRUE(offered->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("cut\n"));

    EXPECT_EQ(PickFromContextMenu(tree(), on(other), QStringLiteral("vetMenuPaste")),
              QStringLiteral("vetContextMenu"));
    waitUntil([&] { return QFileInfo::exists(other + QStringLiteral("/b.nfo")); });
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/b.png")));
    EXPECT_EQ(Read(other + QStringLiteral("/b.nfo")), QByteArray("note of b\r\n"));
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/b.png")));
    EXPECT_FALSE(QFileInfo::exists(pictures + QStringLiteral("/b.nfo")));

    // A folder cannot be pasted into its own sub-folder.
    PickFromContextMenu(tree(), on(pictures), QStringLiteral("vetMenuCut"));
    QStringList enabled;
    PickFromContextMenu(tree(), on(pictures + QStringLiteral("/sub")), QString(), &enabled);
    EXPECT_FALSE(enabled.contains(QStringLiteral("vetMenuPaste")));
    // Shows that the menu did open: without this, an empty list would also satisfy the check that
    // Paste is missing.
    EXPECT_TRUE(enabled.contains(QStringLiteral("vetMenuCopyPath")));
    // The same clipboard pasted elsewhere is allowed, so it is the target folder that disables
    // Paste, not the content.
    PickFromContextMenu(tree(), on(other), QString(), &enabled);
    EXPECT_TRUE(enabled.contains(QStringLiteral("vetMenuPaste")));
}

TEST_F(MainFormDropsTest, TheTreesMenuRenamesAfterClearingThePictureAndHidesDuringADrag) {
    show(QStringLiteral("a.png"));
    const QString sub = pictures + QStringLiteral("/sub");
    PickFromContextMenu(tree(), on(sub), QStringLiteral("vetMenuRename"));
    EXPECT_TRUE(form->state().CurrentViewFileName.isEmpty());
    EXPECT_TRUE(tree()->isEditingName());
    EXPECT_EQ(tree()->currentIndex(), node(sub));
    // Item views create their editors as children of the viewport, so the name field is found
    // there.
    auto* editor = tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // Escape gives up the edit, so sub keeps its name for the steps below.
    QTest::keyClick(editor, Qt::Key_Escape);

    PickFromContextMenu(tree(), on(sub), QStringLiteral("vetMenuProperties"));
    // The dialog can be looked up here because the menu call has already returned: it stays open
    // without blocking.
    auto* properties = form->findChild<QDialog*>(QStringLiteral("PropertiesDialog"));
    ASSERT_TRUE(properties);
    auto* type = properties->findChild<QLabel*>(QStringLiteral("propertyType"));
    ASSERT_TRUE(type);
    EXPECT_EQ(type->text(), QStringLiteral("Folder"));
    properties->close();

    // A drag over the tree: no menu until it ends.
    drag(tree(), on(other), {pictures + QStringLiteral("/a.png")});
    ASSERT_TRUE(form->state().TreeDragActive);
    // With no menu the event returns at once and the pick reports an empty name; its waiting
    // timers then stop by the over flag.
    EXPECT_EQ(PickFromContextMenu(tree(), on(sub), QStringLiteral("vetMenuCopyPath")), QString());
    leave(tree());
    EXPECT_EQ(PickFromContextMenu(tree(), on(sub), QStringLiteral("vetMenuCopyPath")),
              QStringLiteral("vetContextMenu"));
    EXPECT_EQ(QApplication::clipboard()->text(), sub);
}

} // namespace
} // namespace vistrel::testing
