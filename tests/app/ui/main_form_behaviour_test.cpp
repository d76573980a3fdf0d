// The main window's lifecycle and toggles as a user drives them.
#include "main_form_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

namespace vistrel::testing {
namespace {

// Triggers the item's action directly, with no open menu and no pointer position. QAction ignores
// trigger() while it is disabled, and flips the mark of a checkable action before its handlers
// run, so one call is one toggle.
void click(TMainForm& form, const char* item) {
    form.item(QString::fromLatin1(item))->trigger();
}

// The steps depend on the state makeForm() starts with: TBItem10, TBItem7 and TBItem9 are on and
// the notes are off. The first click on each therefore hides a panel, except for the notes, where
// it shows one.
TEST_F(MainFormTest, PanelTogglesShowAndHideTheirPanelsFromMenuAndToolbar) {
    auto form = makeForm();
    form->show();
    // A child's isVisible() is true only while its window is shown too, so without this wait the
    // visibility checks below would say nothing about the toggles.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* folders = form->control(QStringLiteral("PanelFolders"));
    QWidget* splitter1 = form->control(QStringLiteral("Splitter1"));

    click(*form, "TBItem10");
    EXPECT_FALSE(form->item(QStringLiteral("TBItem10"))->isChecked());
    EXPECT_FALSE(folders->isVisible());
    EXPECT_FALSE(splitter1->isVisible());
    // The toolbar button runs the same command and has no mark of its own.
    QTest::mouseClick(form->findChild<QToolButton*>(QStringLiteral("TBItem68Button")), Qt::LeftButton);
    EXPECT_TRUE(form->item(QStringLiteral("TBItem10"))->isChecked());
    EXPECT_TRUE(folders->isVisible());
    EXPECT_TRUE(splitter1->isVisible());
    EXPECT_FALSE(form->item(QStringLiteral("TBItem68"))->isCheckable());

    QWidget* notes = form->control(QStringLiteral("PanelNotes"));
    // TBItem89 and TBItem30 drive the same panel, but the mark is read from TBItem30. Turning the
    // notes on with one and off with the other shows that they share one state.
    click(*form, "TBItem89");
    EXPECT_TRUE(form->item(QStringLiteral("TBItem30"))->isChecked());
    EXPECT_TRUE(notes->isVisible());
    EXPECT_TRUE(form->control(QStringLiteral("Splitter4"))->isVisible());
    click(*form, "TBItem30");
    EXPECT_FALSE(notes->isVisible());
    EXPECT_FALSE(form->control(QStringLiteral("Splitter4"))->isVisible());

    click(*form, "TBItem7");
    EXPECT_FALSE(form->item(QStringLiteral("TBItem7"))->isChecked());
    EXPECT_FALSE(form->control(QStringLiteral("PanelMainToolbar"))->isVisible());
    click(*form, "TBItem9");
    EXPECT_FALSE(form->item(QStringLiteral("TBItem9"))->isChecked());
    EXPECT_FALSE(form->control(QStringLiteral("sb"))->isVisible());
    click(*form, "TBItem9");
    EXPECT_TRUE(form->control(QStringLiteral("sb"))->isVisible());
}

// Modes 0 and 2 must both refuse the notes. QAction flips a checkable mark before the handler
// runs, so an unchecked TBItem30 afterwards means that the refusal also took the mark back.
TEST_F(MainFormTest, NotesToggleDoesNothingOutsideNormalMode) {
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (qint32 mode : {0, 2}) {
        // Writing the mode straight into the state changes no view, so what is tested is the
        // command's own look at ViewMode.
        form->state().ViewMode = mode;
        click(*form, "TBItem30");
        EXPECT_FALSE(form->item(QStringLiteral("TBItem30"))->isChecked());
        EXPECT_FALSE(form->control(QStringLiteral("PanelNotes"))->isVisible());
    }
}

// The toolbar button drives TBItem44 and the menu TBItem45. Either one must update both marks and
// the application's hint flag, so the test switches off through one and on again through the
// other.
TEST_F(MainFormTest, TooltipToggleKeepsMenuAndButtonMarksEqual) {
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(form->findChild<QToolButton*>(QStringLiteral("TBItem44Button")), Qt::LeftButton);
    EXPECT_FALSE(form->item(QStringLiteral("TBItem45"))->isChecked());
    EXPECT_FALSE(form->item(QStringLiteral("TBItem44"))->isChecked());
    // The flag is static and outlives the form. The second click turns it on again, so the test
    // ends with hints enabled.
    EXPECT_FALSE(VistrelApplication::showHint());
    EXPECT_FALSE(form->windowShowHint());
    click(*form, "TBItem45");
    EXPECT_TRUE(form->item(QStringLiteral("TBItem45"))->isChecked());
    EXPECT_TRUE(form->item(QStringLiteral("TBItem44"))->isChecked());
    EXPECT_TRUE(VistrelApplication::showHint());
}

TEST_F(MainFormTest, ExitSavesTheSettingsAndTheNextStartRestoresThem) {
    // Declared outside the block because the place is compared after the first form has been
    // destroyed and its settings read.
    QPoint closedAt;
    {
        auto form = makeForm();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->move(150, 120);
        form->resize(800, 600);
        click(*form, "TBItem45"); // tooltips off
        // The place is asked from the form, so the later comparisons use what the window itself
        // reports.
        closedAt = QPoint(form->windowLeft(), form->windowTop());
        EXPECT_EQ(closedAt, QPoint(150, 120));
        QSignalSpy closed(form.get(), &QObject::destroyed);
        // Exit only closes the window. The object still belongs to the local pointer, so
        // isVisible() can be asked afterwards.
        click(*form, "TBItem1");
        EXPECT_FALSE(form->isVisible());
    }
    const QString text = settingsText();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Maximized\"=dword:00000000"))) << qPrintable(text);
    // Numbers are stored as eight hexadecimal digits: 800 is 00000320, and the height of 600 is
    // 00000258.
    EXPECT_TRUE(text.contains(QStringLiteral("\"Width\"=dword:00000320"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\"Height\"=dword:00000258"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\"Application.ShowHint\"=dword:00000000")));

    // The first run left the application-wide flag off. It is set on again so that finding it off
    // after makeForm() proves that it came from the settings; without this line that check would
    // pass with nothing restored.
    VistrelApplication::setShowHint(true);
    auto again = makeForm();
    // Size and place are checked before show(), so they must already be set when the form is
    // constructed.
    EXPECT_EQ(again->size(), QSize(800, 600));
    // The stored place is where the window was, and the next window opens there.
    EXPECT_TRUE(text.contains(QStringLiteral("\"Left\"=dword:%1").arg(closedAt.x(), 8, 16, QLatin1Char('0'))))
        << qPrintable(text);
    // The arguments pad to eight digits in base 16, so a top of 120 is looked for as 00000078 and
    // a left of 150 as 00000096.
    EXPECT_TRUE(text.contains(QStringLiteral("\"Top\"=dword:%1").arg(closedAt.y(), 8, 16, QLatin1Char('0'))))
        << qPrintable(text);
    EXPECT_EQ(again->pos(), closedAt);
    EXPECT_FALSE(VistrelApplication::showHint());
    again->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
    EXPECT_FALSE(again->item(QStringLiteral("TBItem45"))->isChecked());
    EXPECT_FALSE(again->item(QStringLiteral("TBItem44"))->isChecked());
}

