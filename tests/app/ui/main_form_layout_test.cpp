// The main window as a user first sees it: caption, geometry, menus,
// toolbars, panels and what is hidden, disabled or marked.
#include "app/ui/grip_splitter.h"
#include "app/ui/header_bar.h"
#include "app/ui/main_form_parts.h"
#include "main_form_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QSplitterHandle>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace vistrel::testing {
namespace {

// Turns a menu into a list of strings with a bar for each separator, so one comparison covers
// texts, order and grouping. Visibility is not looked at, so hidden items are listed too.
QStringList captions(const QMenu* menu) {
    QStringList result;
    for (const QAction* a : menu->actions())
        result << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return result;
}

// The temporary folder holds no settings file yet, so the values checked here are the defaults.
// The window is never shown, which means they have to be in place once the constructor returns.
TEST_F(MainFormTest, FirstRunWindowHasDesignCaptionGeometryAndLimits) {
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Torvenna Vistrel"));
    // This position and size fit the fake work area of 1024 by 738: the right edge is at 199 + 741
    // = 940 and the bottom at 103 + 573 = 676.
    EXPECT_EQ(form->pos(), QPoint(199, 103));
    EXPECT_EQ(form->size(), QSize(741, 573));
    EXPECT_EQ(form->minimumSize(), QSize(220, 350));
    // QWIDGETSIZE_MAX is Qt's own default and means that no maximum width has been set.
    EXPECT_EQ(form->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_FALSE(form->startsHidden());
    // With no remembered folder, both paths start at the program folder, which the fixture builds
    // with a closing slash; the comparison is on the exact text.
    EXPECT_EQ(form->state().FDirectory, programFolder);
    EXPECT_EQ(form->state().LastSelectedPath, programFolder);
    // The work area comes from the fixture's fake screens, so the result does not depend on the
    // machine's real screen.
    EXPECT_EQ(form->state().WorkArea, screens.work);
    EXPECT_FALSE(form->mediaTimer()->isActive());
    EXPECT_EQ(form->mediaTimer()->interval(), 200);
}

// Tests and screen readers know the parts by their design names: each name
// names exactly one object of its class, and that is the typed member.
TEST_F(MainFormTest, EveryDesignNameNamesOnePartOfItsClass) {
    auto form = makeForm();
    const MainFormParts& parts = form->parts();
    // Names are remembered together with their class, because one name may stand for two kinds of
    // part: TBSubmenuItem5 is looked up both as an item and as a menu. The same name twice for one
    // class is an error.
    QSet<QPair<QString, QString>> seen;
    auto check = [&](const char* name, QObject* part, const QMetaObject* expectedClass) {
        const QString designName = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        EXPECT_FALSE(seen.contains({designName, QString::fromLatin1(expectedClass->className())}));
        seen.insert({designName, QString::fromLatin1(expectedClass->className())});
        // In a lambda this assertion leaves just the lambda, so a null part is reported, the lines
        // below never follow the null pointer, and the loops go on to the next name.
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->objectName(), designName);
        EXPECT_TRUE(part->metaObject()->inherits(expectedClass)) << part->metaObject()->className();
        // The search covers the window's whole object tree, and namesakes of another class are
        // filtered out. Comparing the full list with the one typed member catches a duplicate, a
        // part that is not in the tree and a member that points to the wrong object.
        QList<QObject*> named;
        for (QObject* o : form->findChildren<QObject*>(designName)) {
            if (o->metaObject()->inherits(expectedClass))
                named << o;
        }
        EXPECT_EQ(named, QList<QObject*>{part});
    };
    // Each table row pairs a name with a pointer to a member, so the object is read from the typed
    // field itself and not found through its name, which would prove nothing.
    for (const ItemDesign& design : MainFormItemDesigns())
        check(design.name, parts.items.*design.member, &QAction::staticMetaObject);
    for (const PartName& part : MainFormPartNames())
        check(part.name, part.part(parts), part.expectedClass);
    // The by-name look-ups that tests use find the same parts.
    EXPECT_EQ(form->item(QStringLiteral("TBItem15")), parts.items.TBItem15);
    EXPECT_EQ(form->control(QStringLiteral("RzMemo1")), static_cast<QWidget*>(parts.picture.RzMemo1));
    EXPECT_EQ(form->menu(QStringLiteral("TBSubmenuItem5")), parts.menus.TBSubmenuItem5Menu);
    EXPECT_EQ(form->menu(QStringLiteral("TBSubmenuItem8")), parts.menus.TBSubmenuItem8);
    EXPECT_EQ(form->headerBar(QStringLiteral("RzPanel15")), parts.picture.RzPanel15);
}

TEST_F(MainFormTest, MainMenusListTheirItemsInOrder) {
    auto form = makeForm();
    // Expected lists have to match in length and order, separators included, so adding, moving or
    // renaming a menu item needs a matching change in this test.
    const QStringList file = {QStringLiteral("Select a home folder"),
                              QStringLiteral("Recent home folders"),
                              QStringLiteral("|"),
                              QStringLiteral("Batch process selected images..."),
                              QStringLiteral("Save selected file to ..."),
                              QStringLiteral("Protect folder"),
                              QStringLiteral("|"),
                              QStringLiteral("Exit")};
    EXPECT_EQ(captions(form->menu(QStringLiteral("FileMenu"))), file);
    const QStringList edit = {QStringLiteral("Add a new folder"),
                              QStringLiteral("Rename selected folder"),
                              QStringLiteral("Delete selected folder"),
                              QStringLiteral("|"),
                              QStringLiteral("Add a file"),
                              QStringLiteral("Rename selected file"),
                              QStringLiteral("Delete selected file"),
                              QStringLiteral("|"),
                              QStringLiteral("Settings and preferences"),
                              QStringLiteral("|"),
                              QStringLiteral("Render text on image...")};
    EXPECT_EQ(captions(form->menu(QStringLiteral("EditMenu"))), edit);
    const QStringList view = {QStringLiteral("Small view mode"),
                              QStringLiteral("Normal view mode"),
                              QStringLiteral("Full screen view mode"),
                              QStringLiteral("|"),
                              QStringLiteral("First file"),
                              QStringLiteral("Last file"),
                              QStringLiteral("Previous file"),
                              QStringLiteral("Next file"),
                              QStringLiteral("|"),
                              QStringLiteral("File list columns"),
                              QStringLiteral("Multimedia File types"),
                              QStringLiteral("|"),
                              QStringLiteral("Zoom"),
                              QStringLiteral("|"),
                              QStringLiteral("Show folders"),
                              QStringLiteral("Show image notes"),
                              QStringLiteral("Show movie hot shots"),
                              QStringLiteral("Show movie hot spots"),
                              QStringLiteral("Show movie captions"),
                              QStringLiteral("Show hot spots on screen"),
                              QStringLiteral("|"),
                              QStringLiteral("Show image preview"),
                              QStringLiteral("Show main toolbar"),
                              QStringLiteral("Show status bar"),
                              QStringLiteral("|"),
                              QStringLiteral("Show mouse tooltips")};
    EXPECT_EQ(captions(form->menu(QStringLiteral("ViewMenu"))), view);
    EXPECT_EQ(captions(form->menu(QStringLiteral("ViewZoomMenu"))),
              (QStringList{QStringLiteral("Zoom in"), QStringLiteral("Zoom out"),
                           QStringLiteral("Original size"), QStringLiteral("Fit to window")}));
    EXPECT_EQ(captions(form->menu(QStringLiteral("TBSubmenuItem9"))),
              (QStringList{QStringLiteral("File number"), QStringLiteral("File size"),
                           QStringLiteral("Date and time"), QStringLiteral("Time")}));
    EXPECT_EQ(
        captions(form->menu(QStringLiteral("HelpMenu"))),
        (QStringList{QStringLiteral("Help on Vistrel"), QStringLiteral("|"),
                     QStringLiteral("Send an email to Torvenna"), QStringLiteral("Visit Torvenna Web site"),
                     QStringLiteral("|"), QStringLiteral("About Vistrel")}));
    EXPECT_EQ(captions(form->menu(QStringLiteral("TBPopupMenu1"))),
              (QStringList{QStringLiteral("Show Vistrel"), QStringLiteral("Minimize Vistrel"),
                           QStringLiteral("|"), QStringLiteral("Vistrel help"),
                           QStringLiteral("Visit Torvenna web site"), QStringLiteral("About Vistrel"),
                           QStringLiteral("|"), QStringLiteral("Close and Exit")}));
    // Separators count towards the twelve, because captions() returns one string for each of them
    // as well.
    EXPECT_EQ(captions(form->menu(QStringLiteral("TBSubmenuItem5"))).size(), 12);
    // An action without data would give 0 here, so this also proves that the last entry carries a
    // number.
    EXPECT_EQ(form->menu(QStringLiteral("TBSubmenuItem5"))->actions().last()->data().toInt(), 1000);
    EXPECT_EQ(captions(form->menu(QStringLiteral("TBSubmenuItem11"))).at(5),
              QStringLiteral("200% double size"));
}

TEST_F(MainFormTest, ShortcutsSitOnTheirItems) {
    auto form = makeForm();
    // The keypad modifier is part of the key sequence, so the keypad plus and the plus of the main
    // keys compare as different shortcuts.
    const struct {
        const char* item;
        QKeySequence keys;
    } cases[] = {
        {"TBItem79", QKeySequence(Qt::Key_F4)},
        {"TBItem80", QKeySequence(Qt::Key_F6)},
        {"TBItem81", QKeySequence(Qt::Key_F7)},
        {"TBItem37", QKeySequence(Qt::Key_PageUp)},
        {"TBItem38", QKeySequence(Qt::Key_PageDown)},
        {"TBItem74", QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
        {"TBItem75", QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)},
        {"TBItem71", QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)},
        {"TBItem72", QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)},
        {"TBItem11", QKeySequence(Qt::Key_F1)},
        {"TBItem12", QKeySequence(Qt::ControlModifier | Qt::Key_F1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form->item(QString::fromLatin1(c.item))->shortcut(), c.keys) << c.item;
}

// Commands are checked once before the window is shown and again afterwards, when the top folder
// node is selected. Of the thirteen items disabled at first, TBItem76, TBItem2, TBItem25 and
// TBItem32 are missing from the second list, because that node accepts new folders and files. A
// change to these rules has to keep the two lists in step.
TEST_F(MainFormTest, FirstShowHidesWhatThisReleaseDoesNotOfferAndKeepsDesignMarks) {
    auto form = makeForm();
    // The folder and file commands wait for a folder to suit them.
    for (const char* name : {"TBItem76", "TBItem77", "TBItem78", "TBItem2", "TBItem3", "TBItem4", "TBItem25",
                             "TBItem26", "TBItem27", "TBItem32", "TBItem33", "TBItem34", "TBItem50"})
        EXPECT_FALSE(form->item(QString::fromLatin1(name))->isEnabled()) << name;
    form->show();
    // A widget counts as visible only when its window and all its parents are shown, so the panel
    // checks below mean nothing before this wait has ended.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    for (const char* name :
         {"TBItem132", "TBItem125", "TBItem159", "TBItem164", "TBItem171", "TBItem134", "TBItem135",
          "TBItem163", "TBItem183", "TBItem184", "TBItem144", "TBSubmenuItem10", "TBItem8", "TBItem24",
          "TBItem23", "TBItem22", "TBItem70", "TBItem120", "TBItem121"})
        EXPECT_FALSE(form->item(QString::fromLatin1(name))->isVisible()) << name;
    for (const char* name : {"TabSet", "TBToolbar8", "PanelHotSpots", "PanelMovie", "PanelNotes",
                             "PanelSmall", "Meter", "PanelClipList"})
        EXPECT_FALSE(form->control(QString::fromLatin1(name))->isVisible()) << name;
    for (const char* name : {"PanelMenuBar", "PanelMainToolbar", "PanelSide", "PanelFolders", "PanelLarge",
                             "sb", "vet", "fvet", "ivlarge", "RzPanel13", "RzPanel15", "Splitter1",
                             "Splitter3", "TBToolbar2", "TBToolbar5", "Image1", "Image2"})
        EXPECT_TRUE(form->control(QString::fromLatin1(name))->isVisible()) << name;
    // The top node can take new folders and files, but neither be renamed nor deleted.
    for (const char* name : {"TBItem77", "TBItem78", "TBItem3", "TBItem4", "TBItem26", "TBItem27", "TBItem33",
                             "TBItem34", "TBItem50"})
        EXPECT_FALSE(form->item(QString::fromLatin1(name))->isEnabled()) << name;
    // No marks have been saved yet, so these are the defaults. Of the view mode items, TBItem80
    // starts checked while TBItem79 and TBItem81 do not.
    for (const char* name : {"TBItem80", "TBItem20", "TBItem10", "TBItem7", "TBItem9", "TBItem45", "TBItem44",
                             "TBItem39", "TBItem40", "TBItem41", "TBItem42"})
        EXPECT_TRUE(form->item(QString::fromLatin1(name))->isChecked()) << name;
    for (const char* name : {"TBItem79", "TBItem81", "TBItem19", "TBItem21", "TBItem30"})
        EXPECT_FALSE(form->item(QString::fromLatin1(name))->isChecked()) << name;

