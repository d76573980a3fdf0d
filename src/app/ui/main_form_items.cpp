// The main window's menu items and toolbar buttons: one QAction per item,
// named by its design name, with its caption, hint, shortcut and state.
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace vistrel {

namespace {

QString text(const char* s) { return QString::fromUtf8(s); }

struct ItemDesign {
    const char* name;
    const char* caption;
    const char* hint; // empty: the caption serves as hint
    const char* icon; // file under :/icons, without ".png"
};

// Every item of the window. Several items may run one command; each item is
// its own action so that each keeps its own caption, mark and visibility.
const ItemDesign itemDesigns[] = {
    // File menu
    {"TBItem73", "Select a home folder", "Choose a new home folder", "home"},
    {"TBItem132", "Batch process selected images...", "Batch process selected images", "batch"},
    {"TBItem5", "Save selected file to ...", "Save a copy of file to ...", "save"},
    {"TBItem184", "Protect folder", "Protect the selected folder with a password", ""},
    {"TBItem1", "Exit", "Close Vistrel", "close"},
    // Edit menu
    {"TBItem76", "Add a new folder", "", "add-folder"},
    {"TBItem77", "Rename selected folder", "", "rename-folder"},
    {"TBItem78", "Delete selected folder", "", "delete-folder"},
    {"TBItem2", "Add a file", "", "add-file"},
    {"TBItem3", "Rename selected file", "", "rename-file"},
    {"TBItem4", "Delete selected file", "", "delete-file"},
    {"TBItem6", "Settings and preferences", "Change the settings and preferences of Vistrel", "settings"},
    {"TBItem125", "Render text on image...", "Add text to image", "add-text"},
    // View menu
    {"TBItem79", "Small view mode", "", "small-mode"},
    {"TBItem80", "Normal view mode", "", "normal-mode"},
    {"TBItem81", "Full screen view mode", "", "full-screen"},
    {"TBItem35", "First file", "", "first"},
    {"TBItem36", "Last file", "", "last"},
    {"TBItem37", "Previous file", "", "previous"},
    {"TBItem38", "Next file", "", "next"},
    {"TBItem39", "File number", "", ""},
    {"TBItem40", "File size", "", ""},
    {"TBItem41", "Date and time", "", ""},
    {"TBItem42", "Time", "", ""},
    {"TBItem104", "Show all types", "", ""},
    {"TBItem105", "Only show Image files", "", "show-images"},
    {"TBItem107", "Only show Movie files", "", "show-movies"},
    {"TBItem106", "Only show Sound files", "", "show-sounds"},
    {"TBItem74", "Zoom in", "", "zoom-in"},
    {"TBItem75", "Zoom out", "", "zoom-out"},
    {"TBItem71", "Original size", "", "original-size"},
    {"TBItem72", "Fit to window", "", "fit"},
    {"TBItem10", "Show folders", "Show or hide the folders", "folders"},
    {"TBItem30", "Show image notes", "Show or hide the image notes", "notes"},
    {"TBItem144", "Show movie hot shots", "", "clips"},
    {"TBItem159", "Show movie hot spots", "", "hot-spots"},
    {"TBItem164", "Show movie captions", "", "captions"},
    {"TBItem171", "Show hot spots on screen", "", ""},
    {"TBItem8", "Show image preview", "", ""},
    {"TBItem7", "Show main toolbar", "Show or hide the main toolbar", ""},
    {"TBItem9", "Show status bar", "Show or hide the status bar", ""},
    {"TBItem45", "Show mouse tooltips", "Show or hide mouse tooltips", "tooltips"},
    // Help menu
    {"TBItem11", "Help on Vistrel", "Open the Vistrel help", "help"},
    {"TBItem13", "Send an email to Torvenna", "", "mail"},
    {"TBItem14", "Visit Torvenna Web site", "", "web"},
    {"TBItem12", "About Vistrel", "About Torvenna Vistrel", ""},
    // Main toolbar
    {"TBItem19", "Small mode", "Small view mode", "small-mode"},
    {"TBItem20", "Normal mode", "Normal view mode", "normal-mode"},
    {"TBItem21", "Full screen", "Full screen view mode", "full-screen"},
    {"TBItem89", "Show notes", "Show or hide the image notes", "notes"},
    {"TBItem68", "show folders", "Show or hide the folders", "folders"},
    {"TBItem69", "Save image to", "Save a copy of file to ...", "save"},
    {"TBItem18", "Settings", "Settings and preferences", "settings"},
    // Media-kind toolbar
    {"TBItem122", "Show image files", "", "show-images"},
    {"TBItem123", "Show movie files", "", "show-movies"},
    {"TBItem124", "Show sound files", "", "show-sounds"},
    {"TBItem134", "Add text", "Add text to image", "add-text"},
    {"TBItem135", "batch", "Batch process selected images", "batch"},
    {"TBItem163", "hot spots", "Hot Spots", "hot-spots"},
    {"TBItem183", "save script", "Save script", "save-script"},
    {"TBItem136", "show clips", "Show or Hide video hot shots", "clips"},
    {"TBItem182", "", "Video captions", "captions"},
    // Tooltip, mail, web and help buttons
    {"TBItem44", "Tooltips", "Show or hide mouse tooltips", "tooltips"},
    {"TBItem101", "Send an email to Torvenna", "", "mail"},
    {"TBItem100", "Visit Torvenna web site", "", "web"},
    {"TBItem99", "Help", "Help on Vistrel", "help"},
    // Folders header bar
    {"TBSubmenuItem6", "Home folder", "Choose a new home folder", "home"},
    {"TBItem29", "Open a new Home folder", "", "home"},
    {"TBItem190", "Select as home folder", "Make the selected folder the home folder", ""},
    {"TBItem151", "Desktop", "Show the whole desktop", ""},
    {"TBItem152", "My Computer", "Show the whole computer", ""},
    {"TBItem25", "Add folder", "Add a new folder", "add-folder"},
    {"TBItem26", "Rename folder", "Rename selected folder", "rename-folder"},
    {"TBItem27", "Delete folder", "Delete selected folder", "delete-folder"},
    {"TBItem28", "Help", "Help on folders and files", "help"},
    // Files header bar
    {"TBItem32", "Add file", "Add a file", "add-file"},
    {"TBItem33", "Rename file", "Rename selected file", "rename-file"},
    {"TBItem34", "Delete file", "Delete selected file", "delete-file"},
    {"TBItem31", "Help", "Help on folders and files", "help"},
    // Picture toolbar
    {"TBItem24", "small view mode", "Small view mode", "small-mode"},
    {"TBItem23", "Back to normal view mode", "", "normal-mode"},
    {"TBItem22", "Full screen", "Full screen view mode", "full-screen"},
    {"TBItem98", "flip horiz", "Flip horizontal", "flip-horizontal"},
    {"TBItem97", "flip vert", "Flip vertical", "flip-vertical"},
    {"TBItem15", "Rotate", "Rotate image", "rotate"},
    {"TBItem46", "First", "First image (Home)", "first"},
    {"TBItem47", "Previous", "Previous image (PgUp)", "previous"},
    {"TBItem48", "Next", "Next image (PgDn)", "next"},
    {"TBItem49", "Last", "Last image (End)", "last"},
    {"TBItem54", "Zoom in", "", "zoom-in"},
    {"TBItem55", "Zoom out", "", "zoom-out"},
    {"TBItem51", "Original size", "", "original-size"},
    {"TBItem53", "Best fit", "Fit to window", "fit"},
    {"TBItem50", "", "Unused", ""},
    {"TBItem70", "Close", "Close", "close"},
    // Movie panel toolbar
    {"TBItem120", "Small mode", "Small view mode", "small-mode"},
    {"TBItem121", "Normal view mode", "", "normal-mode"},
    {"TBItem126", "First", "First file (Home)", "first"},
    {"TBItem127", "Previous", "Previous file (PgUp)", "previous"},
    {"TBItem128", "Next", "Next file (PgDn)", "next"},
    {"TBItem129", "Last", "Last file (End)", "last"},
    {"TBItem130", "Zoom in", "", "zoom-in"},
    {"TBItem131", "Zoom out", "", "zoom-out"},
    {"TBItem133", "Original size", "", "original-size"},
    {"TBItem115", "Fit to window", "", "fit"},
    // Tray menu
    {"TBItem90", "Show Vistrel", "", ""},
    {"TBItem43", "Minimize Vistrel", "", ""},
    {"TBItem91", "Vistrel help", "", "help"},
    {"TBItem94", "Visit Torvenna web site", "", "web"},
    {"TBItem92", "About Vistrel", "", ""},
    {"TBItem93", "Close and Exit", "", "close"},
    // Pop-up menus that no control shows in this release
    {"TBItem85", "Add a new folder", "", "add-folder"},
    {"TBItem87", "Rename selected folder", "", "rename-folder"},
    {"TBItem86", "Delete selected folder", "", "delete-folder"},
    {"TBItem88", "Browse to a new home folder", "", "home"},
    {"TBItem95", "Show toolbar", "", ""},
    {"TBItem52", "Add a file", "", "add-file"},
    {"TBItem82", "Rename selected file", "", "rename-file"},
    {"TBItem83", "Delete selected file", "", "delete-file"},
    {"TBItem84", "Save a copy of file to ...", "", "save"},
    {"TBItem96", "Show toolbar", "", ""},
    {"TBItemCopyFile", "Copy file", "", ""},
    {"TBItemMoveFile", "Move file", "", ""},
    {"TBItemCancelDrop", "Cancel", "", ""},
};

struct ZoomPreset {
    const char* caption;
    int tag;
};
const ZoomPreset pictureZoomPresets[] = {{"25%", 25},   {"50%", 50},   {"75%", 75},   {"100%", 100},
                                         {"200%", 200}, {"300%", 300}, {"400%", 400}, {"500%", 500},
                                         {"600%", 600}, {"700%", 700}, {"800%", 800}, {"1000%", 1000}};
const ZoomPreset movieZoomPresets[] = {{"25%", 25},   {"50%", 50},  {"75%", 75},   {"100% original size", 100},
                                       {"150%", 150}, {"200% double size", 200}, {"300%", 300}, {"400%", 400}};

} // namespace

QAction* TMainForm::newItem(const QString& name, const QString& caption, const QString& hint, const QString& icon) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    const QString longHint = hint.isEmpty() ? caption : hint;
    action->setStatusTip(longHint);
    action->setToolTip(longHint);
    if (!icon.isEmpty())
        action->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(icon)));
    // Shortcuts act whatever panel or menu bar is hidden.
    addAction(action);
    m_items.insert(name, action);
    return action;
}

