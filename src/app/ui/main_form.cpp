#include "app/ui/main_form.h"
#include "app/ui/built_in_pictures.h"

#include "annotations/core/annotation_side_files.h"
#include "annotations/ui/movie_player.h"
#include "annotations/ui/video_frame_view.h"
#include "app/core/help/maker_links.h"
#include "app/core/window_creation.h"
#include "app/ui/header_bar.h"
#include "app/ui/help/help_windows.h"
#include "app/ui/hourglass.h"
#include "app/ui/screen_metrics.h"
#include "app/ui/vistrel_application.h"
#include "browser/core/drive_space.h"
#include "browser/core/folder_tree_model.h"
#include "browser/core/scrambler.h"
#include "browser/ui/file_command_dialogs.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_password_dialog.h"
#include "browser/ui/folder_tree_view.h"
#include "browser/ui/input_form.h"
#include "formats/jpeg/jpeg_reader.h"
#include "settings/core/folder_password_key.h"
#include "settings/core/settings_store.h"
#include "viewer/core/picture_load_queue.h"
#include "viewer/ui/save_file_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace vistrel {

TMainForm::TMainForm(MainFormEnvironment environment, QWidget* parent)
    : QMainWindow(parent), m_env(std::move(environment)) {
    Q_ASSERT(m_env.screens);
    if (!m_env.trayAvailable)
        m_env.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!m_env.directoryExists)
        m_env.directoryExists = [](const QString& path) {
            return !path.isEmpty() && QFileInfo(path).isDir();
        };
    if (!m_env.driveSpace)
        m_env.driveSpace = std::make_shared<SystemDriveSpace>();
    if (m_env.webSiteAddress.isEmpty())
        m_env.webSiteAddress = QString(DefaultWebSiteAddress);
    if (m_env.mailAddress.isEmpty())
        m_env.mailAddress = QString(DefaultMakerMailAddress);
    if (!m_env.folderPasswordPrompt)
        m_env.folderPasswordPrompt = std::make_shared<DialogFolderPasswordPrompt>();
    if (!m_env.saveFilePrompt)
        m_env.saveFilePrompt = std::make_shared<DialogSaveFilePrompt>(this);
    if (!m_env.fileCommandPrompts)
        m_env.fileCommandPrompts = std::make_shared<DialogFileCommandPrompts>(this);

    EnsureBuiltInPictures();
    setObjectName(QStringLiteral("MainForm"));
    if (QFontDatabase::families().contains(QStringLiteral("Verdana")))
        setFont(QFont(QStringLiteral("Verdana"), 8));
    setMinimumSize(220, 350);
    // Hot spots follow the pointer over the window's own area.
    setMouseTracking(true);
    move(199, 103);
    resize(741, 573);

    createItems();
    buildPopupMenus();
    buildLayout();
    rebuildRecentFolderMenus();
    connectHandlers();
    connectBrowserHandlers();
    connectHelpHandlers();
    connectViewerHandlers();
    connectZoomHandlers();
    connectTransformHandlers();
    connectNavigationHandlers();
    connectSaveHandlers();
    connectFolderHandlers();
    connectFileHandlers();
    connectDropHandlers();
    connectViewModeHandlers();
    connectContextMenus();
    connectSettingsHandlers();
    createAnnotationLists();
    connectAnnotationHandlers();
    createVideoView();
    connectMediaHandlers();
    createTrayIcon();
    FormCreate();
}

TMainForm::~TMainForm() {
    // The views outlive this part of the window: an edit they close or a
    // selection they drop while being destroyed must not reach its handlers.
    if (FolderTreeView* tree = m_ui.side.vet) {
        for (QObject* sender : std::initializer_list<QObject*>{tree, tree->itemDelegate(),
                                                               tree->selectionModel(), tree->treeModel()})
            sender->disconnect(this);
    }
    if (FileListView* list = m_ui.side.fvet) {
        for (QObject* sender :
             std::initializer_list<QObject*>{list, list->selectionModel(), list->listModel()})
            sender->disconnect(this);
    }
    // The player stops as it goes, after this part of the window is gone.
    if (m_player)
        m_player->disconnect(this);
    if (m_videoView)
        m_videoView->disconnect(this);
    FormDestroy();
    TInputForm::setHelpHandler(std::move(m_previousInputFormHelp));
}

QAction* TMainForm::item(const QString& name) const {
    return findChild<QAction*>(name);
}

QWidget* TMainForm::control(const QString& name) const {
    return findChild<QWidget*>(name);
}

QMenu* TMainForm::menu(const QString& name) const {
    if (const QAction* a = item(name); a && a->menu())
        return a->menu();
    return findChild<QMenu*>(name);
}

QLabel* TMainForm::statusPanel(int index) const {
    const StatusBarControls& status = m_ui.status;
    QLabel* const panels[3] = {status.sbPanel1, status.sbPanel2, status.sbPanel3};
    return (index >= 0 && index < 3) ? panels[index] : nullptr;
}

