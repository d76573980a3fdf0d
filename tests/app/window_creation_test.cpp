/*
 * Exercises three start-up helpers of the main window: the one that fills a state, the one that
 * checks a remembered folder, and the one that decides whether to start hidden. The first two
 * change a MainWindowState handed in by the caller, so each test builds its own and reads the
 * result back from it. MediaPosition and NewCaptionMarkOut are read without a state object,
 * although the same initialising call must come first. The folder check takes its existence test
 * as a callable, so no real folders are needed.
 */
#include "app/core/window_creation.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(WindowCreation, FillsTheCreationValues) {
    MainWindowState state;
    // These fields get values unlike the expected ones, so the checks show that the call
    // overwrites them and does not merely leave defaults in place.
    state.FThreshold = 99;
    state.LoadLastImage = false;
    state.DefSaveJpegQuality = 3;
    // The last two numbers are the right and bottom edges, not a size: the height is 1080 - (-20)
    // = 1100, which the small-mode check below adds to the top again.
    const Rect virtualScreen{-1280, -20, 1920, 1080}; // two monitors, the left one higher
    InitialiseMainWindowState(state, virtualScreen, QStringLiteral("/opt/vistrel/"));

    EXPECT_EQ(state.FThreshold, 10);
    EXPECT_TRUE(state.FSnapToDesk);
    EXPECT_TRUE(state.LoadLastImage);
    EXPECT_EQ(state.DefSaveJpegQuality, 85);
    EXPECT_FALSE(state.DefSaveJpegProgressive);
    EXPECT_TRUE(state.RewindMediaWhenStopped);
    EXPECT_EQ(state.LoopMediaCount, 2);
    EXPECT_EQ(state.ViewMode, 1);
    EXPECT_EQ(state.HotSpotUnderMouse, -1);
    EXPECT_EQ(MediaPosition, 1);
    EXPECT_EQ(NewCaptionMarkOut, 1);
    EXPECT_EQ(state.FDirectory, QStringLiteral("/opt/vistrel/"));
    EXPECT_EQ(state.LastSelectedPath, QStringLiteral("/opt/vistrel/"));
    EXPECT_TRUE(state.LastHomePath.isEmpty());
    EXPECT_TRUE(state.CurrentViewFileName.isEmpty());
    // Small mode: a 213-wide strip as high as the virtual screen, at its corner.
    EXPECT_EQ(state.PrevWindowsRect_sm, (Rect{-1280, -20, -1280 + 213, -20 + 1100}));
    EXPECT_EQ(state.FullScreenRect, virtualScreen);
    EXPECT_EQ(state.NormalWindowRect, Rect{});
}

TEST(WindowCreation, MediaKindTableHasFortyImageRowsInOrder) {
    MainWindowState state;
    InitialiseMainWindowState(state, Rect{0, 0, 800, 600}, QStringLiteral("/p/"));
    const auto& table = state.MediaKindTable;
    // Fatal on purpose, because the indexed reads below go up to row 39.
    ASSERT_EQ(table.size(), 40u);
    EXPECT_EQ(table[0].Extension, QStringLiteral(".bmp"));
    EXPECT_EQ(table[5].Extension, QStringLiteral(".jpg"));
    EXPECT_EQ(table[9].Extension, QStringLiteral(".dib"));
    EXPECT_EQ(table[10].Extension, QStringLiteral(".win"));
    EXPECT_EQ(table[22].Extension, QStringLiteral(".rpf"));
    EXPECT_EQ(table[35].Extension, QStringLiteral(".pcd"));
    EXPECT_EQ(table[39].Extension, QStringLiteral(".png"));
    QStringList seen;
    for (const MediaKindRow& row : table) {
        EXPECT_EQ(row.Kind, MediaKindImage) << row.Extension.toStdString();
        EXPECT_TRUE(row.Extension.startsWith(QLatin1Char('.')));
        EXPECT_EQ(row.Extension, row.Extension.toLower());
        EXPECT_FALSE(seen.contains(row.Extension)) << "duplicate " << row.Extension.toStdString();
        seen << row.Extension;
    }
}

TEST(WindowCreation, MissingRememberedDirectoryFallsBackToProgramFolder) {
    MainWindowState state;
    state.FDirectory = QStringLiteral("/gone");
    // The lambda answers that no folder exists, whatever path it is given.
    ValidateRememberedDirectory(state, QStringLiteral("/prog/"), [](const QString&) { return false; });
    EXPECT_EQ(state.FDirectory, QStringLiteral("/prog/"));

    state.FDirectory = QStringLiteral("/here");
    ValidateRememberedDirectory(state, QStringLiteral("/prog/"),
                                [](const QString& p) { return p == QStringLiteral("/here"); });
    EXPECT_EQ(state.FDirectory, QStringLiteral("/here"));
}

TEST(WindowCreation, StartsHiddenOnlyWithANotificationArea) {
    EXPECT_TRUE(StartHiddenInTray(true, true));
    EXPECT_FALSE(StartHiddenInTray(true, false));
    EXPECT_FALSE(StartHiddenInTray(false, true));
    EXPECT_FALSE(StartHiddenInTray(false, false));
}

} // namespace
} // namespace vistrel