void TMainForm::createItems() {
    for (const ItemDesign& design : itemDesigns)
        newItem(text(design.name), text(design.caption), text(design.hint), text(design.icon));

    auto check = [this](const char* name, bool marked) {
        QAction* a = m_items.value(text(name));
        a->setCheckable(true);
        a->setChecked(marked);
    };
    for (const char* name : {"TBItem79", "TBItem81", "TBItem19", "TBItem21", "TBItem30"})
        check(name, false);
    for (const char* name : {"TBItem80", "TBItem20", "TBItem10", "TBItem7", "TBItem9", "TBItem45", "TBItem44",
                             "TBItem39", "TBItem40", "TBItem41", "TBItem42", "TBItem159", "TBItem164", "TBItem171",
                             "TBItem95", "TBItem96", "TBItem104"})
        check(name, true);
    for (const char* name : {"TBItem105", "TBItem106", "TBItem107", "TBItem144"})
        check(name, false);
    // The column items carry the column index, the filter items the filter.
    const std::pair<const char*, int> tags[] = {{"TBItem39", 0},  {"TBItem40", 1},  {"TBItem41", 3},
                                                {"TBItem42", 4},  {"TBItem104", 0}, {"TBItem105", 1},
                                                {"TBItem107", 2}, {"TBItem106", 3}, {"TBItem122", 1},
                                                {"TBItem123", 2}, {"TBItem124", 3}};
    for (const auto& [name, tag] : tags)
        m_items.value(text(name))->setData(tag);

    m_items.value(QStringLiteral("TBItem79"))->setShortcut(QKeySequence(Qt::Key_F4));
    m_items.value(QStringLiteral("TBItem80"))->setShortcut(QKeySequence(Qt::Key_F6));
    m_items.value(QStringLiteral("TBItem81"))->setShortcut(QKeySequence(Qt::Key_F7));
    m_items.value(QStringLiteral("TBItem37"))->setShortcut(QKeySequence(Qt::Key_PageUp));
    m_items.value(QStringLiteral("TBItem38"))->setShortcut(QKeySequence(Qt::Key_PageDown));
    m_items.value(QStringLiteral("TBItem74"))->setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    m_items.value(QStringLiteral("TBItem75"))->setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    m_items.value(QStringLiteral("TBItem71"))
        ->setShortcut(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus));
    m_items.value(QStringLiteral("TBItem72"))
        ->setShortcut(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus));
    m_items.value(QStringLiteral("TBItem11"))->setShortcut(QKeySequence(Qt::Key_F1));
    m_items.value(QStringLiteral("TBItem12"))->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F1));

    // Folder and file commands wait for a folder to suit them.
    for (const char* name : {"TBItem76", "TBItem77", "TBItem78", "TBItem2", "TBItem3", "TBItem4", "TBItem25",
                             "TBItem26", "TBItem27", "TBItem32", "TBItem33", "TBItem34", "TBItem50", "TBItem136"})
        m_items.value(text(name))->setEnabled(false);
    // Hidden from the start.
    for (const char* name : {"TBItem39", "TBItem42", "TBItem184", "TBItem144", "TBItem159", "TBItem164", "TBItem171", "TBItem8", "TBItem24",
                             "TBItem23", "TBItem22", "TBItem70", "TBItem120", "TBItem121", "TBItem182"})
        m_items.value(text(name))->setVisible(false);

    // Zoom presets; the tag is the percentage.
    auto* pictureZoom = new QMenu(this);
    pictureZoom->setObjectName(QStringLiteral("TBSubmenuItem5Menu"));
    for (const ZoomPreset& preset : pictureZoomPresets) {
        QAction* a = pictureZoom->addAction(text(preset.caption));
        a->setObjectName(QStringLiteral("ZoomPreset%1").arg(preset.tag));
        a->setData(preset.tag);
    }
    QAction* zoomMenu = newItem(QStringLiteral("TBSubmenuItem5"), QStringLiteral("Zoom: 0100%"),
                                QStringLiteral("Zoom presets"));
    zoomMenu->setMenu(pictureZoom);
    m_menus.insert(QStringLiteral("TBSubmenuItem5"), pictureZoom);

    auto* movieZoom = new QMenu(this);
    movieZoom->setObjectName(QStringLiteral("TBSubmenuItem11Menu"));
    for (const ZoomPreset& preset : movieZoomPresets) {
        QAction* a = movieZoom->addAction(text(preset.caption));
        a->setObjectName(QStringLiteral("MovieZoomPreset%1").arg(preset.tag));
        a->setData(preset.tag);
    }
    QAction* movieZoomMenu = newItem(QStringLiteral("TBSubmenuItem11"), QStringLiteral("Zoom: 0100%"),
                                     QStringLiteral("Zoom presets"));
    movieZoomMenu->setMenu(movieZoom);
    m_menus.insert(QStringLiteral("TBSubmenuItem11"), movieZoom);

    // The home folder button's drop-down.
    auto* homeMenu = new QMenu(this);
    homeMenu->setObjectName(QStringLiteral("TBSubmenuItem6Menu"));
    m_menus.insert(QStringLiteral("TBSubmenuItem6"), homeMenu);
    m_items.value(QStringLiteral("TBSubmenuItem6"))->setMenu(homeMenu);
}

