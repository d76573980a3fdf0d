// The design tables of the main window's parts: items by their designs, and
// every other part by its design name, for creation and for tests.
#include "app/ui/main_form_parts.h"

#include "app/ui/grip_splitter.h"
#include "app/ui/header_bar.h"
#include "app/ui/mm_button.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "viewer/ui/picture_view.h"

#include <QAction>
#include <QLCDNumber>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <type_traits>

namespace vistrel {

namespace {

// The member names the part, so a name is written once.
#define ITEM(member, caption, hint, icon)                                                                    \
    ItemDesign {                                                                                             \
        &MainFormItems::member, #member, caption, hint, icon                                                 \
    }

// Every item of the window. Several items may run one command; each item is
// its own action so that each keeps its own caption, mark and visibility.
const ItemDesign itemDesigns[] = {
    // File menu
    ITEM(TBItem73, "Select a home folder", "Choose a new home folder", "home"),
    ITEM(TBItem132, "Batch process selected images...", "Batch process selected images", "batch"),
    ITEM(TBItem5, "Save selected file to ...", "Save a copy of file to ...", "save"),
    ITEM(TBItem184, "Protect folder", "Protect the selected folder with a password", ""),
    ITEM(TBItem1, "Exit", "Close Vistrel", "close"),
    // Edit menu
    ITEM(TBItem76, "Add a new folder", "", "add-folder"),
    ITEM(TBItem77, "Rename selected folder", "", "rename-folder"),
    ITEM(TBItem78, "Delete selected folder", "", "delete-folder"),
    ITEM(TBItem2, "Add a file", "", "add-file"),
    ITEM(TBItem3, "Rename selected file", "", "rename-file"),
    ITEM(TBItem4, "Delete selected file", "", "delete-file"),
    ITEM(TBItem6, "Settings and preferences", "Change the settings and preferences of Vistrel", "settings"),
    ITEM(TBItem125, "Render text on image...", "Add text to image", "add-text"),
    // View menu
    ITEM(TBItem79, "Small view mode", "", "small-mode"),
    ITEM(TBItem80, "Normal view mode", "", "normal-mode"),
    ITEM(TBItem81, "Full screen view mode", "", "full-screen"),
    ITEM(TBItem35, "First file", "", "first"),
    ITEM(TBItem36, "Last file", "", "last"),
    ITEM(TBItem37, "Previous file", "", "previous"),
    ITEM(TBItem38, "Next file", "", "next"),
    ITEM(TBItem39, "File number", "", ""),
    ITEM(TBItem40, "File size", "", ""),
    ITEM(TBItem41, "Date and time", "", ""),
    ITEM(TBItem42, "Time", "", ""),
    ITEM(TBItem104, "Show all types", "", ""),
    ITEM(TBItem105, "Only show Image files", "", "show-images"),
    ITEM(TBItem107, "Only show Movie files", "", "show-movies"),
    ITEM(TBItem106, "Only show Sound files", "", "show-sounds"),
    ITEM(TBItem74, "Zoom in", "", "zoom-in"),
    ITEM(TBItem75, "Zoom out", "", "zoom-out"),
    ITEM(TBItem71, "Original size", "", "original-size"),
    ITEM(TBItem72, "Fit to window", "", "fit"),
    ITEM(TBItem10, "Show folders", "Show or hide the folders", "folders"),
    ITEM(TBItem30, "Show image notes", "Show or hide the image notes", "notes"),
    ITEM(TBItem144, "Show movie hot shots", "", "clips"),
    ITEM(TBItem159, "Show movie hot spots", "", "hot-spots"),
    ITEM(TBItem164, "Show movie captions", "", "captions"),
    ITEM(TBItem171, "Show hot spots on screen", "", ""),
    ITEM(TBItem8, "Show image preview", "", ""),
    ITEM(TBItem7, "Show main toolbar", "Show or hide the main toolbar", ""),
    ITEM(TBItem9, "Show status bar", "Show or hide the status bar", ""),
    ITEM(TBItem45, "Show mouse tooltips", "Show or hide mouse tooltips", "tooltips"),
    // Help menu
    ITEM(TBItem11, "Help on Vistrel", "Open the Vistrel help", "help"),
    ITEM(TBItem13, "Send an email to Torvenna", "", "mail"),
    ITEM(TBItem14, "Visit Torvenna Web site", "", "web"),
    ITEM(TBItem12, "About Vistrel", "About Torvenna Vistrel", ""),
    // Main toolbar
    ITEM(TBItem19, "Small mode", "Small view mode", "small-mode"),
    ITEM(TBItem20, "Normal mode", "Normal view mode", "normal-mode"),
    ITEM(TBItem21, "Full screen", "Full screen view mode", "full-screen"),
    ITEM(TBItem89, "Show notes", "Show or hide the image notes", "notes"),
    ITEM(TBItem68, "show folders", "Show or hide the folders", "folders"),
    ITEM(TBItem69, "Save image to", "Save a copy of file to ...", "save"),
    ITEM(TBItem18, "Settings", "Settings and preferences", "settings"),
    // Media-kind toolbar
    ITEM(TBItem122, "Show image files", "", "show-images"),
    ITEM(TBItem123, "Show movie files", "", "show-movies"),
    ITEM(TBItem124, "Show sound files", "", "show-sounds"),
    ITEM(TBItem134, "Add text", "Add text to image", "add-text"),
    ITEM(TBItem135, "batch", "Batch process selected images", "batch"),
    ITEM(TBItem163, "hot spots", "Hot Spots", "hot-spots"),
    ITEM(TBItem183, "save script", "Save script", "save-script"),
    ITEM(TBItem136, "show clips", "Show or Hide video hot shots", "clips"),
    ITEM(TBItem182, "", "Video captions", "captions"),
    // Tooltip, mail, web and help buttons
    ITEM(TBItem44, "Tooltips", "Show or hide mouse tooltips", "tooltips"),
    ITEM(TBItem101, "Send an email to Torvenna", "", "mail"),
    ITEM(TBItem100, "Visit Torvenna web site", "", "web"),
    ITEM(TBItem99, "Help", "Help on Vistrel", "help"),
    // Folders header bar
    ITEM(TBSubmenuItem6, "Home folder", "Choose a new home folder", "home"),
    ITEM(TBItem29, "Open a new Home folder", "", "home"),
    ITEM(TBItem190, "Select as home folder", "Make the selected folder the home folder", ""),
    ITEM(TBItem151, "Desktop", "Show the whole desktop", ""),
    ITEM(TBItem152, "My Computer", "Show the whole computer", ""),
    ITEM(TBItem25, "Add folder", "Add a new folder", "add-folder"),
    ITEM(TBItem26, "Rename folder", "Rename selected folder", "rename-folder"),
    ITEM(TBItem27, "Delete folder", "Delete selected folder", "delete-folder"),
    ITEM(TBItem28, "Help", "Help on folders and files", "help"),
    // Files header bar
    ITEM(TBItem32, "Add file", "Add a file", "add-file"),
    ITEM(TBItem33, "Rename file", "Rename selected file", "rename-file"),
    ITEM(TBItem34, "Delete file", "Delete selected file", "delete-file"),
    ITEM(TBItem31, "Help", "Help on folders and files", "help"),
    // Picture toolbar
    ITEM(TBItem24, "small view mode", "Small view mode", "small-mode"),
    ITEM(TBItem23, "Back to normal view mode", "", "normal-mode"),
    ITEM(TBItem22, "Full screen", "Full screen view mode", "full-screen"),
    ITEM(TBItem98, "flip horiz", "Flip horizontal", "flip-horizontal"),
    ITEM(TBItem97, "flip vert", "Flip vertical", "flip-vertical"),
    ITEM(TBItem15, "Rotate", "Rotate image", "rotate"),
    ITEM(TBItem46, "First", "First image (Home)", "first"),
    ITEM(TBItem47, "Previous", "Previous image (PgUp)", "previous"),
    ITEM(TBItem48, "Next", "Next image (PgDn)", "next"),
    ITEM(TBItem49, "Last", "Last image (End)", "last"),
    ITEM(TBItem54, "Zoom in", "", "zoom-in"),
    ITEM(TBItem55, "Zoom out", "", "zoom-out"),
    ITEM(TBItem51, "Original size", "", "original-size"),
    ITEM(TBItem53, "Best fit", "Fit to window", "fit"),
    ITEM(TBItem50, "", "Unused", ""),
    ITEM(TBItem70, "Close", "Close", "close"),
    // Movie panel toolbar
    ITEM(TBItem120, "Small mode", "Small view mode", "small-mode"),
    ITEM(TBItem121, "Normal view mode", "", "normal-mode"),
    ITEM(TBItem126, "First", "First file (Home)", "first"),
    ITEM(TBItem127, "Previous", "Previous file (PgUp)", "previous"),
    ITEM(TBItem128, "Next", "Next file (PgDn)", "next"),
    ITEM(TBItem129, "Last", "Last file (End)", "last"),
    ITEM(TBItem130, "Zoom in", "", "zoom-in"),
    ITEM(TBItem131, "Zoom out", "", "zoom-out"),
    ITEM(TBItem133, "Original size", "", "original-size"),
    ITEM(TBItem115, "Fit to window", "", "fit"),
    // Tray menu
    ITEM(TBItem90, "Show Vistrel", "", ""),
    ITEM(TBItem43, "Minimize Vistrel", "", ""),
    ITEM(TBItem91, "Vistrel help", "", "help"),
    ITEM(TBItem94, "Visit Torvenna web site", "", "web"),
    ITEM(TBItem92, "About Vistrel", "", ""),
    ITEM(TBItem93, "Close and Exit", "", "close"),
    // Pop-up menus that no control shows in this release
    ITEM(TBItem85, "Add a new folder", "", "add-folder"),
    ITEM(TBItem87, "Rename selected folder", "", "rename-folder"),
    ITEM(TBItem86, "Delete selected folder", "", "delete-folder"),
    ITEM(TBItem88, "Browse to a new home folder", "", "home"),
    ITEM(TBItem95, "Show toolbar", "", ""),
    ITEM(TBItem52, "Add a file", "", "add-file"),
    ITEM(TBItem82, "Rename selected file", "", "rename-file"),
    ITEM(TBItem83, "Delete selected file", "", "delete-file"),
    ITEM(TBItem84, "Save a copy of file to ...", "", "save"),
    ITEM(TBItem96, "Show toolbar", "", ""),
    ITEM(TBItemCopyFile, "Copy file", "", ""),
    ITEM(TBItemMoveFile, "Move file", "", ""),
    ITEM(TBItemCancelDrop, "Cancel", "", ""),
    // Hot shot list
    ITEM(TBItem143, "Play hot shot", "", "play"),
    ITEM(TBItem150, "Go to start of hot shot", "", ""),
    ITEM(TBItem137, "Add a new hot shot", "", ""),
    ITEM(TBItem142, "Rename hot shot", "", ""),
    ITEM(TBItem138, "Set mark In point", "", ""),
    ITEM(TBItem139, "Set mark Out point", "", ""),
    ITEM(TBItem148, "Move up", "", ""),
    ITEM(TBItem149, "Move down", "", ""),
    ITEM(TBItem140, "Delete hot shot", "", ""),
    ITEM(TBItem141, "Save script", "", "save-script"),
    ITEM(TBItem153, "Close", "Hide the hot shots", "close"),
    ITEM(TBItem189, "Display on the left", "", "left"),
    ITEM(TBItem188, "Display on the right", "", "right"),
    ITEM(TBItem187, "Display on the top", "", "top"),
    ITEM(TBItem186, "Display on the bottom", "", "bottom"),
    // Hot spot list
    ITEM(TBItem155, "Add a new hot spot", "", ""),
    ITEM(TBItem157, "Edit hot spot properties", "", ""),
    ITEM(TBItem161, "Set Start keyframe", "", "keyframe-start"),
    ITEM(TBItem162, "Set End keyframe", "", "keyframe-end"),
    ITEM(TBItem175, "Go to start keyframe", "", ""),
    ITEM(TBItem176, "Go to end keyframe", "", ""),
    ITEM(TBItem158, "Set media start play point", "", "play-point-start"),
    ITEM(TBItem160, "Set media end play point", "", "play-point-stop"),
    ITEM(TBItem173, "Go to start play point", "", ""),
    ITEM(TBItem174, "Go to end play point", "", ""),
    ITEM(TBItem170, "Clear all hot spots", "", ""),
    ITEM(TBItem156, "Delete hot spot", "", ""),
    ITEM(TBItem172, "Save script", "", "save-script"),
    ITEM(TBItem154, "Close", "Hide the hot shots", "close"),
    // Movie caption list
    ITEM(TBItem165, "Add a caption", "", ""),
    ITEM(TBItem166, "Rename caption", "", ""),
    ITEM(TBItem177, "Change font color", "", ""),
    ITEM(TBItem178, "Set mark in", "", ""),
    ITEM(TBItem179, "Set mark out", "", ""),
    ITEM(TBItem180, "Go to mark in point", "", ""),
    ITEM(TBItem181, "Go to mark out point", "", ""),
    ITEM(TBItem169, "Save script", "", "save-script"),
    ITEM(TBItem167, "Delete caption", "", ""),
    ITEM(TBItem168, "Clear all captions", "", ""),
};

#undef ITEM

// Gives the Qt class description of the class a part is declared as, worked out from the type
// alone, so no window or widget has to exist yet. PART passes decltype of the member, which is a
// pointer type such as QLabel*; stripping the pointer leaves QLabel, whose meta-object is
// returned. It is the declared class, not the class of the object made at run time: a member
// declared as a base class reports the base even when it holds a subclass.
template <typename Pointer> const QMetaObject* classOf() {
    // The class must be complete here, since a static member is being named, so a part of a new
    // class needs that class's header included above; a forward declaration is not enough. A class
    // without the Q_OBJECT macro still compiles, but the name is then found in its nearest base
    // that has one, and that base is what gets reported. The object pointed to is static and
    // belongs to the class, so nobody deletes it and the pointer stays good for the whole run.
    return &std::remove_pointer_t<Pointer>::staticMetaObject;
}

// clang-format off
#define PART(area, member) \
    PartName{#member, [](const MainFormParts& parts) -> QObject* { return parts.area.member; }, \
             classOf<decltype(MainFormParts::area.member)>()}
// clang-format on

const PartName partNames[] = {
    // Items made with their submenus
    PART(items, TBSubmenuItem8),
    PART(items, TBSubmenuItem9),
    PART(items, TBSubmenuItem10),
    PART(items, ViewZoomMenu),
    PART(items, TBSubmenuItem5),
    PART(items, TBSubmenuItem11),
    // Menus
    PART(menus, FileMenu),
    PART(menus, EditMenu),
    PART(menus, ViewMenu),
    PART(menus, HelpMenu),
    PART(menus, TBSubmenuItem8),
    PART(menus, TBSubmenuItem9),
    PART(menus, TBSubmenuItem10),
    PART(menus, ViewZoomMenu),
    PART(menus, TBSubmenuItem5Menu),
    PART(menus, TBSubmenuItem11Menu),
    PART(menus, TBSubmenuItem6Menu),
    PART(menus, TBPopupMenu1),
    PART(menus, TBPopupMenu2),
    PART(menus, TBPopupMenu3),
    PART(menus, TBPopupMenu4),
    PART(menus, TBPopupMenu5),
    PART(menus, TBPopupMenu6),
    PART(menus, TBPopupMenu7),
    PART(menus, TBPopupMenu8),
    // Menu bar, main toolbar, client area
    PART(top, PanelMenuBar),
    PART(top, TBToolbar1),
    PART(top, Image2),
    PART(top, PanelMainToolbar),
    PART(top, TBToolbar2),
    PART(top, TBToolbar8),
    PART(top, TBToolbar5),
    PART(top, MainSplitter),
    PART(top, Splitter3),
    PART(top, PictureArea),
    // Side panel
    PART(side, PanelSide),
    PART(side, Image1),
    PART(side, SideSplitter),
    PART(side, Splitter2),
    PART(side, PanelSmall),
    PART(side, PanelLists),
    PART(side, FoldersSplitter),
    PART(side, Splitter1),
    PART(side, PanelFolders),
    PART(side, RzPanel10),
    PART(side, TBToolbar3),
    PART(side, vet),
    PART(side, PanelFiles),
    PART(side, RzPanel11),
    PART(side, TBToolbar4),
    PART(side, fvet),
    PART(side, TabSet),
    // Picture panel
    PART(picture, PanelLarge),
    PART(picture, RzPanel13),
    PART(picture, TBToolbar6),
    PART(picture, RzPanel15),
    PART(picture, Meter),
    PART(picture, NotesSplitter),
    PART(picture, Splitter4),
    PART(picture, ivlarge),
    PART(picture, PanelNotes),
    PART(picture, RzMemo1),
    // Movie panel
    PART(movie, PanelMovie),
    PART(movie, RzPanel3),
    PART(movie, Label4),
    PART(movie, TBToolbar7),
    PART(movie, RzPanel2),
    PART(movie, ImageMovieSplash),
    PART(movie, PanelHotSpots),
    PART(movie, RzPanel18),
    PART(movie, TBToolbar10),
    PART(movie, RzPanel19),
    PART(movie, MMButton3),
    PART(movie, MMButton4),
    PART(movie, MMButton1),
    PART(movie, MMButton2),
    PART(movie, MMButton7),
    PART(movie, MMButton8),
    PART(movie, MMButton5),
    PART(movie, MMButton6),
    PART(movie, MMButton9),
    PART(movie, MMButton10),
    PART(movie, MMButton11),
    PART(movie, MMButton12),
    PART(movie, vsthotspots),
    PART(movie, RzPanel12),
    PART(movie, vstmoviecaps),
    PART(movie, PanelClipList),
    PART(movie, RzPanel17),
    PART(movie, TBToolbar9),
    PART(movie, vstclips),
    PART(movie, RzPanel20),
    PART(movie, RzPanel5),
    PART(movie, RzPanel8),
    PART(movie, MMButtonRewind),
    PART(movie, MMButtonForward),
    PART(movie, MMButtonPlay),
    PART(movie, MMButtonPause),
    PART(movie, MMButtonStop),
    PART(movie, MMButtonFrameBack),
    PART(movie, MMButtonFrameForward),
    PART(movie, MMButtonLoop),
    PART(movie, Label5),
    PART(movie, VolumeBar),
    PART(movie, Label6),
    PART(movie, RzPanel7),
    PART(movie, RzLEDDisplay2),
    PART(movie, RzLEDDisplay1),
    PART(movie, VrNum1),
    PART(movie, VrNum2),
    PART(movie, VideoPositionSlider),
    // Status bar
    PART(status, sb),
    PART(status, sbPanel1),
    PART(status, sbPanel2),
    PART(status, sbPanel3),
};

#undef PART

// Every member is a pointer: a part left out of the tables shows up here.
constexpr std::size_t pointers(std::size_t bytes) {
    // Turns the size of a struct into its number of members, which holds only while each member is
    // one plain object pointer. With 8-byte pointers, a struct of four is 32 bytes and gives 4.
    // Add a bool to it and padding makes it 40 bytes, which gives 5, as if a fifth part existed; a
    // virtual function would add a hidden pointer with the same effect. Keep flags, counters and
    // strings out of the structs measured below, or the asserts compare the wrong numbers.
    return bytes / sizeof(void*);
}
// Matches the six PART(items, ...) lines at the head of partNames: these items have no row in
// itemDesigns. TBSubmenuItem6 is not one of them, because it has a design row like an ordinary
// item. The number is added in the first assert and subtracted in the second, so an item that
// moves from one table to the other must change it too. For example, giving TBSubmenuItem5 a
// design row means deleting its items line and lowering this to 5.
constexpr std::size_t submenuItems = 6;
// Stops the build when an item is declared without a design. Adding one pointer to MainFormItems
// raises the right side by one, and the sides agree again once an ITEM row is added for it. Items
// that no control shows need their rows as well, since their members are still counted. Only
// totals are compared: one row written twice and another left out cancel each other and pass, so
// check for a repeated member when copying a row. A misspelt member fails earlier, in the ITEM
// macro itself.
static_assert(std::size(itemDesigns) + submenuItems == pointers(sizeof(MainFormItems)),
              "every item has a design or is made with its submenu");
// The same check for the parts that are not items. The submenu lines are taken off the left side
// because their members lie in MainFormItems, which is not in this sum. Moving a part from one of
// these structs to another leaves the total unchanged, but its PART line then names the wrong area
// and does not compile. A new struct of parts must be added to the sum by hand: with its PART
// lines alone the left side is too large, and with neither change nothing here notices it. A
// repeated line can hide a missing one here too.
static_assert(std::size(partNames) - submenuItems ==
                  pointers(sizeof(MainFormMenus) + sizeof(TopControls) + sizeof(SidePanelControls) +
                           sizeof(PicturePanelControls) + sizeof(MoviePanelControls) +
                           sizeof(StatusBarControls)),
              "every menu and control has its design name");

} // namespace

// Hands out the design rows in table order. Each row holds a pointer to member rather than an
// action, so it has to be applied to a MainFormItems object to reach the action of that window,
// and the same rows serve any number of such objects. A caller that walks these rows alone does
// not meet the six items made with their submenus; those are listed in MainFormPartNames.
std::span<const ItemDesign> MainFormItemDesigns() {
    // The span only points at the array and owns nothing. The array has static storage, so the
    // span may be kept after the call, and its length comes from the array type, so a new row
    // needs no change here.
    return itemDesigns;
}

// Hands out the named parts: the menus, the controls and the six submenu items. Items with a
// design row are absent, so finding any part by name means searching both tables. A name alone is
// not a unique key: TBSubmenuItem8, TBSubmenuItem9, TBSubmenuItem10 and ViewZoomMenu each occur
// twice, once under items and once under menus. Each entry stores a function instead of a widget
// pointer, so it reads the member of the MainFormParts it is given at the moment of the call, and
// a member that is still null comes back as null.
std::span<const PartName> MainFormPartNames() {
    // Entries keep the order of the table, with the items group ahead of the menus group. A search
    // that stops at the first match for ViewZoomMenu therefore gets the item and not the menu, so
    // reordering the groups would change its answer.
    return partNames;
}

} // namespace vistrel
