// The main window's menu items and toolbar buttons: one QAction per item,
// named by its design name, with its caption, hint, shortcut and state.
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "app/ui/main_form_parts.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace vistrel {

namespace {

// Creates the window's actions and places them in the menu bar, the popup menus and the toolbars.
// createItems must run first, because the builders take the action pointers from m_ui.items and
// read a null one as a separator; buildMenus then adds the submenu items to the same struct. An
// action placed in several menus or bars is one object, so its enabled, checked and visible states
// change everywhere at once. rebuildRecentFolderMenus runs again whenever the recent folders
// change and refills two of the menus.
QString text(const char* s) {
    return QString::fromUtf8(s);
}

// One entry of a zoom menu: the text shown and the percentage it stands for.
struct ZoomPreset {
    const char* caption;
    int tag;
};
// The tags within a table must differ, since the entry's object name is made from the tag.
const ZoomPreset pictureZoomPresets[] = {{"25%", 25},   {"50%", 50},   {"75%", 75},   {"100%", 100},
                                         {"200%", 200}, {"300%", 300}, {"400%", 400}, {"500%", 500},
                                         {"600%", 600}, {"700%", 700}, {"800%", 800}, {"1000%", 1000}};
// Some captions hold words besides the number, as in "200% double size", so the percentage is to
// be read from the tag and not from the text.
const ZoomPreset movieZoomPresets[] = {{"25%", 25},   {"50%", 50},
                                       {"75%", 75},   {"100% original size", 100},
                                       {"150%", 150}, {"200% double size", 200},
                                       {"300%", 300}, {"400%", 400}};

} // namespace

// The window owns the action. An empty hint falls back to the caption, so status bar and tooltip
// are blank only if both are empty.
QAction* TMainForm::newItem(const QString& name, const QString& caption, const QString& hint,
                            const QString& icon) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    const QString longHint = hint.isEmpty() ? caption : hint;
    action->setStatusTip(longHint);
    action->setToolTip(longHint);
    if (!icon.isEmpty())
        action->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(icon)));
    // Shortcuts act whatever panel or menu bar is hidden.
    addAction(action);
    return action;
}