void TMainForm::buildMenus(QWidget* menuBarParent) {
    auto* bar = new QMenuBar(menuBarParent);
    bar->setObjectName(QStringLiteral("TBToolbar1"));
    bar->setNativeMenuBar(false);
    registerControl(bar);

    auto addMenu = [&](const QString& objectName, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(objectName);
        m->setToolTipsVisible(false);
        m_menus.insert(objectName, m);
        return m;
    };
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (name[0] == '|')
                m->addSeparator();
            else
                m->addAction(m_items.value(text(name)));
        }
    };
    auto addSubmenu = [this](QMenu* parentMenu, const QString& objectName, const QString& title) {
        QMenu* sub = parentMenu->addMenu(title);
        sub->setObjectName(objectName);
        sub->menuAction()->setObjectName(objectName);
        m_menus.insert(objectName, sub);
        m_items.insert(objectName, sub->menuAction());
        return sub;
    };

    QMenu* file = addMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    add(file, {"TBItem73"});
    addSubmenu(file, QStringLiteral("TBSubmenuItem8"), QStringLiteral("Recent home folders"));
    add(file, {"|", "TBItem132", "TBItem5", "TBItem184", "|", "TBItem1"});

    QMenu* edit = addMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    add(edit, {"TBItem76", "TBItem77", "TBItem78", "|", "TBItem2", "TBItem3", "TBItem4", "|", "TBItem6", "|",
               "TBItem125"});

    QMenu* view = addMenu(QStringLiteral("ViewMenu"), QStringLiteral("&View"));
    add(view, {"TBItem79", "TBItem80", "TBItem81", "|", "TBItem35", "TBItem36", "TBItem37", "TBItem38", "|"});
    QMenu* columns = addSubmenu(view, QStringLiteral("TBSubmenuItem9"), QStringLiteral("File list columns"));
    add(columns, {"TBItem39", "TBItem40", "TBItem41", "TBItem42"});
    QMenu* kinds = addSubmenu(view, QStringLiteral("TBSubmenuItem10"), QStringLiteral("Multimedia File types"));
    add(kinds, {"TBItem104", "TBItem105", "TBItem107", "TBItem106"});
    m_items.value(QStringLiteral("TBSubmenuItem10"))->setVisible(false);
    view->addSeparator();
    QMenu* zoom = addSubmenu(view, QStringLiteral("ViewZoomMenu"), QStringLiteral("Zoom"));
    add(zoom, {"TBItem74", "TBItem75", "TBItem71", "TBItem72"});
    add(view, {"|", "TBItem10", "TBItem30", "TBItem144", "TBItem159", "TBItem164", "TBItem171", "|", "TBItem8",
               "TBItem7", "TBItem9", "|", "TBItem45"});

    QMenu* help = addMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    add(help, {"TBItem11", "|", "TBItem13", "TBItem14", "|", "TBItem12"});
}