HeaderBar* TMainForm::headerBar(const QString& name) const {
    return findChild<HeaderBar*>(name);
}

void TMainForm::FormCreate() {
    ReadWorkArea();
    InitialiseMainWindowState(m_state, m_env.screens->virtualScreen(), m_env.programFolder);
    setWindowTitle(ApplicationTitle());
    QCoreApplication::setApplicationName(ApplicationTitle());

    LoadSettings(*this, m_env.settingsFile);
    setMoviesAndSoundsShown(m_state.ShowMovieFiles);
    m_folderPasswordKey = ReadFolderPasswordKey(m_env.settingsFile, DefaultFolderPasswordKey);
    rebuildRecentFolderMenus();
    ValidateRememberedDirectory(m_state, m_env.programFolder, m_env.directoryExists);

    // Hidden in the tray only where a notification area can bring it back.
    m_startsHidden = StartHiddenInTray(m_startMinimized, m_env.trayAvailable());

    m_mediaTimer = new QTimer(this);
    m_mediaTimer->setObjectName(QStringLiteral("MediaTimer"));
    m_mediaTimer->setInterval(200);
    connect(m_mediaTimer, &QTimer::timeout, this, &TMainForm::Timer1Timer);
}

void TMainForm::FormShow() {
    if (m_state.ShownOnce)
        return;
    m_state.ShownOnce = true;
    // Every JPEG decoded from now on favours speed over the last bit of quality.
    formats::JpegFastSettings::setEnabled(true);
    m_state.ViewMode = 1;
    m_state.NormalWindowRect = rectFromBounds(windowLeft(), windowTop(), windowWidth(), windowHeight());
    m_state.Updating = true;
    const bool showPicture = applyStartPath();
    pointTreeAtRememberedFolders();
    m_state.Updating = false;
    UpdateStatusBar();
    m_state.StartupRestore = true;
    if (showPicture)
        RestoreLastViewedFile();
    else
        ClearViewer(true);
    // The list may still be reading the folder; the restore then ends later.
    if (!m_restorePending)
        m_state.StartupRestore = false;
    hideWhatThisReleaseDoesNotOffer();
    setMoviesAndSoundsShown(m_state.ShowMovieFiles);
    const bool hints = showHint();
    m_ui.items.TBItem45->setChecked(hints);
    m_ui.items.TBItem44->setChecked(hints);
    m_windowShowHint = hints;
    // Sizes are applied once the layout has given the splitters their room.
    if (centralWidget()->layout())
        centralWidget()->layout()->activate();
    applyPanelSizes();
    m_panelSizesApplied = true;
}

void TMainForm::hideWhatThisReleaseDoesNotOffer() {
    const MainFormItems& it = m_ui.items;
    for (QAction* a : {it.TBItem132, it.TBItem125, it.TBItem159, it.TBItem164, it.TBItem171, it.TBItem134,
                       it.TBItem135, it.TBItem163, it.TBItem183})
        a->setVisible(false);
    m_ui.movie.PanelHotSpots->setVisible(false);
    it.TBItem184->setVisible(false);
    m_ui.movie.vstclips->setContextMenuPolicy(Qt::NoContextMenu);
    m_ui.movie.vstclips->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ui.side.TabSet->setVisible(false);
    it.TBItem144->setVisible(false);
    it.TBSubmenuItem10->setVisible(false);
    m_ui.top.TBToolbar8->setVisible(false);
}

bool TMainForm::FormCloseQuery() {
    return true;
}

void TMainForm::FormClose() {
    if (m_mediaTimer->isActive())
        m_mediaTimer->stop();
    // A note typed just before closing is kept like one left by moving on.
    SaveNotes();
    if (m_state.MovieMode)
        leaveMovie();
    m_pictureLoads->cancel();
    CloseHelpWindows(QString());
    // A remembered picture not found this time stays remembered.
    if (m_state.CurrentViewFileName.isEmpty() && !m_rememberedViewFile.isEmpty())
        m_state.CurrentViewFileName = m_rememberedViewFile;
    // A settings file that cannot be written must not keep the program open.
    SaveSettings(*this, m_env.settingsFile);
    if (m_trayIcon)
        m_trayIcon->hide();
}

void TMainForm::FormDestroy() {
    if (m_mediaTimer)
        m_mediaTimer->stop();
}

