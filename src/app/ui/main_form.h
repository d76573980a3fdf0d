#pragma once

#include "annotations/core/annotation_model.h"
#include "app/core/command_line.h"
#include "app/core/main_window_state.h"
#include "app/core/media_bar.h"
#include "app/core/tick_clock.h"
#include "app/ui/main_form_parts.h"
#include "formats/common/orientation.h"
#include "settings/core/recent_folders.h"
#include "settings/core/settings_target.h"
#include "viewer/core/bitmap32.h"

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitterHandle;
class QTimer;
class QToolBar;
class QTreeView;

namespace vistrel {

class DriveSpaceSource;
class HotShotListModel;
class MoviePlayer;
class VideoFrameView;
struct KeptSideFiles;
class HotSpotListModel;
class MovieCaptionListModel;
class FileListView;
class FolderPasswordPrompt;
class HourglassGuard;
class PictureLoadQueue;
class ReducedLevels;
class PictureView;
class FolderTreeView;
class GripSplitter;
class HeaderBar;
class FileCommandPrompts;
class SaveFilePrompt;
struct FolderCommandState;
struct DropOffer;
enum class DropEffect : quint32;
class ScreenMetrics;

// What the main window needs from outside; tests pass their own.
struct MainFormEnvironment {
    ScreenMetrics* screens = nullptr;    // required
    QString programFolder;               // with its trailing "/"
    QString settingsFile;                // the settings store's file
    std::function<bool()> trayAvailable; // is there a notification area?
    std::function<bool(const QString&)> directoryExists;
    std::shared_ptr<DriveSpaceSource> driveSpace;               // default: the system's
    QString webSiteAddress;                                     // default: the maker's
    QString mailAddress;                                        // default: the maker's
    std::shared_ptr<FolderPasswordPrompt> folderPasswordPrompt; // default: the password dialog
    std::shared_ptr<SaveFilePrompt> saveFilePrompt;             // default: the save dialog
    std::shared_ptr<FileCommandPrompts> fileCommandPrompts;     // default: dialogs
    StartPath startPath;                                        // from the command line
    // Decodes a picture file for the view, reporting (stage, percent, text);
    // default: the program's readers.
    std::function<QImage(const QString&, const std::function<void(int, int, const QString&)>&)> pictureLoader;
};

// The main window: it owns the state record and every control, and its
// handlers are short calls into the subsystems' classes.
class TMainForm : public QMainWindow, public SettingsTarget {
    Q_OBJECT
public:
    explicit TMainForm(MainFormEnvironment environment, QWidget* parent = nullptr);
    ~TMainForm() override;

    // True when creation decided to start hidden with only the tray icon.
    bool startsHidden() const { return m_startsHidden; }

    // The window's parts, typed.
    const MainFormParts& parts() const { return m_ui; }
    // A control, item or menu by its design name (its objectName), as tests
    // and screen readers know it. A menu item's name gives its menu.
    QAction* item(const QString& name) const;
    QWidget* control(const QString& name) const;
    QMenu* menu(const QString& name) const;
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QTimer* mediaTimer() const { return m_mediaTimer; }
    // The hot shots, hot spots and movie captions the lists show.
    AnnotationModel& annotations() const { return *m_annotations; }
    // What plays the movie or sound on show (made with the first one), and
    // where its frames appear.
    MoviePlayer* moviePlayer() const { return m_player; }
    VideoFrameView* videoView() const { return m_videoView; }
    HeaderBar* headerBar(const QString& name) const;
    QLabel* statusPanel(int index) const; // 0, 1, 2 from the left
    FileListView* fileList() const { return m_ui.side.fvet; }
    FolderTreeView* folderTree() const { return m_ui.side.vet; }
    PictureView* pictureView() const { return m_ui.picture.ivlarge; }
    // The hidden source bitmap: the decoded picture of the current file.
    const Bitmap32& sourceBitmap() const { return m_sourceBitmap; }
    // Picture loads run away from this thread; tests and closing wait here.
    PictureLoadQueue* pictureLoads() const { return m_pictureLoads; }

