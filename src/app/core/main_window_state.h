#pragma once

#include "app/core/rect.h"
#include "browser/core/media_kinds.h"

#include <QString>

namespace vistrel {

// The main window's own fields, in the order the window declares them, with
// their values at creation. Every subsystem reads and writes the fields it
// needs through this record; the window owns it for its whole life.
struct MainWindowState {
    Rect WorkArea;
    QString LastPassword;
    bool Updating = false;
    bool FileListRightButtonDown = false;
    bool TreeDragActive = false;
    bool ShownOnce = false;
    bool DefSaveJpegProgressive = false;
    qint32 DefSaveJpegQuality = 85;
    qint32 ViewMode = 1; // 0 small, 1 normal, 2 full screen
    Rect PrevWindowsRect_sm;
    Rect NormalWindowRect;
    Rect FullScreenRect;
    QString LastSelectedPath;
    QString LastHomePath;
    QString FDirectory;
    QString CurrentViewFileName;
    bool RewindMediaWhenStopped = true;
    qint32 LoopMediaStyle = 0;
    qint32 LoopMediaCount = 2;
    qint32 FileKindFilter = 0;
    qint32 HotShotCount = 0;
    qint32 HotSpotCount = 0;
    qint32 MovieCaptionCount = 0;
    bool AnnotationsModified = false;
    bool ImageTransformed = false;
    bool StartupRestore = false;
    bool AlwaysFitToWindow = false;
    bool FSnapToDesk = true;
    qint32 FThreshold = 10;
    bool LoadLastImage = true;
    bool SlideShowLoop = false;
    qint32 SlideShowDelay = 0;
    bool MovieMode = false;
    bool ShowMovieFiles = false; // movies and sounds listed and played
    MediaKindRows MediaKindTable;
    QString MediaFileCaption;
    qint32 HotSpotUnderMouse = -1;
};

// Two process-wide movie positions (100-nanosecond units) of the annotation
// lists; window creation sets both to 1.
extern qint64 MediaPosition;
extern qint64 NewCaptionMarkOut;

} // namespace vistrel