TEST_F(MainFormTest, ExitFromEveryItemClosesTheWindow) {
    for (const char* exitItem : {"TBItem1", "TBItem70", "TBItem93"}) {
        // Each pass starts without a file. Otherwise the one saved by the previous exit item would
        // satisfy the exists() check below.
        QFile::remove(settingsFile);
        auto form = makeForm();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        click(*form, exitItem);
        EXPECT_FALSE(form->isVisible()) << exitItem;
        EXPECT_TRUE(QFile::exists(settingsFile)) << exitItem;
    }
}

TEST_F(MainFormTest, AStoredDirectoryThatNoLongerExistsBecomesTheProgramFolder) {
    // The folder is never created, so the stored path is well formed but leads nowhere.
    writeSettings(QStringLiteral("\"FDirectory\"=\"%1/deleted-folder\"\r\n").arg(dir.path()));
    {
        auto form = makeForm();
        // The form has not been shown yet, so the replacement belongs to construction. Closing
        // then writes the new folder over the stale one.
        EXPECT_EQ(form->state().FDirectory, programFolder);
        form->close();
    }
    EXPECT_TRUE(settingsText().contains(QStringLiteral("\"FDirectory\"=\"%1\"").arg(programFolder)));
}

TEST_F(MainFormTest, StartMinimizedHidesInTheTrayOnlyWhenThereIsOne) {
    writeSettings(QStringLiteral("\"TrayIcon.StartMinimized\"=dword:00000001\r\n"));
    auto withTray = makeForm(/*trayAvailable=*/true);
    // startMinimized() reports the stored wish, while startsHidden() also needs a tray. The second
    // form below has the same wish but no tray, and so gives true and false.
    EXPECT_TRUE(withTray->startMinimized());
    EXPECT_TRUE(withTray->startsHidden());
    EXPECT_FALSE(withTray->state().ShownOnce);
    // The first show from the tray runs the first-show steps once.
    withTray->TBPopupMenu1Popup();
    // The popup handler sets the enabled states from whether the window is visible, so it has to
    // run before the click: a disabled TBItem90 would ignore trigger(). It runs again after the
    // show, and the two items swap.
    EXPECT_TRUE(withTray->item(QStringLiteral("TBItem90"))->isEnabled());
    EXPECT_FALSE(withTray->item(QStringLiteral("TBItem43"))->isEnabled());
    click(*withTray, "TBItem90");
    EXPECT_TRUE(withTray->isVisible());
    EXPECT_TRUE(withTray->state().ShownOnce);
    withTray->TBPopupMenu1Popup();
    EXPECT_FALSE(withTray->item(QStringLiteral("TBItem90"))->isEnabled());
    EXPECT_TRUE(withTray->item(QStringLiteral("TBItem43"))->isEnabled());

    auto withoutTray = makeForm(/*trayAvailable=*/false);
    EXPECT_TRUE(withoutTray->startMinimized());
    EXPECT_FALSE(withoutTray->startsHidden());
}

