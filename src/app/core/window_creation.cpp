/*
 * Gives the window's record its starting values and later checks the remembered folder.
 * InitialiseMainWindowState() overwrites what it finds, the two process-wide movie positions
 * included, so it has to run before saved settings are put into the record.
 * ValidateRememberedDirectory() is of use only after that, once FDirectory may differ from the
 * program folder.
 */
#include "app/core/window_creation.h"

namespace vistrel {

void InitialiseMainWindowState(MainWindowState& state, const Rect& virtualScreen, const QString& programFolder) {
    // The plain values repeat the member initialisers of MainWindowState, so a changed default
    // must be changed in both places.
    state.DefSaveJpegProgressive = false;
    state.DefSaveJpegQuality = 85;
    state.RewindMediaWhenStopped = true;
    state.LoopMediaStyle = 0;
    state.LoopMediaCount = 2;
    state.FThreshold = 10;
    state.FSnapToDesk = true;
    state.LoadLastImage = true;
    state.FileKindFilter = 0;
    FillMediaKindTable(state.MediaKindTable);
    NewCaptionMarkOut = 1;
    MediaPosition = 1;
    state.ViewMode = 1;
    state.HotShotCount = 0;
    state.HotSpotCount = 0;
    state.MovieCaptionCount = 0;
    state.HotSpotUnderMouse = -1;
    state.FDirectory = programFolder;
    // Small mode starts as a 213-wide strip down the left of the virtual screen.
    state.PrevWindowsRect_sm = Rect{virtualScreen.Left, virtualScreen.Top, virtualScreen.Left + 213,
                                    virtualScreen.Top + virtualScreen.height()};
    // The virtual screen's left edge may be negative, so the right edge is not simply the width:
    // Left -1920 and width 3840 give 1920.
    state.FullScreenRect = Rect{virtualScreen.Left, virtualScreen.Top, virtualScreen.Left + virtualScreen.width(),
                                virtualScreen.Top + virtualScreen.height()};
    state.LastSelectedPath = programFolder;
}

void ValidateRememberedDirectory(MainWindowState& state, const QString& programFolder,
                                 const std::function<bool(const QString&)>& directoryExists) {
    // The program folder is taken as it is, without asking directoryExists about it.
    if (!directoryExists(state.FDirectory))
        state.FDirectory = programFolder;
}

} // namespace vistrel
