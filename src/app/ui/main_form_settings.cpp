// What the settings store reads from and sets on the main window.
#include "app/ui/grip_splitter.h"
#include "app/ui/main_form.h"
#include "app/ui/vistrel_application.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"

#include <QHeaderView>
#include <QTreeView>

namespace vistrel {

bool TMainForm::isMaximized() const {
    return windowState() & Qt::WindowMaximized;
}

void TMainForm::setMaximized() {
    setWindowState(windowState() | Qt::WindowMaximized);
}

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

bool TMainForm::showHint() const {
    return VistrelApplication::showHint();
}
void TMainForm::setShowHint(bool value) {
    VistrelApplication::setShowHint(value);
}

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

} // namespace vistrel
