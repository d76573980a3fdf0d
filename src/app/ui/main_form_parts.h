#pragma once

// The main window's items, menus and controls as typed members, filled where
// the window creates them, the way a generated form class holds its widgets.
// Each keeps its design name as its objectName, for tests and screen readers.

#include <QtGlobal>

#include <span>

class QAction;
class QFrame;
class QLabel;
class QLCDNumber;
class QMenu;
class QMenuBar;
class QMetaObject;
class QObject;
class QPlainTextEdit;
class QProgressBar;
class QSlider;
class QSplitterHandle;
class QStatusBar;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace vistrel {

class FileListView;
class FolderTreeView;
class GripSplitter;
class HeaderBar;
class MMButton;
class PictureView;

// One action per menu item or toolbar button; several may run one command.
struct MainFormItems {
    // File menu
    QAction* TBItem73 = nullptr;
    QAction* TBItem132 = nullptr;
    QAction* TBItem5 = nullptr;
    QAction* TBItem184 = nullptr;
    QAction* TBItem1 = nullptr;
    QAction* TBSubmenuItem8 = nullptr; // the recent home folders' submenu
    // Edit menu
    QAction* TBItem76 = nullptr;
    QAction* TBItem77 = nullptr;
    QAction* TBItem78 = nullptr;
    QAction* TBItem2 = nullptr;
    QAction* TBItem3 = nullptr;
    QAction* TBItem4 = nullptr;
    QAction* TBItem6 = nullptr;
    QAction* TBItem125 = nullptr;
    // View menu
    QAction* TBItem79 = nullptr;
    QAction* TBItem80 = nullptr;
    QAction* TBItem81 = nullptr;
    QAction* TBItem35 = nullptr;
    QAction* TBItem36 = nullptr;
    QAction* TBItem37 = nullptr;
    QAction* TBItem38 = nullptr;
    QAction* TBSubmenuItem9 = nullptr; // file list columns
    QAction* TBItem39 = nullptr;
    QAction* TBItem40 = nullptr;
    QAction* TBItem41 = nullptr;
    QAction* TBItem42 = nullptr;
    QAction* TBSubmenuItem10 = nullptr; // media kinds
    QAction* TBItem104 = nullptr;
    QAction* TBItem105 = nullptr;
    QAction* TBItem107 = nullptr;
    QAction* TBItem106 = nullptr;
    QAction* ViewZoomMenu = nullptr;
    QAction* TBItem74 = nullptr;
    QAction* TBItem75 = nullptr;
    QAction* TBItem71 = nullptr;
    QAction* TBItem72 = nullptr;
    QAction* TBItem10 = nullptr;
    QAction* TBItem30 = nullptr;
    QAction* TBItem144 = nullptr;
    QAction* TBItem159 = nullptr;
    QAction* TBItem164 = nullptr;
    QAction* TBItem171 = nullptr;
    QAction* TBItem8 = nullptr;
    QAction* TBItem7 = nullptr;
    QAction* TBItem9 = nullptr;
    QAction* TBItem45 = nullptr;
    // Help menu
    QAction* TBItem11 = nullptr;
    QAction* TBItem13 = nullptr;
    QAction* TBItem14 = nullptr;
    QAction* TBItem12 = nullptr;
    // Main toolbar
    QAction* TBItem19 = nullptr;
    QAction* TBItem20 = nullptr;
    QAction* TBItem21 = nullptr;
    QAction* TBItem89 = nullptr;
    QAction* TBItem68 = nullptr;
    QAction* TBItem69 = nullptr;
    QAction* TBItem18 = nullptr;
    // Media kinds toolbar
    QAction* TBItem122 = nullptr;
    QAction* TBItem123 = nullptr;
    QAction* TBItem124 = nullptr;
    QAction* TBItem134 = nullptr;
    QAction* TBItem135 = nullptr;
    QAction* TBItem163 = nullptr;
    QAction* TBItem183 = nullptr;
    QAction* TBItem136 = nullptr;
    QAction* TBItem182 = nullptr;
    // Tooltip, mail, web and help buttons
    QAction* TBItem44 = nullptr;
    QAction* TBItem101 = nullptr;
    QAction* TBItem100 = nullptr;
    QAction* TBItem99 = nullptr;
    // Folders header bar and its home folder drop-down
    QAction* TBSubmenuItem6 = nullptr;
    QAction* TBItem29 = nullptr;
    QAction* TBItem190 = nullptr;
    QAction* TBItem151 = nullptr;
    QAction* TBItem152 = nullptr;
    QAction* TBItem25 = nullptr;
    QAction* TBItem26 = nullptr;
    QAction* TBItem27 = nullptr;
    QAction* TBItem28 = nullptr;
    // Files header bar
    QAction* TBItem32 = nullptr;
    QAction* TBItem33 = nullptr;
    QAction* TBItem34 = nullptr;
    QAction* TBItem31 = nullptr;
    // Picture toolbar
    QAction* TBSubmenuItem5 = nullptr; // zoom presets, captioned with the zoom
    QAction* TBItem24 = nullptr;
    QAction* TBItem23 = nullptr;
    QAction* TBItem22 = nullptr;
    QAction* TBItem98 = nullptr;
    QAction* TBItem97 = nullptr;
    QAction* TBItem15 = nullptr;
    QAction* TBItem46 = nullptr;
    QAction* TBItem47 = nullptr;
    QAction* TBItem48 = nullptr;
    QAction* TBItem49 = nullptr;
    QAction* TBItem54 = nullptr;
    QAction* TBItem55 = nullptr;
    QAction* TBItem51 = nullptr;
    QAction* TBItem53 = nullptr;
    QAction* TBItem50 = nullptr;
    QAction* TBItem70 = nullptr;
    // Movie panel toolbar
    QAction* TBSubmenuItem11 = nullptr;
    QAction* TBItem120 = nullptr;
    QAction* TBItem121 = nullptr;
    QAction* TBItem126 = nullptr;
    QAction* TBItem127 = nullptr;
    QAction* TBItem128 = nullptr;
    QAction* TBItem129 = nullptr;
    QAction* TBItem130 = nullptr;
    QAction* TBItem131 = nullptr;
    QAction* TBItem133 = nullptr;
    QAction* TBItem115 = nullptr;
    // Tray menu
    QAction* TBItem90 = nullptr;
    QAction* TBItem43 = nullptr;
    QAction* TBItem91 = nullptr;
    QAction* TBItem94 = nullptr;
    QAction* TBItem92 = nullptr;
    QAction* TBItem93 = nullptr;
    // Pop-up menus of the folder tree, the file list and a drop
    QAction* TBItem85 = nullptr;
    QAction* TBItem87 = nullptr;
    QAction* TBItem86 = nullptr;
    QAction* TBItem88 = nullptr;
    QAction* TBItem95 = nullptr;
    QAction* TBItem52 = nullptr;
    QAction* TBItem82 = nullptr;
    QAction* TBItem83 = nullptr;
    QAction* TBItem84 = nullptr;
    QAction* TBItem96 = nullptr;
    QAction* TBItemCopyFile = nullptr;
    QAction* TBItemMoveFile = nullptr;
    QAction* TBItemCancelDrop = nullptr;
    // Hot shot list: its pop-up menu and its header's buttons
    QAction* TBItem143 = nullptr;
    QAction* TBItem150 = nullptr;
    QAction* TBItem137 = nullptr;
    QAction* TBItem142 = nullptr;
    QAction* TBItem138 = nullptr;
    QAction* TBItem139 = nullptr;
    QAction* TBItem148 = nullptr;
    QAction* TBItem149 = nullptr;
    QAction* TBItem140 = nullptr;
    QAction* TBItem141 = nullptr;
    QAction* TBItem153 = nullptr;
    QAction* TBItem189 = nullptr;
    QAction* TBItem188 = nullptr;
    QAction* TBItem187 = nullptr;
    QAction* TBItem186 = nullptr;
    // Hot spot list: its pop-up menu and its header's button
    QAction* TBItem155 = nullptr;
    QAction* TBItem157 = nullptr;
    QAction* TBItem161 = nullptr;
    QAction* TBItem162 = nullptr;
    QAction* TBItem175 = nullptr;
    QAction* TBItem176 = nullptr;
    QAction* TBItem158 = nullptr;
    QAction* TBItem160 = nullptr;
    QAction* TBItem173 = nullptr;
    QAction* TBItem174 = nullptr;
    QAction* TBItem170 = nullptr;
    QAction* TBItem156 = nullptr;
    QAction* TBItem172 = nullptr;
    QAction* TBItem154 = nullptr;
    // Movie caption list: its pop-up menu
    QAction* TBItem165 = nullptr;
    QAction* TBItem166 = nullptr;
    QAction* TBItem177 = nullptr;
    QAction* TBItem178 = nullptr;
    QAction* TBItem179 = nullptr;
    QAction* TBItem180 = nullptr;
    QAction* TBItem181 = nullptr;
    QAction* TBItem169 = nullptr;
    QAction* TBItem167 = nullptr;
    QAction* TBItem168 = nullptr;
};

struct MainFormMenus {
    QMenu* FileMenu = nullptr;
    QMenu* EditMenu = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QMenu* TBSubmenuItem8 = nullptr;  // recent home folders
    QMenu* TBSubmenuItem9 = nullptr;  // file list columns
    QMenu* TBSubmenuItem10 = nullptr; // media kinds
    QMenu* ViewZoomMenu = nullptr;
    QMenu* TBSubmenuItem5Menu = nullptr;  // the picture's zoom presets
    QMenu* TBSubmenuItem11Menu = nullptr; // the movie's zoom presets
    QMenu* TBSubmenuItem6Menu = nullptr;  // the home folder drop-down
    QMenu* TBPopupMenu1 = nullptr;        // tray
    QMenu* TBPopupMenu2 = nullptr;        // file list columns
    QMenu* TBPopupMenu3 = nullptr;        // file list
    QMenu* TBPopupMenu4 = nullptr;        // folder tree
    QMenu* TBPopupMenu5 = nullptr;        // a drop of files
    QMenu* TBPopupMenu6 = nullptr;        // hot shots
    QMenu* TBPopupMenu7 = nullptr;        // hot spots
    QMenu* TBPopupMenu8 = nullptr;        // movie captions
};

// The menu bar, the main toolbar and the client area around the panels.
struct TopControls {
    QFrame* PanelMenuBar = nullptr;
    QMenuBar* TBToolbar1 = nullptr;
    QLabel* Image2 = nullptr;
    QFrame* PanelMainToolbar = nullptr;
    QToolBar* TBToolbar2 = nullptr;
    QToolBar* TBToolbar8 = nullptr;
    QToolBar* TBToolbar5 = nullptr;
    GripSplitter* MainSplitter = nullptr; // PanelSide | picture
    QSplitterHandle* Splitter3 = nullptr;
    QFrame* PictureArea = nullptr; // the picture or the movie panel
};

struct SidePanelControls {
    QFrame* PanelSide = nullptr;
    QLabel* Image1 = nullptr;
    GripSplitter* SideSplitter = nullptr; // PanelSmall | lists
    QSplitterHandle* Splitter2 = nullptr;
    QFrame* PanelSmall = nullptr;
    QFrame* PanelLists = nullptr;
    GripSplitter* FoldersSplitter = nullptr; // PanelFolders | PanelFiles
    QSplitterHandle* Splitter1 = nullptr;
    QFrame* PanelFolders = nullptr;
    HeaderBar* RzPanel10 = nullptr;
    QToolBar* TBToolbar3 = nullptr;
    FolderTreeView* vet = nullptr;
    QFrame* PanelFiles = nullptr;
    HeaderBar* RzPanel11 = nullptr;
    QToolBar* TBToolbar4 = nullptr;
    FileListView* fvet = nullptr;
    QTabBar* TabSet = nullptr;
};

struct PicturePanelControls {
    QFrame* PanelLarge = nullptr;
    HeaderBar* RzPanel13 = nullptr;
    QToolBar* TBToolbar6 = nullptr;
    HeaderBar* RzPanel15 = nullptr;
    QProgressBar* Meter = nullptr;
    GripSplitter* NotesSplitter = nullptr; // ivlarge | PanelNotes
    QSplitterHandle* Splitter4 = nullptr;
    PictureView* ivlarge = nullptr;
    QFrame* PanelNotes = nullptr;
    QPlainTextEdit* RzMemo1 = nullptr;
};

struct MoviePanelControls {
    QFrame* PanelMovie = nullptr;
    HeaderBar* RzPanel3 = nullptr;
    QLabel* Label4 = nullptr;
    QToolBar* TBToolbar7 = nullptr;
    QFrame* RzPanel2 = nullptr;
    QLabel* ImageMovieSplash = nullptr;
    QFrame* PanelHotSpots = nullptr;
    HeaderBar* RzPanel18 = nullptr;
    QToolBar* TBToolbar10 = nullptr;
    QFrame* RzPanel19 = nullptr; // rectangle and keyframe buttons
    MMButton* MMButton3 = nullptr;
    MMButton* MMButton4 = nullptr;
    MMButton* MMButton1 = nullptr;
    MMButton* MMButton2 = nullptr;
    MMButton* MMButton7 = nullptr;
    MMButton* MMButton8 = nullptr;
    MMButton* MMButton5 = nullptr;
    MMButton* MMButton6 = nullptr;
    MMButton* MMButton9 = nullptr;
    MMButton* MMButton10 = nullptr;
    MMButton* MMButton11 = nullptr;
    MMButton* MMButton12 = nullptr;
    QTreeView* vsthotspots = nullptr;
    HeaderBar* RzPanel12 = nullptr;
    QTreeView* vstmoviecaps = nullptr;
    QFrame* PanelClipList = nullptr;
    HeaderBar* RzPanel17 = nullptr;
    QToolBar* TBToolbar9 = nullptr;
    QTreeView* vstclips = nullptr;
    QFrame* RzPanel20 = nullptr;
    QFrame* RzPanel5 = nullptr; // the media bar
    QFrame* RzPanel8 = nullptr;
    MMButton* MMButtonRewind = nullptr;
    MMButton* MMButtonForward = nullptr;
    MMButton* MMButtonPlay = nullptr;
    MMButton* MMButtonPause = nullptr;
    MMButton* MMButtonStop = nullptr;
    MMButton* MMButtonFrameBack = nullptr;
    MMButton* MMButtonFrameForward = nullptr;
    MMButton* MMButtonLoop = nullptr;
    QLabel* Label5 = nullptr;
    QSlider* VolumeBar = nullptr;
    QLabel* Label6 = nullptr;
    QFrame* RzPanel7 = nullptr;          // the displays
    QLCDNumber* RzLEDDisplay2 = nullptr; // position clock
    QLCDNumber* RzLEDDisplay1 = nullptr; // length clock
    QLCDNumber* VrNum1 = nullptr;        // position number
    QLCDNumber* VrNum2 = nullptr;        // length number
    QSlider* VideoPositionSlider = nullptr;
};

struct StatusBarControls {
    QStatusBar* sb = nullptr;
    QLabel* sbPanel1 = nullptr; // files
    QLabel* sbPanel2 = nullptr; // drive space
    QLabel* sbPanel3 = nullptr; // folder or hint
};

struct MainFormParts {
    MainFormItems items;
    MainFormMenus menus;
    TopControls top;
    SidePanelControls side;
    PicturePanelControls picture;
    MoviePanelControls movie;
    StatusBarControls status;
};

// An item's design: the member it fills, its design name, caption, long hint
// (empty: the caption) and icon (a file under :/icons, without ".png").
struct ItemDesign {
    QAction* MainFormItems::*member;
    const char* name;
    const char* caption;
    const char* hint;
    const char* icon;
};

// Every item made from a design; the submenus' items are made with their menus.
std::span<const ItemDesign> MainFormItemDesigns();

// A part by its design name, with the class it must have.
struct PartName {
    const char* name;
    QObject* (*part)(const MainFormParts& parts);
    const QMetaObject* expectedClass;
};

// Every part made without an item design: menus, controls and the submenus' items.
std::span<const PartName> MainFormPartNames();

} // namespace vistrel