// The table comes first, as the later steps use the pointers it fills in. Items that open a
// submenu of the menu bar are set in buildMenus instead.
void TMainForm::createItems() {
    MainFormItems& it = m_ui.items;
    // Each design names the member of MainFormItems it fills, so one loop serves the whole table.
    for (const ItemDesign& design : MainFormItemDesigns())
        it.*design.member =
            newItem(text(design.name), text(design.caption), text(design.hint), text(design.icon));

    // A Qt action can be checked only if it is checkable, hence the order of the two calls.
    auto check = [](QAction* a, bool marked) {
        a->setCheckable(true);
        a->setChecked(marked);
    };
    for (QAction* a : {it.TBItem79, it.TBItem81, it.TBItem19, it.TBItem21, it.TBItem30})
        check(a, false);
    for (QAction* a : {it.TBItem80, it.TBItem20, it.TBItem10, it.TBItem7, it.TBItem9, it.TBItem45,
                       it.TBItem44, it.TBItem39, it.TBItem40, it.TBItem41, it.TBItem42, it.TBItem159,
                       it.TBItem164, it.TBItem171, it.TBItem95, it.TBItem96, it.TBItem104})
        check(a, true);
    for (QAction* a : {it.TBItem105, it.TBItem106, it.TBItem107, it.TBItem144})
        check(a, false);
    // The column items carry the column index, the filter items the filter.
    const std::pair<QAction*, int> tags[] = {{it.TBItem39, 0},  {it.TBItem40, 1},  {it.TBItem41, 3},
                                             {it.TBItem42, 4},  {it.TBItem104, 0}, {it.TBItem105, 1},
                                             {it.TBItem107, 2}, {it.TBItem106, 3}, {it.TBItem122, 1},
                                             {it.TBItem123, 2}, {it.TBItem124, 3}};
    // The tags do not follow the item numbers: TBItem41 carries 3, and TBItem107 comes before
    // TBItem106 with 2 and 3. Code that needs the column or the filter must read data().
    for (const auto& [a, tag] : tags)
        a->setData(tag);

    it.TBItem79->setShortcut(QKeySequence(Qt::Key_F4));
    it.TBItem80->setShortcut(QKeySequence(Qt::Key_F6));
    it.TBItem81->setShortcut(QKeySequence(Qt::Key_F7));
    it.TBItem37->setShortcut(QKeySequence(Qt::Key_PageUp));
    it.TBItem38->setShortcut(QKeySequence(Qt::Key_PageDown));
    // KeypadModifier ties the zoom keys to the numeric keypad; plus and minus on the main keyboard
    // do not trigger them.
    it.TBItem74->setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    it.TBItem75->setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    it.TBItem71->setShortcut(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus));
    it.TBItem72->setShortcut(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus));
    it.TBItem11->setShortcut(QKeySequence(Qt::Key_F1));
    it.TBItem12->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F1));

    // Folder and file commands wait for a folder to suit them.
    for (QAction* a :
         {it.TBItem76, it.TBItem77, it.TBItem78, it.TBItem2, it.TBItem3, it.TBItem4, it.TBItem25, it.TBItem26,
          it.TBItem27, it.TBItem32, it.TBItem33, it.TBItem34, it.TBItem50, it.TBItem136})
        a->setEnabled(false);
    // Hidden from the start.
    for (QAction* a : {it.TBItem39, it.TBItem42, it.TBItem184, it.TBItem144, it.TBItem159, it.TBItem164,
                       it.TBItem171, it.TBItem8, it.TBItem24, it.TBItem23, it.TBItem22, it.TBItem70,
                       it.TBItem120, it.TBItem121, it.TBItem182, it.TBItem157})
        a->setVisible(false);

    // Zoom presets; the tag is the percentage.
    auto presetMenu = [this](const QString& objectName, const QString& presetName, const auto& presets) {
        // The tag is both the entry's data and the end of its name: the preset 25 under
        // "ZoomPreset%1" becomes ZoomPreset25. The two menus use different patterns, so a movie
        // preset and a picture preset of equal size have different names.
        auto* m = new QMenu(this);
        m->setObjectName(objectName);
        for (const ZoomPreset& preset : presets) {
            QAction* a = m->addAction(text(preset.caption));
            a->setObjectName(presetName.arg(preset.tag));
            a->setData(preset.tag);
        }
        return m;
    };
    m_ui.menus.TBSubmenuItem5Menu =
        presetMenu(QStringLiteral("TBSubmenuItem5Menu"), QStringLiteral("ZoomPreset%1"), pictureZoomPresets);
    // This item and TBSubmenuItem11 are made here and not left to the table, right beside the
    // menus they open.
    it.TBSubmenuItem5 = newItem(QStringLiteral("TBSubmenuItem5"), QStringLiteral("Zoom: 0100%"),
                                QStringLiteral("Zoom presets"));
    it.TBSubmenuItem5->setMenu(m_ui.menus.TBSubmenuItem5Menu);

    m_ui.menus.TBSubmenuItem11Menu = presetMenu(QStringLiteral("TBSubmenuItem11Menu"),
                                                QStringLiteral("MovieZoomPreset%1"), movieZoomPresets);
    it.TBSubmenuItem11 = newItem(QStringLiteral("TBSubmenuItem11"), QStringLiteral("Zoom: 0100%"),
                                 QStringLiteral("Zoom presets"));
    it.TBSubmenuItem11->setMenu(m_ui.menus.TBSubmenuItem11Menu);

    // The home folder button's drop-down.
    m_ui.menus.TBSubmenuItem6Menu = new QMenu(this);
    // The menu starts empty and is filled by rebuildRecentFolderMenus. It is attached already now
    // because addItems checks for a menu when it gives the button its popup mode.
    m_ui.menus.TBSubmenuItem6Menu->setObjectName(QStringLiteral("TBSubmenuItem6Menu"));
    it.TBSubmenuItem6->setMenu(m_ui.menus.TBSubmenuItem6Menu);
}

namespace {

// A menu's or toolbar's entries in order; a null entry is a separator.
void addEntries(QMenu* m, std::initializer_list<QAction*> entries) {
    // An action that was never created would show up as a separator and not as an error, so the
    // items must exist before this is called.
    for (QAction* a : entries) {
        if (a)
            m->addAction(a);
        else
            m->addSeparator();
    }
}

} // namespace