// When the window was never shown, the first-show steps have not filled the tree. Saving its empty
// root and selection at close would erase the remembered paths, so the stored values must survive.
TEST_F(MainFormTest, ClosedFromTheTrayBeforeEverShownKeepsTheRememberedFolders) {
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString selected = home + QStringLiteral("/pictures");
    QDir().mkpath(selected);
    writeSettings(QStringLiteral("\"TrayIcon.StartMinimized\"=dword:00000001\r\n\"LastHomePath\"=\"%1\"\r\n"
                                 "\"LastSelectedPath\"=\"%2\"\r\n\"CurrentViewFileName\"=\"%2/a.jpg\"\r\n")
                      .arg(home, selected));
    {
        auto form = makeForm(/*trayAvailable=*/true);
        ASSERT_TRUE(form->startsHidden());
        click(*form, "TBItem93"); // Close and Exit
        // Confirms that the close itself did not run the first-show steps; if it had, the kept
        // paths could simply be the tree's own.
        EXPECT_FALSE(form->state().ShownOnce);
    }
    const QString text = settingsText();
    EXPECT_TRUE(text.contains(QStringLiteral("\"LastHomePath\"=\"%1\"").arg(home))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\"LastSelectedPath\"=\"%1\"").arg(selected)))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\"CurrentViewFileName\"=\"%1/a.jpg\"").arg(selected)))
        << qPrintable(text);
}

