// What the settings store reads from and sets on the main window.
#include "app/ui/grip_splitter.h"
#include "app/ui/help/help_windows.h"
#include "app/ui/main_form.h"
#include "app/ui/vistrel_application.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "settings/core/settings_dialog_rules.h"
#include "settings/ui/settings_form.h"

#include <QAction>
#include <QHeaderView>
#include <QStatusBar>
#include <QTreeView>

namespace vistrel {

// Tests one bit of the state, so it also holds while other flags are set, as for a minimized
// window that was maximized before.
bool TMainForm::isMaximized() const {
    return windowState() & Qt::WindowMaximized;
}

// Adds the flag to the present state instead of replacing it, so a minimized or full-screen flag
// already set stays.
void TMainForm::setMaximized() {
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Left and top are the frame's corner, width and height the client area's without the frame. The
// setters use move() and resize(), which count the same way, so stored values can be set again
// without the window creeping by the frame's size.
qint32 TMainForm::windowLeft() const {
    return pos().x();
}
qint32 TMainForm::windowTop() const {
    return pos().y();
}
qint32 TMainForm::windowWidth() const {
    return width();
}
qint32 TMainForm::windowHeight() const {
    return height();
}

// Each setter changes one value and takes the other from the window as it is now, so the four can
// be called in any order.
void TMainForm::setWindowLeft(qint32 value) {
    move(value, pos().y());
}
void TMainForm::setWindowTop(qint32 value) {
    move(pos().x(), value);
}
// The window's minimum size still applies, as for any resize.
void TMainForm::setWindowWidth(qint32 value) {
    resize(value, height());
}
void TMainForm::setWindowHeight(qint32 value) {
    resize(width(), value);
}

// The flag belongs to the application, not to this window; setShowHint() writes to the same place.
bool TMainForm::showHint() const {
    return VistrelApplication::showHint();
}
void TMainForm::setShowHint(bool value) {
    VistrelApplication::setShowHint(value);
}

// The height is kept in the member as well as applied, since TBItem80Click() calls
// applyPanelSizes() again on the way back to the normal layout.
void TMainForm::setPanelFoldersHeight(qint32 value) {
    m_panelFoldersHeight = value;
    applyPanelSizes();
}

void TMainForm::setPanelSideWidth(qint32 value) {
    m_panelSideWidth = value;
    applyPanelSizes();
}

void TMainForm::setPanelNotesHeight(qint32 value) {
    m_panelNotesHeight = value;
    applyPanelSizes();
}

// Until first show points the tree at them, the folders to keep are the ones read.
QString TMainForm::treeCustomRootPath() const {
    return m_state.ShownOnce ? m_ui.side.vet->customRootPath() : m_state.LastHomePath;
}

QString TMainForm::treeSelectedPath() const {
    return m_state.ShownOnce ? m_ui.side.vet->selectedPath() : m_state.LastSelectedPath;
}

qint32 TMainForm::fileListSortColumn() const {
    return m_ui.side.fvet->sortColumn();
}

void TMainForm::setFileListSortColumn(qint32 value) {
    m_ui.side.fvet->setSortColumn(value);
}

bool TMainForm::directoryExists(const QString& path) const {
    return m_env.directoryExists(path);
}

} // namespace vistrel

namespace vistrel {

bool TMainForm::treeHasSelection() const {
    return m_ui.side.vet->hasSelection();
}
bool TMainForm::treeHasFocusedNode() const {
    return m_ui.side.vet->currentIndex().isValid();
}

// The item's mark, the panel and the splitter's handle change together. setChecked() does not emit
// triggered(), so handlers connected to that signal do not run from here.
void TMainForm::setFoldersShown(bool shown) {
    m_ui.items.TBItem10->setChecked(shown);
    m_ui.side.PanelFolders->setVisible(shown);
    m_ui.side.Splitter1->setVisible(shown);
}

void TMainForm::setNotesShown(bool shown) {
    m_ui.items.TBItem30->setChecked(shown);
    m_ui.picture.PanelNotes->setVisible(shown);
    m_ui.picture.Splitter4->setVisible(shown);
}

// The mark matters beyond the menu: TBItem79Click() and TBItem80Click() read it to decide whether
// the toolbar shows after a change of layout.
void TMainForm::setMainToolbarShown(bool shown) {
    m_ui.items.TBItem7->setChecked(shown);
    m_ui.top.PanelMainToolbar->setVisible(shown);
}

void TMainForm::setStatusBarShown(bool shown) {
    m_ui.items.TBItem9->setChecked(shown);
    m_ui.status.sb->setVisible(shown);
}

// Two items carry the hint mark, and both must follow the flag. The window's own copy is read back
// after the flag is set, so the order counts.
void TMainForm::setHintsShown(bool shown) {
    m_ui.items.TBItem45->setChecked(shown);
    setShowHint(shown);
    m_ui.items.TBItem44->setChecked(shown);
    m_windowShowHint = showHint();
}

// Settings and preferences: a new dialog each time, filled from the window as
// it is now; only its Save changes the window.
void TMainForm::TBItem6Click() {
    // Passes the dialog's changes on to the window. As a class local to a member function, it may
    // reach the form's private members.
    class Target final : public SettingsDialogTarget {
    public:
        explicit Target(TMainForm& form) : f(form) {}
        qint32 viewMode() const override { return f.m_state.ViewMode; }
        void setFoldersShown(bool shown) override { f.setFoldersShown(shown); }
        void setNotesShown(bool shown) override { f.setNotesShown(shown); }
        void setMainToolbarShown(bool shown) override { f.setMainToolbarShown(shown); }
        void setStatusBarShown(bool shown) override { f.setStatusBarShown(shown); }
        void setHintsShown(bool shown) override { f.setHintsShown(shown); }
        // Only stores the values; moveEvent() reads them at the next move, so the window does not
        // jump now.
        void setSnapping(bool snapToDesk, qint32 threshold) override {
            f.m_state.FSnapToDesk = snapToDesk;
            f.m_state.FThreshold = threshold;
        }
        void setLoadLastImage(bool load) override { f.m_state.LoadLastImage = load; }
        void setTrayFlags(bool startMinimized, bool minimizeToTray) override {
            f.setStartMinimized(startMinimized);
            f.setMinimizeToTray(minimizeToTray);
        }
        // TBItem5Click() reads both for each copy it saves.
        void setJpegDefaults(bool progressive, qint32 quality) override {
            f.m_state.DefSaveJpegProgressive = progressive;
            f.m_state.DefSaveJpegQuality = quality;
        }
        void setMoviesAndSoundsShown(bool shown) override { f.setMoviesAndSoundsShown(shown); }

    private:
        TMainForm& f;
    };

    SettingsDialogValues present;
    // isHidden() asks about the panel's own flag, where isVisible() would also be false under a
    // hidden parent. In full screen PanelSide is hidden, yet the folders still count as shown.
    present.showFolders = !m_ui.side.PanelFolders->isHidden();
    present.showNotes = !m_ui.picture.PanelNotes->isHidden();
    present.showMainToolbar = !m_ui.top.PanelMainToolbar->isHidden();
    present.showStatusBar = !m_ui.status.sb->isHidden();
    present.showHints = showHint();
    present.snapToDesk = m_state.FSnapToDesk;
    present.snapThreshold = m_state.FThreshold;
    present.loadLastImage = m_state.LoadLastImage;
    present.startMinimized = m_startMinimized;
    present.minimizeToTray = m_minimizeToTray;
    present.jpegProgressive = m_state.DefSaveJpegProgressive;
    present.jpegQuality = m_state.DefSaveJpegQuality;
    present.showMoviesAndSounds = m_state.ShowMovieFiles;

    SettingsFormOptions options;
    options.trayAvailable = m_env.trayAvailable();
    // False on Wayland, where the window's position is not known and snapping cannot work.
    options.positionsKnown = snappingPossible();
    options.help = [] { ShowHelpTopic(QStringLiteral("Using Vistrel\\Settings.htm")); };

    // A local object is enough here, because exec() returns only once the dialog is closed.
    Target target(*this);
    auto* dialog = new TSettings(present, target, std::move(options), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal, so that the help it opens still takes input.
    dialog->setWindowModality(Qt::WindowModal);
    // With WA_DeleteOnClose the dialog is deleted by the time this returns, so the pointer must
    // not be used afterwards.
    dialog->exec();
}

void TMainForm::connectSettingsHandlers() {
    for (QAction* a : {m_ui.items.TBItem6, m_ui.items.TBItem18})
        connect(a, &QAction::triggered, this, &TMainForm::TBItem6Click);
}

} // namespace vistrel