// The entries appear in the order of the calls, which is why the File and View menus are filled in
// pieces around their submenus. m_ui.menus keeps the menus for later use, such as the refilling of
// the recent folders.
void TMainForm::buildMenus(QWidget* menuBarParent) {
    const MainFormItems& it = m_ui.items;
    MainFormMenus& menus = m_ui.menus;
    auto* bar = new QMenuBar(menuBarParent);
    bar->setObjectName(QStringLiteral("TBToolbar1"));
    // On platforms with a menu bar outside the window, Qt would move the menus there; this keeps
    // the bar inside its panel.
    bar->setNativeMenuBar(false);
    // buildMenuBarPanel takes the bar from this member straight after the call.
    m_ui.top.TBToolbar1 = bar;

    auto addMenu = [&](const QString& objectName, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(objectName);
        m->setToolTipsVisible(false);
        return m;
    };
    // A submenu and its item share the design name.
    auto addSubmenu = [this](QMenu* parentMenu, QAction* MainFormItems::*item, const QString& objectName,
                             const QString& title) {
        // The item is the menu's own action, not one from newItem, so hiding or disabling it acts
        // on the whole submenu. It belongs to the submenu and lives as long as that does.
        QMenu* sub = parentMenu->addMenu(title);
        sub->setObjectName(objectName);
        sub->menuAction()->setObjectName(objectName);
        m_ui.items.*item = sub->menuAction();
        return sub;
    };
    constexpr QAction* separator = nullptr;

    menus.FileMenu = addMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addEntries(menus.FileMenu, {it.TBItem73});
    menus.TBSubmenuItem8 =
        addSubmenu(menus.FileMenu, &MainFormItems::TBSubmenuItem8, QStringLiteral("TBSubmenuItem8"),
                   QStringLiteral("Recent home folders"));
    addEntries(menus.FileMenu, {separator, it.TBItem132, it.TBItem5, it.TBItem184, separator, it.TBItem1});

    menus.EditMenu = addMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    addEntries(menus.EditMenu, {it.TBItem76, it.TBItem77, it.TBItem78, separator, it.TBItem2, it.TBItem3,
                                it.TBItem4, separator, it.TBItem6, separator, it.TBItem125});

    menus.ViewMenu = addMenu(QStringLiteral("ViewMenu"), QStringLiteral("&View"));
    addEntries(menus.ViewMenu, {it.TBItem79, it.TBItem80, it.TBItem81, separator, it.TBItem35, it.TBItem36,
                                it.TBItem37, it.TBItem38, separator});
    menus.TBSubmenuItem9 = addSubmenu(menus.ViewMenu, &MainFormItems::TBSubmenuItem9,
                                      QStringLiteral("TBSubmenuItem9"), QStringLiteral("File list columns"));
    addEntries(menus.TBSubmenuItem9, {it.TBItem39, it.TBItem40, it.TBItem41, it.TBItem42});
    menus.TBSubmenuItem10 =
        addSubmenu(menus.ViewMenu, &MainFormItems::TBSubmenuItem10, QStringLiteral("TBSubmenuItem10"),
                   QStringLiteral("Multimedia File types"));
    addEntries(menus.TBSubmenuItem10, {it.TBItem104, it.TBItem105, it.TBItem107, it.TBItem106});
    // This cannot be done with the other hidden items in createItems, because the submenu's action
    // exists only from the call above.
    m_ui.items.TBSubmenuItem10->setVisible(false);
    menus.ViewMenu->addSeparator();
    menus.ViewZoomMenu = addSubmenu(menus.ViewMenu, &MainFormItems::ViewZoomMenu,
                                    QStringLiteral("ViewZoomMenu"), QStringLiteral("Zoom"));
    addEntries(menus.ViewZoomMenu, {it.TBItem74, it.TBItem75, it.TBItem71, it.TBItem72});
    addEntries(menus.ViewMenu,
               {separator, it.TBItem10, it.TBItem30, it.TBItem144, it.TBItem159, it.TBItem164, it.TBItem171,
                separator, it.TBItem8, it.TBItem7, it.TBItem9, separator, it.TBItem45});

    menus.HelpMenu = addMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    addEntries(menus.HelpMenu, {it.TBItem11, separator, it.TBItem13, it.TBItem14, separator, it.TBItem12});
}

