// Small, normal and full-screen view modes, and snapping to the screen's edges.
#include "main_form_fixture.h"

#include <QAction>
#include <QWidget>

namespace vistrel::testing {
namespace {

// Presses the items that choose the small, normal and full-screen modes (ViewMode 0, 1 and 2) and
// checks the window's place, size, visible panels and checked items; the last test moves the
// window instead and checks where it comes to rest. start() writes any settings before it makes
// the form, so that the form begins from them, and waits until the window is exposed. press()
// triggers an item and handles the events that follow, so the geometry read next is current. Steps
// within a test build on the mode left by the step before, so their order matters.
class MainFormViewModesTest : public MainFormTest {
protected:
    std::unique_ptr<TMainForm> start(const QString& values = {}) {
        if (!values.isEmpty())
            writeSettings(values);
        auto form = makeForm();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        return form;
    }
    static void press(TMainForm& form, const char* item) {
        form.item(QString::fromLatin1(item))->trigger();
        QCoreApplication::processEvents();
    }
    // As the window keeps them: the frame's place, the client's size.
    static QRect bounds(const TMainForm& form) { return QRect(form.pos(), form.size()); }
    // The height that the title bar and borders add to the client area; 0 where the window has no
    // frame.
    static int frameExtraHeight(const TMainForm& form) {
        return form.frameGeometry().height() - form.height();
    }
    // isVisible() also needs visible ancestors, so a control inside a hidden panel counts as not
    // shown.
    static bool shown(TMainForm& form, const char* control) {
        return form.control(QString::fromLatin1(control))->isVisible();
    }
    // Each mode has two items: 79 and 19 small, 80 and 20 normal, 81 and 21 full screen. The names
    // come out in this fixed order, so the lists compare directly.
    static QStringList marked(TMainForm& form) {
        QStringList names;
        for (const char* name : {"TBItem79", "TBItem80", "TBItem81", "TBItem19", "TBItem20", "TBItem21"}) {
            if (form.item(QString::fromLatin1(name))->isChecked())
                names << QString::fromLatin1(name);
        }
        return names;
    }
};

TEST_F(MainFormViewModesTest, NormalModeAgainDoesNothing) {
    auto form = start();
    const Rect before = form->state().NormalWindowRect;
    const QRect bounds = form->geometry();
    // Both normal-mode items are pressed while that mode is already on; neither may store a new
    // rectangle or move the window.
    press(*form, "TBItem80");
    press(*form, "TBItem20");
    EXPECT_EQ(form->state().ViewMode, 1);
    EXPECT_EQ(form->state().NormalWindowRect, before);
    EXPECT_EQ(form->geometry(), bounds);
    EXPECT_EQ(marked(*form), QStringList({QStringLiteral("TBItem80"), QStringLiteral("TBItem20")}));
}

TEST_F(MainFormViewModesTest, SmallModeIsAStripWithThePictureAboveTheLists) {
    // The values are hexadecimal: left 100, top 50, width 800 and height 600.
    auto form = start(QStringLiteral("\"Left\"=dword:00000064\r\n\"Top\"=dword:00000032\r\n"
                                     "\"Width\"=dword:00000320\r\n\"Height\"=dword:00000258\r\n"));
    const QRect normal = bounds(*form);
    press(*form, "TBItem79");
    EXPECT_EQ(form->state().ViewMode, 0);
    EXPECT_EQ(marked(*form), QStringList({QStringLiteral("TBItem79"), QStringLiteral("TBItem19")}));
    // No small rectangle kept yet: the work area's left, top and height.
    const int high = 738 - frameExtraHeight(*form);
    EXPECT_EQ(bounds(*form), QRect(0, 0, 220, high));
    EXPECT_EQ(form->maximumWidth(), 220);
    for (const char* on :
         {"PanelSmall", "PanelSide", "PanelLarge", "ivlarge", "PanelMenuBar", "PanelMainToolbar"})
        EXPECT_TRUE(shown(*form, on)) << on;
    for (const char* off : {"Splitter3", "RzPanel15", "PanelNotes"})
        EXPECT_FALSE(shown(*form, off)) << off;
    // The picture control itself is moved into the small panel; there is no second one, so leaving
    // the mode has to take it out again.
    EXPECT_TRUE(
        form->control(QStringLiteral("PanelSmall"))->isAncestorOf(form->control(QStringLiteral("ivlarge"))));
    // The strip has no room for notes or zoom: the notes toggle is off and the zoom menu is
    // hidden.
    EXPECT_FALSE(form->item(QStringLiteral("TBItem30"))->isEnabled());
    EXPECT_FALSE(form->item(QStringLiteral("TBSubmenuItem5"))->isVisible());

    // Moved in small mode, then back: the moved place is kept, 213 wide.
    form->move(40, 0);
    QCoreApplication::processEvents();
    press(*form, "TBItem20");
    EXPECT_EQ(form->state().ViewMode, 1);
    // The kept right edge is the left plus 213, not plus the window's 220: 40 gives 253.
    EXPECT_EQ(form->state().PrevWindowsRect_sm, (Rect{40, 0, 40 + 213, high}));
    // The move made in small mode must not carry over to the normal rectangle.
    EXPECT_EQ(bounds(*form), normal);
    // QWIDGETSIZE_MAX is Qt's value for no limit; if the 220 stayed, the normal width could not
    // come back.
    EXPECT_EQ(form->maximumWidth(), QWIDGETSIZE_MAX);
    for (const char* on : {"PanelSide", "PanelLarge", "Splitter3", "RzPanel15"})
        EXPECT_TRUE(shown(*form, on)) << on;
    EXPECT_FALSE(shown(*form, "PanelSmall"));
    EXPECT_FALSE(
        form->control(QStringLiteral("PanelSmall"))->isAncestorOf(form->control(QStringLiteral("ivlarge"))));
    EXPECT_TRUE(form->item(QStringLiteral("TBItem30"))->isEnabled());

    // And small again: where it was left.
    press(*form, "TBItem79");
    EXPECT_EQ(form->pos(), QPoint(40, 0));
}

TEST_F(MainFormViewModesTest, AShortKeptSmallRectangleGivesTheLeastHeight) {
    // In decimal the kept rectangle runs from (100, 100) to (313, 200), so it is just 100 high.
    // The window takes its place but is raised to the least height of 350, with the usual width of
    // 220.
    auto form = start(QStringLiteral("\"PrevWindowsRect_sm.Top\"=dword:00000064\r\n"
                                     "\"PrevWindowsRect_sm.Left\"=dword:00000064\r\n"
                                     "\"PrevWindowsRect_sm.Right\"=dword:00000139\r\n"
                                     "\"PrevWindowsRect_sm.Bottom\"=dword:000000c8\r\n"));
    press(*form, "TBItem79");
    EXPECT_EQ(bounds(*form), QRect(100, 100, 220, 350));
}

TEST_F(MainFormViewModesTest, FullScreenShowsThePictureAloneAndNormalModeBringsTheLayoutBack) {
    auto form = start();
    press(*form, "TBItem30"); // notes on
    ASSERT_TRUE(shown(*form, "PanelNotes"));
    const QRect normal = bounds(*form);
    press(*form, "TBItem81");
    EXPECT_EQ(form->state().ViewMode, 2);
    EXPECT_TRUE(form->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(marked(*form), QStringList({QStringLiteral("TBItem81"), QStringLiteral("TBItem21")}));
    for (const char* off : {"PanelMenuBar", "PanelMainToolbar", "PanelSide", "Splitter3"})
        EXPECT_FALSE(shown(*form, off)) << off;
    EXPECT_TRUE(shown(*form, "ivlarge"));
    EXPECT_TRUE(shown(*form, "sb"));
    // These three picture toolbar items appear in full screen alone, where the main toolbar that
    // normally changes the mode is hidden.
    for (const char* name : {"TBItem24", "TBItem23", "TBItem22"})
        EXPECT_TRUE(form->item(QString::fromLatin1(name))->isVisible()) << name;
    // The notes toggle does nothing here.
    press(*form, "TBItem30");
    // Neither the mark nor the panel has changed, so the press was ignored as a whole.
    EXPECT_TRUE(form->item(QStringLiteral("TBItem30"))->isChecked());
    EXPECT_TRUE(shown(*form, "PanelNotes"));

    // The picture toolbar's button goes back.
    press(*form, "TBItem23");
    EXPECT_EQ(form->state().ViewMode, 1);
    EXPECT_FALSE(form->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(bounds(*form), normal);
    for (const char* on : {"PanelMenuBar", "PanelMainToolbar", "PanelSide", "Splitter3", "PanelNotes"})
        EXPECT_TRUE(shown(*form, on)) << on;
    for (const char* name : {"TBItem24", "TBItem23", "TBItem22"})
        EXPECT_FALSE(form->item(QString::fromLatin1(name))->isVisible()) << name;

    // Through small mode the notes stay hidden though still marked.
    press(*form, "TBItem79");
    press(*form, "TBItem80");
    EXPECT_TRUE(form->item(QStringLiteral("TBItem30"))->isChecked());
    // The mark and the panel differ here, so a checked item does not prove that the notes are
    // visible.
    EXPECT_FALSE(shown(*form, "PanelNotes"));
}

TEST_F(MainFormViewModesTest, AMaximizedWindowIsMaximizedAgainWhenNormalModeReturns) {
    auto form = start();
    form->showMaximized();
    QCoreApplication::processEvents();
    press(*form, "TBItem79");
    // The maximized state has to be dropped, or the strip's width of 220 could not hold.
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->width(), 220);
    press(*form, "TBItem80");
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
}

TEST_F(MainFormViewModesTest, AMovedWindowSnapsToTheEdgesOfTheScreenItIsOn) {
    auto form = start();
    form->resize(300, 400);
    // Edges are judged by the outer frame, so the expected places use its width and not the
    // client's 300.
    const int wide = form->frameGeometry().width(); // 300 and the frame
    // Up to 10 pixels from the left edge the window snaps: 7 and 10 go to 0, while 11 stays. On
    // the right, the fourth case leaves a gap of 4, which is closed. At 900 the window would end
    // at 1200 or beyond, past the screen's 1024, and is pulled back to that edge.
    const struct {
        int to;
        int want;
    } cases[] = {{7, 0}, {10, 0}, {11, 11}, {1024 - wide - 4, 1024 - wide}, {900, 1024 - wide}};
    for (const auto& c : cases) {
        form->move(c.to, 100);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(c.want, 100)) << c.to;
    }
    // A second screen to the right keeps its own edges.
    screens.second = Rect{1024, 0, 2048, 738};
    form->move(1030, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(1024, 100));
    // Snapping off: no position changes; a maximized window is never moved.
    form->state().FSnapToDesk = false;
    // 5 is within reach of the left edge and would become 0 with snapping on.
    form->move(5, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(5, 5));
}

} // namespace
} // namespace vistrel::testing