    // The leading space belongs to the caption, so the comparison fails without it.
    EXPECT_EQ(form->headerBar(QStringLiteral("RzPanel10"))->caption(), QStringLiteral(" Folders"));
    EXPECT_EQ(form->headerBar(QStringLiteral("RzPanel11"))->caption(), QStringLiteral(" Files"));
    // First show puts the logo up and writes the captions from its scale.
    EXPECT_EQ(form->item(QStringLiteral("TBSubmenuItem5"))->text(), QStringLiteral("Zoom: 100%"));
    // Two separate items show the scale, and both have to be written whenever it changes.
    EXPECT_EQ(form->item(QStringLiteral("TBSubmenuItem11"))->text(), QStringLiteral("Zoom: 100%"));
    EXPECT_EQ(form->item(QStringLiteral("TBItem69"))->statusTip(),
              QStringLiteral("Save a copy of file to ..."));
    EXPECT_EQ(form->item(QStringLiteral("TBItem44"))->statusTip(),
              QStringLiteral("Show or hide mouse tooltips"));
    // The status tip is the long text alone, without the short part and the bar that a full hint
    // such as "Add folder|Add a new folder" puts before it.
    EXPECT_EQ(form->item(QStringLiteral("TBItem25"))->statusTip(), QStringLiteral("Add a new folder"));
    EXPECT_EQ(form->control(QStringLiteral("ivlarge"))->statusTip(),
              QStringLiteral("To Pan: Left click and drag. To Zoom: Right click and drag up or down."));