void TMainForm::ReadWorkArea() {
    m_state.WorkArea = m_env.screens->workArea();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (m_closing || !FormCloseQuery()) {
        event->setAccepted(m_closing);
        return;
    }
    m_closing = true;
    FormClose();
    event->accept();
    // The program ends with its main window, also when it closes from the tray.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TMainForm::event(QEvent* event) {
    // The long hint of the control or item under the pointer goes to the
    // status bar's third panel instead of replacing the whole bar.
    if (event->type() == QEvent::StatusTip) {
        ShowApplicationHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        m_minimizeToTray && m_trayIcon && m_trayIcon->isVisible() && m_env.trayAvailable()) {
        // Minimized to the tray: the window and its taskbar entry go away.
        QTimer::singleShot(0, this, [this] {
            if (windowState() & Qt::WindowMinimized)
                hide();
        });
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (linkPictureClicked(watched, event))
        return true;
    if (browserKeyOrMouse(watched, event))
        return true;
    if (memoTakesPageKeys(watched, event)) {
        event->accept();
        return true;
    }
    if (m_ui.side.fvet && (watched == m_ui.side.fvet->viewport() || watched == m_ui.side.fvet))
        followFileListRightButton(event);
    if (watched == m_ui.movie.RzPanel5 && event->type() == QEvent::Resize)
        RzPanel5Resize();
    // Panel sizes are followed only once first show has applied the stored ones.
    if (event->type() == QEvent::Resize && m_panelSizesApplied) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isVisible()) {
            if (widget == m_ui.side.PanelFolders)
                m_panelFoldersHeight = widget->height();
            else if (widget == m_ui.side.PanelSide)
                m_panelSideWidth = widget->width();
            else if (widget == m_ui.picture.PanelNotes)
                m_panelNotesHeight = widget->height();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Exit: closes the window exactly as its title bar's close box does.
void TMainForm::TBItem1Click() {
    close();
}

// The toggles invert their marks through the setters the settings dialog uses.
void TMainForm::TBItem10Click() {
    setFoldersShown(!m_ui.items.TBItem10->isChecked());
}

void TMainForm::TBItem30Click() {
    if (m_state.ViewMode != 1)
        return;
    setNotesShown(!m_ui.items.TBItem30->isChecked());
}

void TMainForm::TBItem7Click() {
    setMainToolbarShown(!m_ui.items.TBItem7->isChecked());
}

void TMainForm::TBItem9Click() {
    setStatusBarShown(!m_ui.items.TBItem9->isChecked());
}

void TMainForm::TBItem45Click() {
    setHintsShown(!m_ui.items.TBItem45->isChecked());
}

void TMainForm::createTrayIcon() {
    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/tray.png")), this);
    m_trayIcon->setObjectName(QStringLiteral("TrayIcon"));
    m_trayIcon->setToolTip(ApplicationTitle());
    m_trayIcon->setContextMenu(m_ui.menus.TBPopupMenu1);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TMainForm::TrayIconMouseDown);
    connect(m_ui.menus.TBPopupMenu1, &QMenu::aboutToShow, this, &TMainForm::TBPopupMenu1Popup);
    TrayAreaCheck();
    startTrayAreaWatch();
}

void TMainForm::TrayIconMouseDown(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (isShownOnScreen()) {
        showMinimized();
        return;
    }
    TBItem90Click();
}

void TMainForm::TBPopupMenu1Popup() {
    m_ui.items.TBItem90->setEnabled(!isShownOnScreen());
    m_ui.items.TBItem43->setEnabled(isShownOnScreen());
}

// Show Vistrel: restore the window and bring it to the front; the first time
// this also runs the first-show steps.
void TMainForm::TBItem90Click() {
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMainForm::TBItem43Click() {
    showMinimized();
}

// A checkable item has already flipped its own mark when it triggers;
// handlers invert the mark themselves, so give them the mark as it was.
void TMainForm::connectItems(std::initializer_list<QAction*> items, void (TMainForm::*handler)()) {
    for (QAction* a : items) {
        connect(a, &QAction::triggered, this, [this, a, handler] {
            if (a->isCheckable())
                a->setChecked(!a->isChecked());
            (this->*handler)();
        });
    }
}

void TMainForm::connectHandlers() {
    const MainFormItems& it = m_ui.items;
    connectItems({it.TBItem1, it.TBItem70, it.TBItem93}, &TMainForm::TBItem1Click);
    connectItems({it.TBItem10, it.TBItem68}, &TMainForm::TBItem10Click);
    connectItems({it.TBItem30, it.TBItem89}, &TMainForm::TBItem30Click);
    connectItems({it.TBItem7}, &TMainForm::TBItem7Click);
    connectItems({it.TBItem9}, &TMainForm::TBItem9Click);
    connectItems({it.TBItem45, it.TBItem44}, &TMainForm::TBItem45Click);
    connectItems({it.TBItem90}, &TMainForm::TBItem90Click);
    connectItems({it.TBItem43}, &TMainForm::TBItem43Click);
    connectItems({it.TBItem132, it.TBItem135}, &TMainForm::TBItem132Click);
    connectItems({it.TBItem125, it.TBItem134}, &TMainForm::TBItem125Click);
    connectItems({it.TBItem183}, &TMainForm::TBItem141Click);
    connectItems({it.TBItem184}, &TMainForm::TBItem184Click);
}

} // namespace vistrel