void TMainForm::buildPopupMenus() {
    auto popup = [this](const QString& objectName, std::initializer_list<const char*> names) {
        auto* m = new QMenu(this);
        m->setObjectName(objectName);
        for (const char* name : names) {
            if (name[0] == '|')
                m->addSeparator();
            else
                m->addAction(m_items.value(text(name)));
        }
        m_menus.insert(objectName, m);
        return m;
    };
    // Built but attached to no control in this release.
    popup(QStringLiteral("TBPopupMenu2"), {"TBItem39", "TBItem40", "TBItem41", "TBItem42"});
    popup(QStringLiteral("TBPopupMenu3"), {"TBItem52", "TBItem82", "TBItem83", "|", "TBItem84", "|", "TBItem96"});
    popup(QStringLiteral("TBPopupMenu4"), {"TBItem85", "TBItem87", "TBItem86", "|", "TBItem88", "|", "TBItem95"});
    popup(QStringLiteral("TBPopupMenu5"), {"TBItemCopyFile", "TBItemMoveFile", "|", "TBItemCancelDrop"});
    m_trayMenu = popup(QStringLiteral("TBPopupMenu1"),
                       {"TBItem90", "TBItem43", "|", "TBItem91", "TBItem94", "TBItem92", "|", "TBItem93"});
}

