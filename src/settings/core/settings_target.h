#pragma once

#include "app/core/main_window_state.h"

#include <QString>

namespace vistrel {

class RecentFolders;

// What the settings store reads and sets on the rest of the program. The main
// window implements it; tests use a plain fake. Setters have no side effects
// beyond storing the value (the tray flags in particular act later).
class SettingsTarget {
public:
    virtual ~SettingsTarget() = default;

    virtual MainWindowState& state() = 0;

    // Window geometry: Left, Top, Width, Height as the window reports them.
    virtual bool isMaximized() const = 0;
    virtual void setMaximized() = 0;
    virtual qint32 windowLeft() const = 0;
    virtual qint32 windowTop() const = 0;
    virtual qint32 windowWidth() const = 0;
    virtual qint32 windowHeight() const = 0;
    virtual void setWindowLeft(qint32 value) = 0;
    virtual void setWindowTop(qint32 value) = 0;
    virtual void setWindowWidth(qint32 value) = 0;  // the window's minimum still applies
    virtual void setWindowHeight(qint32 value) = 0; // the window's minimum still applies

    virtual bool showHint() const = 0;
    virtual void setShowHint(bool value) = 0;

    virtual bool minimizeToTray() const = 0;
    virtual void setMinimizeToTray(bool value) = 0;
    virtual bool startMinimized() const = 0;
    virtual void setStartMinimized(bool value) = 0;

    virtual qint32 panelFoldersHeight() const = 0;
    virtual void setPanelFoldersHeight(qint32 value) = 0;
    virtual qint32 panelSideWidth() const = 0;
    virtual void setPanelSideWidth(qint32 value) = 0;
    virtual qint32 panelNotesHeight() const = 0;
    virtual void setPanelNotesHeight(qint32 value) = 0;

    // Start folders of the open-pictures dialog `opd` and the save dialog `sd`.
    virtual QString openDialogInitialDir() const = 0;
    virtual void setOpenDialogInitialDir(const QString& value) = 0;
    virtual QString saveDialogInitialDir() const = 0;
    virtual void setSaveDialogInitialDir(const QString& value) = 0;

    // Folder tree: its custom root path and the selected folder's path (empty
    // when nothing, or no file-system folder, is selected).
    virtual QString treeCustomRootPath() const = 0;
    virtual QString treeSelectedPath() const = 0;

    // The recent home folders list `TBMRUList1`.
    virtual RecentFolders& recentHomeFolders() = 0;

    virtual qint32 fileListSortColumn() const = 0;
    virtual void setFileListSortColumn(qint32 value) = 0;

    virtual bool directoryExists(const QString& path) const = 0;
};

} // namespace vistrel
