#pragma once

#include <QString>
#include <QtGlobal>

namespace vistrel {

// The range of each number edit of the settings dialog.
struct EditRange {
    qint64 low;
    qint64 high;
};
inline constexpr EditRange SnapThresholdRange{1, 50};
inline constexpr EditRange JpegQualityRange{1, 100};

// An edit's text as a number: 0 when empty or not a whole number; a run of
// digits too long for 64 bits saturates instead of wrapping.
qint64 EditValue(const QString& text);

// The value in range, computed in 64 bits so that any stored value is safe.
qint32 ClampToRange(qint64 value, EditRange range);

// The text an edit shows after a keystroke: only a value above the range is
// pulled down at once, so that clearing the edit and typing again gives the
// number typed. Empty or too small texts wait for ClampedEditText.
QString TextAfterKeystroke(const QString& text, EditRange range);

// The text once the edit is left or the dialog saves: always in range.
QString ClampedEditText(const QString& text, EditRange range);

// What the dialog's controls hold.
struct SettingsDialogValues {
    bool showFolders = true;
    bool showNotes = false;
    bool showMainToolbar = true;
    bool showStatusBar = true;
    bool showHints = true;
    bool loadLastImage = true;
    bool startMinimized = false;
    bool minimizeToTray = true;
    bool snapToDesk = false;
    qint32 snapThreshold = 10;
    bool jpegProgressive = true;
    qint32 jpegQuality = 85;
    bool showMoviesAndSounds = false;

    bool operator==(const SettingsDialogValues&) const = default;
};

// The main window as the dialog changes it; each call goes through what the
// window's own toggles use, so the two never disagree.
class SettingsDialogTarget {
public:
    virtual ~SettingsDialogTarget() = default;
    virtual qint32 viewMode() const = 0;
    virtual void setFoldersShown(bool shown) = 0;
    virtual void setNotesShown(bool shown) = 0;
    virtual void setMainToolbarShown(bool shown) = 0;
    virtual void setStatusBarShown(bool shown) = 0;
    virtual void setHintsShown(bool shown) = 0;
    virtual void setSnapping(bool snapToDesk, qint32 threshold) = 0;
    virtual void setLoadLastImage(bool load) = 0;
    virtual void setTrayFlags(bool startMinimized, bool minimizeToTray) = 0;
    virtual void setJpegDefaults(bool progressive, qint32 quality) = 0;
    virtual void setMoviesAndSoundsShown(bool shown) = 0;
};

// Save: every value onto the window in a fixed order. In small mode the notes
// box is ignored, as that mode has no notes panel.
void ApplySettingsDialog(const SettingsDialogValues& values, SettingsDialogTarget& target);

} // namespace vistrel
