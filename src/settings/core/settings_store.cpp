/*
 * Copies the program's settings between a SettingsTarget and a key kept in a file, one named value
 * at a time. LoadSettings and SaveSettings open the key, hand it to loadValues or saveValues,
 * close it, and turn exceptions into a false result. Loading goes through readers that return an
 * optional, so a value that cannot be read leaves the target as it was. The value names tie the
 * two directions together: a name changed in one must be changed in the other. Some values live in
 * MainWindowState, others behind the target's own getters and setters.
 */
#include "settings/core/settings_store.h"

#include "settings/core/recent_folders.h"
#include "settings/core/registry_key.h"
#include "settings/core/settings_target.h"

#include <optional>

namespace vistrel {

namespace {

// Loading tries the numbers 20 down to 0, so at most 21 folders come back. Saving goes by the
// list's own count instead.
constexpr int HighestRecentNumber = 20;

QString name(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// Numbers start at 0, so the first folder of the list is stored as MRUHome0. Loading and saving
// both build the name here.
QString recentName(int number) {
    return QStringLiteral("MRUHome") + QString::number(number);
}

// Absent and wrong-typed values both read as nothing, so loading goes on.
std::optional<qint32> readInteger(const RegistryKey& key, const QString& valueName) {
    if (!key.valueExists(valueName))
        return std::nullopt;
    // Just RegistryError is swallowed here. Another exception leaves loadValues and ends the whole
    // load in LoadSettings.
    try {
        return key.readInteger(valueName);
    } catch (const RegistryError&) {
        return std::nullopt;
    }
}

// Booleans are read as integers: 0 is false and anything else is true, so a stored 2 reads as
// true. An absent value stays absent and does not turn into false.
std::optional<bool> readBool(const RegistryKey& key, const char* valueName) {
    const std::optional<qint32> value = readInteger(key, name(valueName));
    return value ? std::optional(*value != 0) : std::nullopt;
}

std::optional<QString> readText(const RegistryKey& key, const QString& valueName) {
    if (!key.valueExists(valueName))
        return std::nullopt;
    try {
        return key.readText(valueName);
    } catch (const RegistryError&) {
        return std::nullopt;
    }
}

// Calls store when there is a value and does nothing otherwise. What the target held before
// loading therefore serves as the default, and no defaults are kept here.
template <typename T, typename Apply> void applyIfRead(const std::optional<T>& value, Apply&& store) {
    if (value)
        store(*value);
}

// Sets values on the target as they are read, with no rollback: if an exception ends the load
// midway, those already set stay set.
void loadValues(SettingsTarget& target, const RegistryKey& key) {
    MainWindowState& state = target.state();
    auto integer = [&](const char* valueName) { return readInteger(key, name(valueName)); };
    auto boolean = [&](const char* valueName) { return readBool(key, valueName); };
    auto text = [&](const char* valueName) { return readText(key, name(valueName)); };

    // Must come before the bounds, which depend on it. A missing or false value does not undo a
    // maximized state the target already has.
    if (boolean("Maximized").value_or(false))
        target.setMaximized();
    // Asks the target rather than the stored value, so a window that was maximized before loading
    // also keeps its bounds untouched.
    if (!target.isMaximized()) {
        applyIfRead(integer("Top"), [&](qint32 v) { target.setWindowTop(v); });
        applyIfRead(integer("Left"), [&](qint32 v) { target.setWindowLeft(v); });
        applyIfRead(integer("Width"), [&](qint32 v) { target.setWindowWidth(v); });
        applyIfRead(integer("Height"), [&](qint32 v) { target.setWindowHeight(v); });
    }
    applyIfRead(boolean("Application.ShowHint"), [&](bool v) { target.setShowHint(v); });
    applyIfRead(boolean("SlideShowLoop"), [&](bool v) { state.SlideShowLoop = v; });
    applyIfRead(integer("SlideShowDelay"), [&](qint32 v) { state.SlideShowDelay = v; });
    applyIfRead(integer("FThreshold"), [&](qint32 v) { state.FThreshold = v; });
    applyIfRead(boolean("FSnapToDesk"), [&](bool v) { state.FSnapToDesk = v; });
    applyIfRead(boolean("LoadLastImage"), [&](bool v) { state.LoadLastImage = v; });
    applyIfRead(boolean("TrayIcon.MinimizeToTray"), [&](bool v) { target.setMinimizeToTray(v); });
    applyIfRead(boolean("TrayIcon.StartMinimized"), [&](bool v) { target.setStartMinimized(v); });
    applyIfRead(integer("PrevWindowsRect_sm.Top"), [&](qint32 v) { state.PrevWindowsRect_sm.Top = v; });
    applyIfRead(integer("PrevWindowsRect_sm.Left"), [&](qint32 v) { state.PrevWindowsRect_sm.Left = v; });
    applyIfRead(integer("PrevWindowsRect_sm.Right"), [&](qint32 v) { state.PrevWindowsRect_sm.Right = v; });
    applyIfRead(integer("PrevWindowsRect_sm.Bottom"), [&](qint32 v) { state.PrevWindowsRect_sm.Bottom = v; });
    applyIfRead(integer("PanelFolders.Height"), [&](qint32 v) { target.setPanelFoldersHeight(v); });
    applyIfRead(integer("PanelSide.Width"), [&](qint32 v) { target.setPanelSideWidth(v); });
    applyIfRead(integer("PanelNotes.Height"), [&](qint32 v) { target.setPanelNotesHeight(v); });
    applyIfRead(text("LastHomePath"), [&](const QString& v) { state.LastHomePath = v; });
    applyIfRead(text("LastSelectedPath"), [&](const QString& v) { state.LastSelectedPath = v; });
    applyIfRead(text("FDirectory"), [&](const QString& v) { state.FDirectory = v; });
    applyIfRead(text("opd.InitialDir"), [&](const QString& v) { target.setOpenDialogInitialDir(v); });
    applyIfRead(text("sd.InitialDir"), [&](const QString& v) { target.setSaveDialogInitialDir(v); });
    applyIfRead(text("CurrentViewFileName"), [&](const QString& v) { state.CurrentViewFileName = v; });
    applyIfRead(boolean("RewindMediaWhenStopped"), [&](bool v) { state.RewindMediaWhenStopped = v; });
    applyIfRead(integer("LoopMediaStyle"), [&](qint32 v) { state.LoopMediaStyle = v; });
    applyIfRead(integer("LoopMediaCount"), [&](qint32 v) { state.LoopMediaCount = v; });
    applyIfRead(boolean("DefSaveJpegProgressive"), [&](bool v) { state.DefSaveJpegProgressive = v; });
    applyIfRead(integer("DefSaveJpegQuality"), [&](qint32 v) { state.DefSaveJpegQuality = v; });
    applyIfRead(boolean("AlwaysFitToWindow"), [&](bool v) { state.AlwaysFitToWindow = v; });
    applyIfRead(boolean("ShowMovieFiles"), [&](bool v) { state.ShowMovieFiles = v; });

    // Highest number first, so each lower number lands above it and a folder
    // stored twice ends at its lowest number.
    for (int number = HighestRecentNumber; number >= 0; --number) {
        // A number with no value is passed over, so gaps in the numbering do no harm. A folder
        // that no longer exists is left out of the list, and the next save closes the gap it
        // leaves.
        const std::optional<QString> path = readText(key, recentName(number));
        if (path && target.directoryExists(*path))
            target.recentHomeFolders().add(*path);
    }
    applyIfRead(integer("fFileListViewSortCol"), [&](qint32 v) { target.setFileListSortColumn(v); });
}

// Writes the present settings under the names loadValues reads. The target is not const because
// state() and recentHomeFolders() are not, yet nothing on it is set here.
void saveValues(SettingsTarget& target, RegistryKey& key) {
    const MainWindowState& state = target.state();
    auto integer = [&](const char* valueName, qint32 value) { key.writeInteger(name(valueName), value); };
    auto boolean = [&](const char* valueName, bool value) { key.writeBool(name(valueName), value); };
    auto text = [&](const char* valueName, const QString& value) { key.writeText(name(valueName), value); };

    if (target.isMaximized()) {
        // The bounds of an earlier close stay for the next normal start.
        boolean("Maximized", true);
    } else {
        // In any other view mode the window's present bounds are not written, so the stored ones
        // survive. PrevWindowsRect_sm below is written in either case.
        if (state.ViewMode == 1) {
            integer("Top", target.windowTop());
            integer("Left", target.windowLeft());
            integer("Width", target.windowWidth());
            integer("Height", target.windowHeight());
        }
        integer("PrevWindowsRect_sm.Top", state.PrevWindowsRect_sm.Top);
        integer("PrevWindowsRect_sm.Left", state.PrevWindowsRect_sm.Left);
        integer("PrevWindowsRect_sm.Right", state.PrevWindowsRect_sm.Right);
        integer("PrevWindowsRect_sm.Bottom", state.PrevWindowsRect_sm.Bottom);
        boolean("Maximized", false);
    }
    boolean("Application.ShowHint", target.showHint());
    integer("FThreshold", state.FThreshold);
    integer("SlideShowDelay", state.SlideShowDelay);
    boolean("SlideShowLoop", state.SlideShowLoop);
    boolean("FSnapToDesk", state.FSnapToDesk);
    boolean("LoadLastImage", state.LoadLastImage);
    boolean("TrayIcon.MinimizeToTray", target.minimizeToTray());
    boolean("TrayIcon.StartMinimized", target.startMinimized());
    // Both paths come from the folder tree as it is now, while loading puts them in
    // state.LastHomePath and state.LastSelectedPath. Changing those fields therefore has no effect
    // on what is saved. With no folder selected, an empty text replaces the earlier path.
    text("LastHomePath", target.treeCustomRootPath());
    text("LastSelectedPath", target.treeSelectedPath());
    boolean("DefSaveJpegProgressive", state.DefSaveJpegProgressive);
    integer("DefSaveJpegQuality", state.DefSaveJpegQuality);
    boolean("RewindMediaWhenStopped", state.RewindMediaWhenStopped);
    integer("LoopMediaStyle", state.LoopMediaStyle);
    integer("LoopMediaCount", state.LoopMediaCount);
    text("FDirectory", state.FDirectory);
    integer("PanelFolders.Height", target.panelFoldersHeight());
    integer("PanelNotes.Height", target.panelNotesHeight());
    integer("PanelSide.Width", target.panelSideWidth());
    text("CurrentViewFileName", state.CurrentViewFileName);
    text("opd.InitialDir", target.openDialogInitialDir());
    text("sd.InitialDir", target.saveDialogInitialDir());
    boolean("AlwaysFitToWindow", state.AlwaysFitToWindow);
    boolean("ShowMovieFiles", state.ShowMovieFiles);

    // Higher numbers left by a longer list stay as they are: a folder stored
    // twice loads once, at its lowest number.
    const RecentFolders& recent = target.recentHomeFolders();
    // Item 0 goes to MRUHome0, which loading adds last and so puts on top, restoring the order.
    // Example: A, B, C are stored as 0, 1, 2. If B is gone at the next load, the list is A, C and
    // is saved as 0 and 1. The old 2 still names C, but the C at number 1 is added after it and
    // decides the place.
    for (int i = 0; i < recent.count(); ++i)
        key.writeText(recentName(i), recent.item(i));
    integer("fFileListViewSortCol", target.fileListSortColumn());
}

} // namespace

bool LoadSettings(SettingsTarget& target, const QString& filePath) {
    try {
        RegistryKey key(filePath);
        // Stops before loadValues, so the target is left exactly as it was.
        if (key.openExisting() == RegistryKey::OpenStatus::CannotOpen)
            return false;
        loadValues(target, key);
        key.close();
        return true;
    } catch (const std::exception&) {
        // Creation must finish whatever the file holds.
        return false;
    }
}

bool SaveSettings(SettingsTarget& target, const QString& filePath) {
    try {
        RegistryKey key(filePath);
        // Unlike loading, this creates a missing key, so a first save works without an existing
        // file.
        if (key.openOrCreate() == RegistryKey::OpenStatus::CannotOpen)
            return false;
        saveValues(target, key);
        // The result of closing is passed on, so a failure reported at this last step reaches the
        // caller as false.
        return key.close();
    } catch (const std::exception&) {
        // Closing must still end the program.
        return false;
    }
}

} // namespace vistrel