// These menus are only built and stored here. They reuse the actions of createItems, so a command
// needs no further connection for its place in a popup.
void TMainForm::buildPopupMenus() {
    const MainFormItems& it = m_ui.items;
    constexpr QAction* separator = nullptr;
    auto popup = [this](const QString& objectName, std::initializer_list<QAction*> entries) {
        auto* m = new QMenu(this);
        m->setObjectName(objectName);
        addEntries(m, entries);
        return m;
    };
    // Built but attached to no control in this release.
    m_ui.menus.TBPopupMenu2 =
        popup(QStringLiteral("TBPopupMenu2"), {it.TBItem39, it.TBItem40, it.TBItem41, it.TBItem42});
    // The file commands have items of their own here, TBItem52, TBItem82 and TBItem83, which
    // connectFileHandlers ties to the same handlers as the Edit menu and the toolbar.
    m_ui.menus.TBPopupMenu3 =
        popup(QStringLiteral("TBPopupMenu3"),
              {it.TBItem52, it.TBItem82, it.TBItem83, separator, it.TBItem84, separator, it.TBItem96});
    // The same holds for the folder commands: TBItem85, TBItem87 and TBItem86 add, rename and
    // delete through the handlers set in connectFolderHandlers.
    m_ui.menus.TBPopupMenu4 =
        popup(QStringLiteral("TBPopupMenu4"),
              {it.TBItem85, it.TBItem87, it.TBItem86, separator, it.TBItem88, separator, it.TBItem95});
    m_ui.menus.TBPopupMenu5 = popup(QStringLiteral("TBPopupMenu5"),
                                    {it.TBItemCopyFile, it.TBItemMoveFile, separator, it.TBItemCancelDrop});
    // The annotation lists' menus.
    m_ui.menus.TBPopupMenu6 = popup(QStringLiteral("TBPopupMenu6"),
                                    {it.TBItem143, it.TBItem150, separator, it.TBItem137, it.TBItem142,
                                     separator, it.TBItem138, it.TBItem139, separator, it.TBItem148,
                                     it.TBItem149, separator, it.TBItem140, separator, it.TBItem141});
    m_ui.menus.TBPopupMenu7 =
        popup(QStringLiteral("TBPopupMenu7"),
              {it.TBItem155, it.TBItem157, separator, it.TBItem161, it.TBItem162, it.TBItem175, it.TBItem176,
               separator, it.TBItem158, it.TBItem160, it.TBItem173, it.TBItem174, separator, it.TBItem170,
               it.TBItem156, separator, it.TBItem172});
    m_ui.menus.TBPopupMenu8 =
        popup(QStringLiteral("TBPopupMenu8"),
              {it.TBItem165, it.TBItem166, it.TBItem177, separator, it.TBItem178, it.TBItem179, it.TBItem180,
               it.TBItem181, separator, it.TBItem169, separator, it.TBItem167, it.TBItem168});
    // TBItem91, TBItem94 and TBItem92 share their handlers with items of the Help menu.
    m_ui.menus.TBPopupMenu1 =
        popup(QStringLiteral("TBPopupMenu1"), {it.TBItem90, it.TBItem43, separator, it.TBItem91, it.TBItem94,
                                               it.TBItem92, separator, it.TBItem93});
}

// Adds the actions and then dresses the buttons Qt made for them. Menus must be attached to their
// actions beforehand, or the popup mode below is not set.
void TMainForm::addItems(QToolBar* bar, std::initializer_list<QAction*> entries) {
    for (QAction* a : entries) {
        if (!a) {
            bar->addSeparator();
            continue;
        }
        bar->addAction(a);
        // The button is named after its action, so TBItem25 gets the button TBItem25Button.
        if (QWidget* button = bar->widgetForAction(a)) {
            button->setObjectName(a->objectName() + QStringLiteral("Button"));
            if (a->menu()) {
                // The home folder button is split: a click on it triggers the action and so the
                // folder dialog, while its arrow opens the menu. The other buttons with a menu
                // open it on any click.
                if (auto* tool = qobject_cast<QToolButton*>(button))
                    tool->setPopupMode(a == m_ui.items.TBSubmenuItem6 ? QToolButton::MenuButtonPopup
                                                                      : QToolButton::InstantPopup);
            }
            // A button without a caption would have no name for a screen reader, so it is given
            // the tooltip.
            if (a->text().isEmpty())
                button->setAccessibleName(a->toolTip());
        }
    }
}

// Builds both lists anew from m_recentHomeFolders, which must be changed before the call.
void TMainForm::rebuildRecentFolderMenus() {
    QMenu* recent = m_ui.menus.TBSubmenuItem8;
    QMenu* home = m_ui.menus.TBSubmenuItem6Menu;
    // clear deletes the entries the menu owns, here the recent folders. The fixed items put back
    // into the home menu belong to the window and survive.
    recent->clear();
    home->clear();
    const MainFormItems& it = m_ui.items;
    // The closing null puts a separator between the fixed commands and the folders.
    addEntries(home, {it.TBItem29, it.TBItem190, it.TBItem151, it.TBItem152, nullptr});
    const int count = m_recentHomeFolders.count();
    for (int i = 0; i < count; ++i) {
        // For the first folder, /data/a&b, the caption below becomes "&1 /data/a&&b": the single &
        // marks the key 1 and the doubled one is shown as a plain &. Both parts go into one arg
        // call, so a %1 or %2 inside a path is not replaced.
        const QString path = m_recentHomeFolders.item(i);
        // The accelerator number, then the full path (with "&" kept literal).
        const QString caption = QStringLiteral("&%1 %2").arg(
            QString::number(i + 1), QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        for (QMenu* m : {recent, home}) {
            // Each menu gets an entry of its own, because clear deletes what its menu owns.
            QAction* a = m->addAction(caption);
            // connectFolderHandlers knows the entries by the start of this name and takes the
            // folder from the data, so neither may change alone.
            a->setObjectName(QStringLiteral("TBMRUList1Item%1").arg(i));
            a->setData(path);
            a->setStatusTip(path);
        }
    }
    // With no folders the submenu is greyed out. The home menu stays open to use, as it still has
    // its fixed commands.
    recent->setEnabled(count > 0);
}

} // namespace vistrel