    // Panels and bars at their design sizes.
    EXPECT_EQ(form->control(QStringLiteral("PanelMenuBar"))->height(), 25);
    EXPECT_EQ(form->control(QStringLiteral("PanelMainToolbar"))->height(), 26);
    // Sizes are read after the window is exposed, when the layouts have run; before the first show
    // a widget can still report a provisional size.
    EXPECT_EQ(form->control(QStringLiteral("PanelSide"))->width(), 213);
    EXPECT_EQ(form->control(QStringLiteral("PanelFolders"))->height(), 81);
    EXPECT_EQ(form->control(QStringLiteral("Splitter1"))->height(), 9);
    EXPECT_EQ(form->control(QStringLiteral("Splitter3"))->width(), 9);
    EXPECT_EQ(form->control(QStringLiteral("RzPanel13"))->height(), 26);
    EXPECT_EQ(form->control(QStringLiteral("RzPanel15"))->height(), 18);
    EXPECT_EQ(form->statusPanel(0)->width(), 210);
    EXPECT_EQ(form->statusPanel(1)->width(), 200);

    // Toolbar buttons carry a name a screen reader can say.
    for (QToolBar* bar : form->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            // Separators have nothing to say and hidden actions cannot be reached, so neither
            // needs a name.
            if (a->isSeparator() || !a->isVisible())
                continue;
            QWidget* button = bar->widgetForAction(a);
            ASSERT_TRUE(button);
            // Either source of a name is enough: the check fails only when the button's accessible
            // name and the action's text are both empty.
            EXPECT_FALSE(button->accessibleName().isEmpty() && a->text().isEmpty())
                << qPrintable(a->objectName());
        }
    }
}