    // The scrambler key of folder password files, from the settings.
    quint16 folderPasswordKey() const { return m_folderPasswordKey; }

    // The window's own ShowHint (tooltips of this window).
    bool windowShowHint() const { return m_windowShowHint; }

    // SettingsTarget
    MainWindowState& state() override { return m_state; }
    bool isMaximized() const override;
    void setMaximized() override;
    qint32 windowLeft() const override;
    qint32 windowTop() const override;
    qint32 windowWidth() const override;
    qint32 windowHeight() const override;
    void setWindowLeft(qint32 value) override;
    void setWindowTop(qint32 value) override;
    void setWindowWidth(qint32 value) override;
    void setWindowHeight(qint32 value) override;
    bool showHint() const override;
    void setShowHint(bool value) override;
    bool minimizeToTray() const override { return m_minimizeToTray; }
    void setMinimizeToTray(bool value) override { m_minimizeToTray = value; }
    bool startMinimized() const override { return m_startMinimized; }
    void setStartMinimized(bool value) override { m_startMinimized = value; }
    qint32 panelFoldersHeight() const override { return m_panelFoldersHeight; }
    void setPanelFoldersHeight(qint32 value) override;
    qint32 panelSideWidth() const override { return m_panelSideWidth; }
    void setPanelSideWidth(qint32 value) override;
    qint32 panelNotesHeight() const override { return m_panelNotesHeight; }
    void setPanelNotesHeight(qint32 value) override;
    QString openDialogInitialDir() const override { return m_openDialogInitialDir; }
    void setOpenDialogInitialDir(const QString& value) override { m_openDialogInitialDir = value; }
    QString saveDialogInitialDir() const override { return m_saveDialogInitialDir; }
    void setSaveDialogInitialDir(const QString& value) override { m_saveDialogInitialDir = value; }
    QString treeCustomRootPath() const override;
    QString treeSelectedPath() const override;
    RecentFolders& recentHomeFolders() override { return m_recentHomeFolders; }
    qint32 fileListSortColumn() const override;
    void setFileListSortColumn(qint32 value) override;
    bool directoryExists(const QString& path) const override;

public slots:
    // Lifecycle
    void ReadWorkArea();
    void Timer1Timer();

    // Exit, and the panel toggles
    void TBItem1Click();
    void TBItem10Click();
    void TBItem30Click();
    void TBItem7Click();
    void TBItem9Click();
    void TBItem45Click();

    // Help, about box and the maker's links
    void TBItem11Click();
    void TBItem28Click();
    void TBItem31Click();
    void TBItem12Click();
    void TBItem14Click();
    void TBItem13Click();

    // Tray icon
    void TrayIconMouseDown(QSystemTrayIcon::ActivationReason reason);
    void TBPopupMenu1Popup();
    void TBItem90Click();
    void TBItem43Click();

    // The long hint of the control or item under the pointer.
    void ShowApplicationHint(const QString& hint);
    void UpdateStatusBar();
    void vetFocusChanged(const QModelIndex& node);

    // Showing pictures (main_form_viewer.cpp)
    bool ClearViewer(bool showLogo);
    void ShowMediaFile(const QString& path);
    void LoadPictureFile(const QString& path);
    bool SaveNotes();
    void ImageLoadProgress(int stage, int percent, const QString& text);
    void fvetFocusChanged(const QModelIndex& row);
    void fvetDblClick(const QModelIndex& row) { Q_UNUSED(row); }
    void RestoreLastViewedFile();

    // Flip and rotate (main_form_transform.cpp)
    void TBItem98Click(); // flip horizontal
    void TBItem97Click(); // flip vertical
    void TBItem15Click(); // rotate
    bool RotateImage(int degrees);

    // File navigation (main_form_navigation.cpp)
    void TBItem35Click(); // first
    void TBItem36Click(); // last
    void TBItem37Click(); // previous
    void TBItem38Click(); // next
    void fvetChange(const QModelIndex& row);

    // Save a copy (main_form_save.cpp)
    void TBItem5Click();