void TMainForm::addItems(QToolBar* bar, const QStringList& names) {
    for (const QString& name : names) {
        if (name == QLatin1String("|")) {
            bar->addSeparator();
            continue;
        }
        QAction* a = m_items.value(name);
        Q_ASSERT(a);
        bar->addAction(a);
        if (QWidget* button = bar->widgetForAction(a)) {
            button->setObjectName(name + QStringLiteral("Button"));
            if (a->menu()) {
                if (auto* tool = qobject_cast<QToolButton*>(button))
                    tool->setPopupMode(name == QLatin1String("TBSubmenuItem6") ? QToolButton::MenuButtonPopup
                                                                               : QToolButton::InstantPopup);
            }
            if (a->text().isEmpty())
                button->setAccessibleName(a->toolTip());
        }
    }
}

void TMainForm::rebuildRecentFolderMenus() {
    QMenu* recent = m_menus.value(QStringLiteral("TBSubmenuItem8"));
    QMenu* home = m_menus.value(QStringLiteral("TBSubmenuItem6"));
    recent->clear();
    home->clear();
    for (const char* name : {"TBItem29", "TBItem190", "TBItem151", "TBItem152"})
        home->addAction(m_items.value(text(name)));
    home->addSeparator();
    const int count = m_recentHomeFolders.count();
    for (int i = 0; i < count; ++i) {
        const QString path = m_recentHomeFolders.item(i);
        // The accelerator number, then the full path (with "&" kept literal).
        const QString caption = QStringLiteral("&%1 %2").arg(
            QString::number(i + 1), QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        for (QMenu* m : {recent, home}) {
            QAction* a = m->addAction(caption);
            a->setObjectName(QStringLiteral("TBMRUList1Item%1").arg(i));
            a->setData(path);
            a->setStatusTip(path);
        }
    }
    recent->setEnabled(count > 0);
}

} // namespace vistrel