TEST_F(MainFormTest, HintOfTheItemUnderThePointerShowsInTheThirdPanel) {
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // A hint may hold a short and a long text with a bar between them. The panel takes the part
    // after the bar and puts one space before it; a hint without a bar, like the next one, is
    // shown whole.
    form->ShowApplicationHint(QStringLiteral("Add folder|Add a new folder"));
    EXPECT_EQ(form->statusPanel(2)->text(), QStringLiteral(" Add a new folder"));
    form->ShowApplicationHint(QStringLiteral("Save a copy of file to ..."));
    EXPECT_EQ(form->statusPanel(2)->text(), QStringLiteral(" Save a copy of file to ..."));
    // With no hint the panel goes back to the selected folder's path, this time without the extra
    // space. The expected text is read from the window because the temporary folder has a
    // different name on each run.
    form->ShowApplicationHint(QString());
    EXPECT_EQ(form->statusPanel(2)->text(), form->treeSelectedPath());

    // Hovering a toolbar button sends its status tip to the window.
    QWidget* button = form->findChild<QWidget*>(QStringLiteral("TBItem69Button"));
    ASSERT_TRUE(button);
    QStatusTipEvent tip(form->item(QStringLiteral("TBItem69"))->statusTip());
    // sendEvent delivers at once, which is why the event may live on the stack. Qt passes a status
    // tip on from the button to its parents, and so it reaches the window.
    QCoreApplication::sendEvent(button, &tip);
    EXPECT_EQ(form->statusPanel(2)->text(), QStringLiteral(" Save a copy of file to ..."));
}