TEST_F(MainFormTest, ClosedWhileMaximizedStoresOnlyTheMaximizedFlag) {
    writeSettings(
        QStringLiteral("\"Left\"=dword:00000011\r\n\"Top\"=dword:00000012\r\n\"Width\"=dword:00000300\r\n"
                       "\"Height\"=dword:00000200\r\n"));
    {
        auto form = makeForm();
        // The hexadecimal values are place 17, 18 and size 768 by 512. Checking them first shows
        // that they were loaded before the window is maximized.
        EXPECT_EQ(form->pos(), QPoint(0x11, 0x12));
        EXPECT_EQ(form->size(), QSize(0x300, 0x200));
        form->setMaximized();
        form->close();
    }
    const QString text = settingsText();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Maximized\"=dword:00000001")));
    // The maximized size must not replace the normal one, or there would be no size left to return
    // to.
    EXPECT_TRUE(text.contains(QStringLiteral("\"Width\"=dword:00000300"))); // the earlier value stays
    auto again = makeForm();
    EXPECT_TRUE(again->isMaximized());
}

TEST_F(MainFormTest, StoredSizeBelowTheMinimumIsRaisedToIt) {
    writeSettings(QStringLiteral("\"Width\"=dword:00000010\r\n\"Height\"=dword:00000020\r\n"));
    auto form = makeForm();
    // Each dimension is raised by itself: the stored 16 becomes 220 and the stored 32 becomes 350.
    EXPECT_EQ(form->size(), QSize(220, 350));
}

TEST_F(MainFormTest, WorkAreaIsReadAgainWhenTheDesktopChanges) {
    auto form = makeForm();
    // The test makes this connection itself. With the form as receiver it ends when the form is
    // destroyed, and within one thread the slot runs during the emit, so no event loop is needed
    // before the check.
    QObject::connect(&screens, &ScreenMetrics::workAreaChanged, form.get(), &TMainForm::ReadWorkArea);
    screens.changeWorkArea(Rect{0, 30, 1024, 768});
    EXPECT_EQ(form->state().WorkArea, (Rect{0, 30, 1024, 768}));
}

TEST_F(MainFormTest, RecentHomeFoldersFillBothMenus) {
    QDir(dir.path()).mkpath(QStringLiteral("a"));
    QDir(dir.path()).mkpath(QStringLiteral("b"));
    writeSettings(QStringLiteral("\"MRUHome0\"=\"%1/a\"\r\n\"MRUHome1\"=\"%1/b\"\r\n").arg(dir.path()));
    auto form = makeForm();
    QMenu* recent = form->menu(QStringLiteral("TBSubmenuItem8"));
    // An assertion rather than an expectation, because the at() calls below need both entries to
    // exist.
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions().at(0)->data().toString(), dir.path() + QStringLiteral("/a"));
    // The text carries a number counted from one, with & making it the shortcut key, while data()
    // holds the bare path. MRUHome1 thus appears as entry 2.
    EXPECT_EQ(recent->actions().at(1)->text(), QStringLiteral("&2 %1/b").arg(dir.path()));
    // This menu is checked only at its end, where the last recent folder must stand.
    QMenu* home = form->menu(QStringLiteral("TBSubmenuItem6"));
    EXPECT_EQ(home->actions().last()->data().toString(), dir.path() + QStringLiteral("/b"));
}

// An exception that leaves an event handler is shown in the error box and
// the cursor comes back. A posted event carries it: Qt's own input handling
// is built without exceptions and would leak its event copies on the way out.
class ThrowingWidget : public QWidget {
protected:
    // Qt passes events of type QEvent::User and above to customEvent(), so the posted event lands
    // here.
    void customEvent(QEvent*) override { throw std::runtime_error("Cannot open file /x/_info_.tv"); }
};

TEST(ApplicationErrorHandler, ShowsTheMessageAndRestoresTheCursor) {
    QString shown;
    // The presenter stands in for the error box, so no dialog waits for a user. It captures a
    // local by reference and must be removed before the test returns.
    VistrelApplication::setErrorPresenter([&](const QString& message) {
        shown = message;
        // Checked inside the presenter, because the wait cursor must be gone while the message is
        // showing and not only afterwards.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    });
    ThrowingWidget widget;
    widget.resize(50, 50);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // postEvent() takes ownership of the event, and processEvents() delivers it. An exception not
    // caught during delivery would leave that call and end the test.
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringLiteral("Cannot open file /x/_info_.tv"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    VistrelApplication::setErrorPresenter({});
}

} // namespace
} // namespace vistrel::testing
