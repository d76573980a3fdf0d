/*
 * Stands in for the application window when the settings store is tested: getters return public
 * fields and setters overwrite them, so a test can preset a value, run the store and look at the
 * field afterwards. Main-window setters also add a line to windowCalls, in call order. state() and
 * recentHomeFolders() hand out the live members, so changes made through them leave no log entry.
 * loadedValues() turns the fields into text for a single comparison.
 */
#pragma once

#include "settings/core/recent_folders.h"
#include "settings/core/settings_target.h"

#include <QSet>
#include <QStringList>

namespace vistrel::test {

// A plain record of everything the settings store reads and sets, with a log
// of the window setters so tests can tell "not set" from "set to the same".
class FakeSettingsTarget : public SettingsTarget {
public:
    MainWindowState windowState;
    bool maximized = false;
    // The four defaults all differ, so code that mixes up two of them shows up as a wrong number.
    qint32 left = 100, top = 50, width = 640, height = 480;
    bool hint = true;
    bool toTray = true;
    bool startMin = false;
    qint32 foldersHeight = 81, sideWidth = 213, notesHeight = 83;
    QString openDir, saveDir;
    QString treeRoot, treeSelected;
    RecentFolders recent;
    qint32 sortColumn = 0;
    // Empty until a test fills it, so directoryExists() is false for every path at first; the disk
    // is not consulted.
    QSet<QString> existingFolders;
    // Oldest first, as "maximize" or "name=value". Nothing here clears it, so a second load on the
    // same object adds to the first one's entries.
    QStringList windowCalls;

    MainWindowState& state() override { return windowState; }

    bool isMaximized() const override { return maximized; }
    // Takes no value, so no call turns maximized off again; a test resets the field itself.
    void setMaximized() override {
        maximized = true;
        windowCalls << QStringLiteral("maximize");
    }
    qint32 windowLeft() const override { return left; }
    qint32 windowTop() const override { return top; }
    qint32 windowWidth() const override { return width; }
    qint32 windowHeight() const override { return height; }
    // The assignment yields the number just stored, and that number is logged: setWindowLeft(100)
    // on the default still adds "left=100".
    void setWindowLeft(qint32 value) override { log("left", left = value); }
    void setWindowTop(qint32 value) override { log("top", top = value); }
    void setWindowWidth(qint32 value) override { log("width", width = value); }
    void setWindowHeight(qint32 value) override { log("height", height = value); }

    bool showHint() const override { return hint; }
    void setShowHint(bool value) override { hint = value; }
    bool minimizeToTray() const override { return toTray; }
    void setMinimizeToTray(bool value) override { toTray = value; }
    bool startMinimized() const override { return startMin; }
    void setStartMinimized(bool value) override { startMin = value; }

    qint32 panelFoldersHeight() const override { return foldersHeight; }
    void setPanelFoldersHeight(qint32 value) override { foldersHeight = value; }
    qint32 panelSideWidth() const override { return sideWidth; }
    void setPanelSideWidth(qint32 value) override { sideWidth = value; }
    qint32 panelNotesHeight() const override { return notesHeight; }
    void setPanelNotesHeight(qint32 value) override { notesHeight = value; }

    QString openDialogInitialDir() const override { return openDir; }
    void setOpenDialogInitialDir(const QString& value) override { openDir = value; }
    QString saveDialogInitialDir() const override { return saveDir; }
    void setSaveDialogInitialDir(const QString& value) override { saveDir = value; }

    // The two tree paths have no setters here. A test places them in the fields, and
    // loadedValues() does not list them.
    QString treeCustomRootPath() const override { return treeRoot; }
    QString treeSelectedPath() const override { return treeSelected; }

    RecentFolders& recentHomeFolders() override { return recent; }

    qint32 fileListSortColumn() const override { return sortColumn; }
    void setFileListSortColumn(qint32 value) override { sortColumn = value; }

    // The path must match an inserted one character for character: "/a/" is not found when only
    // "/a" was inserted.
    bool directoryExists(const QString& path) const override { return existingFolders.contains(path); }

    // Every target the store can set, one "name=value" line each, so that a
    // failed comparison names the values that differ.
    QStringList loadedValues() const {
        const MainWindowState& s = windowState;
        const Rect& sm = s.PrevWindowsRect_sm;
        // QStringList compares by position, so a value added or moved here must have the same
        // place in the list it is compared with. The recent folders share one line, newest first:
        // adding /a and then /b gives "Recent=/b|/a".
        return {
            line("Maximized", maximized),
            line("Top", top),
            line("Left", left),
            line("Width", width),
            line("Height", height),
            line("ShowHint", hint),
            line("SlideShowLoop", s.SlideShowLoop),
            line("SlideShowDelay", s.SlideShowDelay),
            line("FThreshold", s.FThreshold),
            line("FSnapToDesk", s.FSnapToDesk),
            line("LoadLastImage", s.LoadLastImage),
            line("MinimizeToTray", toTray),
            line("StartMinimized", startMin),
            line("Small.Top", sm.Top),
            line("Small.Left", sm.Left),
            line("Small.Right", sm.Right),
            line("Small.Bottom", sm.Bottom),
            line("PanelFolders", foldersHeight),
            line("PanelSide", sideWidth),
            line("PanelNotes", notesHeight),
            line("LastHomePath", s.LastHomePath),
            line("LastSelectedPath", s.LastSelectedPath),
            line("FDirectory", s.FDirectory),
            line("OpenDir", openDir),
            line("SaveDir", saveDir),
            line("CurrentViewFileName", s.CurrentViewFileName),
            line("RewindMediaWhenStopped", s.RewindMediaWhenStopped),
            line("LoopMediaStyle", s.LoopMediaStyle),
            line("LoopMediaCount", s.LoopMediaCount),
            line("DefSaveJpegProgressive", s.DefSaveJpegProgressive),
            line("DefSaveJpegQuality", s.DefSaveJpegQuality),
            line("AlwaysFitToWindow", s.AlwaysFitToWindow),
            line("ShowMovieFiles", s.ShowMovieFiles),
            line("Recent", recent.items().join(u'|')),
            line("SortColumn", sortColumn),
        };
    }

private:
    void log(const char* what, qint32 value) {
        windowCalls << QString::fromLatin1(what) + u'=' + QString::number(value);
    }
    static QString line(const char* name, const QString& value) {
        return QString::fromLatin1(name) + u'=' + value;
    }
    // The converted number is a QString, so this goes on to the text overload and does not call
    // itself.
    static QString line(const char* name, qint32 value) { return line(name, QString::number(value)); }
    // Without this overload a bool would be promoted to an integer and print as 1 or 0. A string
    // literal passed as the value would also land here, because pointer to bool is preferred over
    // building a QString, so text values must already be QString.
    static QString line(const char* name, bool value) {
        return line(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

} // namespace vistrel::test