TEST_F(MainFormTest, SplitterGripsSitWhereTheBarsExpectThem) {
    // For a bar 213 long the grip leaves 50 free at each end: it starts at 50 and stops at 213 -
    // 50 = 163. It is three rows high, 4 to 6, as Bottom lies just past the last row.
    const GripRect across = HorizontalBarGrip(213);
    EXPECT_EQ(across.Left, 50);
    EXPECT_EQ(across.Top, 4);
    EXPECT_EQ(across.Right, 163);
    EXPECT_EQ(across.Bottom, 7);
    // The upright bar has a larger margin: for a length of 500 the grip leaves 150 at each end, so
    // it runs from 150 to 500 - 150 = 350, three columns wide.
    const GripRect down = VerticalBarGrip(500);
    EXPECT_EQ(down.Left, 3);
    EXPECT_EQ(down.Top, 150);
    EXPECT_EQ(down.Right, 6);
    EXPECT_EQ(down.Bottom, 350);

    // The painted bar shows highlight on top and shadow at the bottom of the grip.
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* bar = form->control(QStringLiteral("Splitter1"));
    const QImage image = bar->grab().toImage();
    // Colours are taken from the bar's own palette, so the comparison holds under any desktop
    // theme.
    const QRgb light = bar->palette().color(QPalette::Light).rgb();
    const QRgb dark = bar->palette().color(QPalette::Dark).rgb();
    // The grabbed image is in device pixels while the grip is given in widget units. At a ratio of
    // 2, the point 60,4 is read at pixel 120,8.
    const qreal ratio = image.devicePixelRatio();
    EXPECT_EQ(image.pixel(int(60 * ratio), int(4 * ratio)), light);
    EXPECT_EQ(image.pixel(int(60 * ratio), int(6 * ratio)), dark);
    // At 20 the point is left of the grip, which starts at 50, so the plain window colour shows
    // there, although row 4 is the highlight row further along.
    EXPECT_EQ(image.pixel(int(20 * ratio), int(4 * ratio)), bar->palette().color(QPalette::Window).rgb());
}

} // namespace
} // namespace vistrel::testing

namespace vistrel::testing {
namespace {

TEST_F(MainFormTest, BuiltInPicturesHaveTheirDesignSizes) {
    auto form = makeForm();
    const struct {
        const char* path;
        QSize size;
    } pictures[] = {{":/splash.png", {341, 311}},     {":/about.png", {341, 276}},
                    {":/logo.jpg", {178, 123}},       {":/password.png", {87, 125}},
                    {":/maker-logo.png", {213, 40}},  {":/icons/help.png", {16, 16}},
                    {":/icons/zoom-in.png", {16, 16}}};
    // A picture that cannot be loaded gives an empty pixmap, so a missing resource fails this size
    // check too and needs no test of its own.
    for (const auto& p : pictures)
        EXPECT_EQ(QPixmap(QString::fromLatin1(p.path)).size(), p.size) << p.path;
    // Every toolbar button shows its picture.
    for (const char* name : {"TBItem19", "TBItem69", "TBItem44", "TBItem25", "TBItem98", "TBItem54"})
        EXPECT_FALSE(form->item(QString::fromLatin1(name))->icon().isNull()) << name;
}

} // namespace
} // namespace vistrel::testing