    // Home folder and folder commands (main_form_folders.cpp)
    void TBMRUList1Click(const QString& path);
    void TBItem73Click();  // choose a home folder
    void TBItem190Click(); // select as home folder
    void TBItem151Click(); // desktop
    void TBItem152Click(); // my computer
    void vetChange();
    void TBItem76Click(); // add folder
    void TBItem77Click(); // rename folder
    void TBItem78Click(); // delete folder

    // File commands (main_form_files.cpp)
    void TBItem2Click(); // add a file
    void TBItem3Click(); // rename file
    void TBItem4Click(); // delete file

    // View modes (main_form_view_modes.cpp)
    void TBItem79Click(); // small
    void TBItem80Click(); // normal
    void TBItem81Click(); // full screen

    // Drag and drop (main_form_drops.cpp)
    Qt::DropAction vetDragOver(const DropOffer& offer);
    void vetDragDrop(const DropOffer& offer, Qt::DropAction action);
    Qt::DropAction fvetDragOver(const DropOffer& offer);

    // Context menus of the tree and the list (main_form_context_menus.cpp)
    void vetContextMenu(const QPoint& position);
    void fvetContextMenu(const QPoint& position);

    // Zoom and pan (main_form_zoom.cpp)
    void UpdateZoomCaption();
    void TBItem74Click(); // zoom in
    void TBItem75Click(); // zoom out
    void TBItem71Click(); // original size
    void TBItem72Click(); // fit to window
    void ZoomPresetClick(QAction* sender);
    void ivlargeMouseDown(Qt::MouseButton button, QPoint position);
    void ivlargeMouseMove(Qt::MouseButtons buttons, QPoint position);

    // Media-kind filter and file list columns
    void TabSetChange(int newTab, bool& allowChange);
    void TBItem104Click(QAction* sender);
    void TBItem39Click(QAction* sender);

    // Movie annotations (main_form_annotations.cpp)
    void TBItem142Click(); // rename hot shot
    void TBItem138Click(); // mark in
    void TBItem139Click(); // mark out
    void TBItem148Click(); // move up
    void TBItem149Click(); // move down
    void TBItem140Click(); // delete hot shot
    void TBItem144Click(); // show or hide the hot shots
    void TBItem189Click(); // hot shots on the left
    void TBItem188Click(); // on the right
    void TBItem187Click(); // on the top
    void TBItem186Click(); // on the bottom
    void TBItem170Click(); // clear all hot spots
    void TBItem159Click(); // show or hide the hot spots
    void TBItem171Click(); // hot spots on screen
    void TBItem165Click(); // add a caption
    void TBItem168Click(); // clear all captions
    void TBItem164Click(); // show movie captions
    // The hot spot under the pointer, at client coordinates.
    void FormMouseMove(int x, int y);

    void TBItem137Click(); // add a hot shot

    // The media bar (main_form_movie.cpp, main_form_media.cpp)
    void RzPanel5Resize();
    void MMButtonPlayClick();
    void MMButtonPauseClick();
    void MMButtonStopClick();
    void MMButtonRewindClick();
    void MMButtonForwardClick();
    void MMButtonFrameBackClick();
    void MMButtonFrameForwardClick();
    void MMButtonLoopClick();
    void VideoPositionSliderUserChange();
    void VolumeBarUserChange();

