#pragma once

#include "app/core/main_window_state.h"

#include <functional>

namespace vistrel {

// The window's creation values that do not depend on widgets: option defaults,
// the media-kind table, the movie positions, the remembered rectangles from
// the virtual screen and the program folder as the default paths.
void InitialiseMainWindowState(MainWindowState& state, const Rect& virtualScreen, const QString& programFolder);

// After the settings are loaded: a remembered directory that no longer exists
// falls back to the program folder.
void ValidateRememberedDirectory(MainWindowState& state, const QString& programFolder,
                                 const std::function<bool(const QString&)>& directoryExists);

// Start hidden in the tray only where a notification area exists to bring the
// window back from; otherwise the window starts normally.
inline bool StartHiddenInTray(bool startMinimized, bool trayAvailable) {
    return startMinimized && trayAvailable;
}

} // namespace vistrel
