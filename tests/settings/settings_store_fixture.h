/*
 * Gives the settings tests their common ground: two ready-made targets, helpers that work out the
 * lines expected after a load, and a fixture with a temporary folder. A test usually fills a
 * target, saves it to the fixture's path, may edit the stored text, loads into a second target and
 * compares the loadedValues() of both. Those are "name=value" lines, which is why ReplaceLine()
 * can change a single expectation.
 */
#pragma once

#include "settings/core/registry_key.h"
#include "settings/core/settings_store.h"
#include "settings/fake_settings_target.h"
#include "settings/settings_test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vistrel::test {

// The target as creation leaves it.
inline FakeSettingsTarget Fresh() {
    FakeSettingsTarget t;
    t.windowState.LastSelectedPath = QStringLiteral("/opt/vistrel/");
    t.windowState.FDirectory = QStringLiteral("/opt/vistrel/");
    t.windowState.PrevWindowsRect_sm = Rect{0, 0, 213, 1080};
    return t;
}

// Every value the store keeps set to something other than Fresh() has.
inline FakeSettingsTarget ChangedEverywhere() {
    // Maximized stays as Fresh() has it, because a maximized save leaves out the bounds and the
    // small rectangle, and those changes would never reach the file.
    FakeSettingsTarget t = Fresh();
    MainWindowState& s = t.windowState;
    t.top = -20;
    t.left = -1500;
    t.width = 1111;
    t.height = 777;
    t.hint = false;
    s.SlideShowLoop = true;
    s.SlideShowDelay = 4500;
    s.FThreshold = -3; // no range check
    s.FSnapToDesk = false;
    s.LoadLastImage = false;
    t.toTray = false;
    t.startMin = true;
    s.PrevWindowsRect_sm = Rect{7, -5, 300, 1000};
    t.foldersHeight = 120;
    t.sideWidth = 300;
    t.notesHeight = 44;
    t.treeRoot = QStringLiteral("/home/ann/Pictures");
    t.treeSelected = QStringLiteral("/home/ann/Pictures/2024 \"trip\"");
    s.FDirectory = QStringLiteral(u"/srv/ä/ö");
    t.openDir = QStringLiteral("C:\\legacy\\path");
    t.saveDir = QStringLiteral("/tmp/line\nbreak");
    s.CurrentViewFileName = QStringLiteral(u"/home/ann/Pictures/été.jpg");
    s.RewindMediaWhenStopped = false;
    s.LoopMediaStyle = 2;
    s.LoopMediaCount = 7;
    s.DefSaveJpegProgressive = true;
    s.DefSaveJpegQuality = 250; // no range check
    s.AlwaysFitToWindow = true;
    s.ShowMovieFiles = true;
    // The newest folder goes first, so the list reads /a, /b, /c. A target that loads the file
    // needs the same existingFolders, or the recent list comes back empty.
    for (const char* folder : {"/c", "/b", "/a"}) {
        t.recent.add(QString::fromLatin1(folder));
        t.existingFolders.insert(QString::fromLatin1(folder));
    }
    t.sortColumn = 3;
    return t;
}

// What loading a file saved from t gives: the two tree paths come back in
// the fields they are read into.
inline QStringList ExpectedAfterReload(FakeSettingsTarget t) {
    t.windowState.LastHomePath = t.treeRoot;
    t.windowState.LastSelectedPath = t.treeSelected;
    return t.loadedValues();
}

// Replaces the line "name"=... of values with "name"=value.
inline void ReplaceLine(QStringList& values, const QString& line) {
    // The key keeps its equals sign, so "Top=" cannot match a longer name that starts with Top.
    // The line must contain one.
    const QString key = line.left(line.indexOf(u'=') + 1);
    for (QString& existing : values) {
        if (existing.startsWith(key)) {
            existing = line;
            return;
        }
    }
    ADD_FAILURE() << "no value " << key.toStdString();
}

class SettingsStoreTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so dir has to be declared first. The Torvenna folder does not exist yet; the
    // first write creates it.
    QString path = dir.path() + QStringLiteral("/Torvenna/Vistrel.reg");

    // Puts "name"=value in place of the stored value's line.
    void replaceStoredLine(const char* name, const char* value) {
        // The value must be in the syntax of the file, such as dword:00000001 or a text with its
        // quotes.
        const QByteArray prefix = QByteArray("\"") + name + "\"=";
        QList<QByteArray> lines = ReadBytes(path).split('\n');
        bool found = false;
        for (QByteArray& line : lines) {
            if (line.startsWith(prefix)) {
                line = prefix + value;
                found = true;
            }
        }
        // Without this check a misspelt name would leave the file as saved. A failure leaves only
        // this helper, and the calling test runs on.
        ASSERT_TRUE(found) << name;
        ASSERT_TRUE(WriteBytes(path, lines.join('\n')));
    }

    // Opens the key anew on each call, so it sees the latest save. The result is signed: a stored
    // ffffffec reads as -20.
    qint32 storedInteger(const char* name) {
        RegistryKey key(path);
        EXPECT_EQ(key.openExisting(), RegistryKey::OpenStatus::Opened);
        return key.readInteger(QString::fromLatin1(name));
    }
};

} // namespace vistrel::test