    // Commands of this release that do nothing: batch processing, text on
    // the picture, scripts and folder protection from the menu.
    void TBItem132Click() {}
    void TBItem125Click() {}
    void TBItem141Click() {}
    void TBItem184Click() {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Creation and first show
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();

    // Layout (main_form_layout.cpp, main_form_movie.cpp)
    void buildLayout();
    QWidget* buildMenuBarPanel();
    QWidget* buildMainToolbarPanel();
    QWidget* buildSidePanel();
    QWidget* buildPicturePanel();
    QWidget* buildMoviePanel();
    QWidget* buildHotSpotPanel(QWidget* parent);
    QWidget* buildMediaBar(QWidget* parent);
    void placeTransportButtons();
    void createAnnotationLists();
    void connectAnnotationHandlers();
    void placeClipList(ClipListSide side);
    void createVideoView();
    MoviePlayer& player();
    void connectMediaHandlers();
    void showMovie(const QString& path);
    void leaveMovie();
    void loadMovieAnnotations(const QString& moviePath);
    void saveMovieAnnotations();
    void reportMovieFiles(const QString& message);
    // Connects items to a handler that sets a checkable item's mark itself.
    void connectItems(std::initializer_list<QAction*> items, void (TMainForm::*handler)());
    void buildStatusBar();
    void Splitter1Paint(QSplitterHandle* bar, QPainter& painter);
    void Splitter3Paint(QSplitterHandle* bar, QPainter& painter);
    void applyPanelSizes();

    // Items, menus and toolbars (main_form_items.cpp)
    void createItems();
    void buildMenus(QWidget* menuBarParent);
    void buildPopupMenus();
    void connectHandlers();
    void connectBrowserHandlers();
    void connectHelpHandlers();
    void connectViewerHandlers();
    void connectZoomHandlers();
    void connectTransformHandlers();
    void connectNavigationHandlers();
    void connectSaveHandlers();
    void connectFolderHandlers();
    void connectFileHandlers();
    bool browserKeyOrMouse(QObject* watched, QEvent* event);
    void connectDropHandlers();
    void connectViewModeHandlers();
    bool leaveViewMode(qint32 target);
    void placePicturePanels(bool small);
    void markViewMode();
    void applyModeBounds(const QRect& bounds);
    static bool snappingPossible();
    void connectContextMenus();
    void setTreeDragActive(bool active);
    void followTreeDragAttempt(QEvent* event);
    DropEffect dropEffectFor(const DropOffer& offer);
    void forgetDropVerdict();
    void dropFiles(const QStringList& sources, const QString& targetFolder, DropEffect effect);
    // Copies, moves or links files into a folder through the copy engine.
    void transferFiles(const QStringList& sources, const QString& targetFolder, DropEffect effect);
    void copyFilesToClipboard(const QStringList& paths, bool cut);
    void pasteFilesInto(const QString& folder);
    void recentFolderClick(const QString& path);
    void makeHomeFolder(const QString& path);
    void applyFolderCommands(const FolderCommandState& allowed);
    FolderCommandState folderCommandsOf(const QModelIndex& node) const;
    bool renameFile(const QString& path, const QString& newName);
    QString pictureDialogFilter() const;
    bool canTransform() const;
    bool showTransformed(const Bitmap32& result, formats::Orientation turn);
    void showPictureSize(const QString& path);
    void moveToFileRow(const QModelIndex& row);
    void prefetchNeighbours();
    void runPendingLastFile(const QString& folder);
    bool memoTakesPageKeys(QObject* watched, QEvent* event) const;
    void PictureFileLoaded(quint64 request, const QString& path, const QImage& picture, const QString& error);
    void PicturePreviewed(quint64 request, const QString& path, std::shared_ptr<ReducedLevels> levels);
    // While a preview stands in for the picture, a zoom waits for the whole
    // picture (under the load's hourglass) and runs then; true when it waits.
    bool zoomWaitsForWholePicture(std::function<void()> zoom);
    void zoomByOneClick(bool in);
    // Fit to window, in the view's device-pixel scale.
    float fittedScale() const;
    bool checkFolderPassword(const QString& path);
    void tryRestoreLastViewedFile();
    void queueRestoreRetry();
    void followFileListRightButton(QEvent* event);
    void endStartupRestore();
    // The remembered file was not found: the logo, unless something is on show.
    void giveUpStartupRestore();
    const QImage& builtInLogo();
    bool linkPictureClicked(QObject* watched, QEvent* event);
    bool treeHasSelection() const;
    bool treeHasFocusedNode() const;
    void addItems(QToolBar* bar, std::initializer_list<QAction*> entries);
    void rebuildRecentFolderMenus();
    void createTrayIcon();
    void hideWhatThisReleaseDoesNotOffer();
    void pointTreeAtRememberedFolders();
    // First show: a path from the command line replaces the remembered
    // folder and picture. True when a picture is to be shown.
    bool applyStartPath();

    QAction* newItem(const QString& name, const QString& caption, const QString& hint = {},
                     const QString& icon = {});

    MainFormEnvironment m_env;
    MainWindowState m_state;
    RecentFolders m_recentHomeFolders;
    bool m_startsHidden = false;
    bool m_windowShowHint = true;
    bool m_minimizeToTray = true;
    bool m_startMinimized = false;
    bool m_closing = false;
    bool m_panelSizesApplied = false;
    quint16 m_folderPasswordKey = 0;
    qint32 m_panelFoldersHeight = 81;
    qint32 m_panelSideWidth = 213;
    qint32 m_panelNotesHeight = 83;
    qint32 m_fileListSortColumn = 0;
    QString m_openDialogInitialDir;
    QString m_saveDialogInitialDir;

    MainFormParts m_ui;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QTimer* m_mediaTimer = nullptr;
    int m_tabIndex = 0;

    // The movie panel
    std::unique_ptr<AnnotationModel> m_annotations;
    HotShotListModel* m_hotShotRows = nullptr;
    HotSpotListModel* m_hotSpotRows = nullptr;
    MovieCaptionListModel* m_captionRows = nullptr;
    QBoxLayout* m_movieBody = nullptr; // the picture area and the hot shot list
    QButtonGroup* m_transportGroup = nullptr;
    MoviePlayer* m_player = nullptr;
    VideoFrameView* m_videoView = nullptr;
    QString m_moviePath; // whose annotations the lists hold
    std::unique_ptr<KeptSideFiles> m_keptSideFiles;

    // The viewer
    Bitmap32 m_sourceBitmap; // Src's bitmap
    PictureLoadQueue* m_pictureLoads = nullptr;
    quint64 m_pictureRequest = 0; // the load whose outcome is awaited
    std::function<void()> m_zoomAfterWholePicture;
    std::unique_ptr<HourglassGuard> m_loadHourglass;
    QImage m_logo;
    QPoint m_lastMouse; // LastMouseX, LastMouseY
    // The flips and turns since the file was loaded.
    formats::Orientation m_shownTurn = formats::Orientation::TopLeft;
    // "Last file" waits for this folder to be read.
    QString m_lastFilePendingFolder;
    // The folder the tree's focus last brought to the list.
    QString m_treeFocusFolder;
    QPoint m_treePressPosition;
    // What the files of the drag under way may do at their last target.
    struct DropVerdict {
        QStringList sources;
        QString targetFolder;
        bool refused = false;
        bool sameFileSystem = false;
    } m_dropVerdict;
    bool m_normalWasMaximized = false; // when normal mode was left
    bool m_snapping = false;
    QPoint m_frameOffset; // the client's corner from the frame's
    bool m_zoomEasing = false;
    bool m_restorePending = false;
    bool m_restoreRetryQueued = false;
    bool m_restoring = false;
    QString m_restorePath; // the file the first show looks for
    // The remembered file, written back at close until another picture shows.
    QString m_rememberedViewFile;
    std::function<void()> m_previousInputFormHelp;

    // The settings dialog, the setters it shares with the panel toggles, and
    // the watch over the notification area (main_form_settings.cpp,
    // main_form_tray.cpp).
public:
    void TBItem6Click();
    // Shows the tray icon once a notification area exists, and brings the
    // window back when the area goes while the window is hidden in it.
    void TrayAreaCheck();
    QTimer* trayAreaTimer() const { return m_trayAreaTimer; }
    // Visible and not minimized.
    bool isShownOnScreen() const;

private:
    void setFoldersShown(bool shown);
    void setNotesShown(bool shown);
    void setMainToolbarShown(bool shown);
    void setStatusBarShown(bool shown);
    void setHintsShown(bool shown);
    void setMoviesAndSoundsShown(bool shown);
    void connectSettingsHandlers();
    void startTrayAreaWatch();
    QTimer* m_trayAreaTimer = nullptr;
};

} // namespace vistrel
