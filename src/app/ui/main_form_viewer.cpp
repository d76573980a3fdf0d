// Showing the file in focus: loading it off the UI thread, the logo, the
// note under it and the caption bar.
#include "app/ui/header_bar.h"
#include "app/ui/hourglass.h"
#include "app/ui/main_form.h"
#include "app/ui/vistrel_application.h"
#include "browser/core/folder_password.h"
#include "browser/ui/file_list_model.h"
#include "browser/ui/file_list_view.h"
#include "formats/common/decode_error.h"
#include "formats/jpeg/jpeg_preview.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/registry/load_picture.h"
#include "viewer/core/picture_load_queue.h"
#include "viewer/core/picture_notes.h"
#include "viewer/core/reduced_levels.h"
#include "viewer/core/zoom_rules.h"
#include "viewer/ui/picture_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QTimer>

#include <optional>
#include <utility>

namespace vistrel {

namespace {

// A picture known to be opaque goes to the queue as Format_RGB32 (the same
// bytes): the view then never scans it for transparency.
QImage LoadWithProgress(const QString& path, const PictureLoadQueue::Progress& progress) {
    bool opaque = false;
    QImage picture = formats::LoadPicture(
        path,
        [&progress](formats::ProgressStage stage, int percent, const QString& text) {
            progress(int(stage), percent, text);
        },
        nullptr, &opaque);
    if (opaque)
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    return picture;
}

QString LoadErrorText(const std::exception& error) {
    if (const auto* decode = dynamic_cast<const formats::DecodeError*>(&error))
        return decode->message();
    return QString::fromUtf8(error.what());
}

// A JPEG picture to be shown fitted at half its size or less is first shown
// from a reduced decode, made beside the whole one.
PictureLoadQueue::Previewer FittedPreviewer(const PictureView& view) {
    const int width = view.controlWidth();
    const int height = view.controlHeight();
    const double ratio = view.deviceRatio();
    return [width, height, ratio](const QString& path) -> std::shared_ptr<ReducedLevels> {
        std::optional<formats::JpegPreview> preview = formats::LoadJpegPreview(
            path, [=](int w, int h) { return double(FitScale(width, height, w, h)) * ratio; });
        if (!preview)
            return nullptr;
        return ReducedLevels::FromReducedPicture(preview->width, preview->height, std::move(preview->picture));
    };
}

// A remembered file not found by then leaves the logo while it is looked for.
constexpr int RestoreLogoAfterMs = 15000;

} // namespace

void TMainForm::connectViewerHandlers() {
    PictureLoadQueue::Loader loader = m_env.pictureLoader;
    if (!loader)
        loader = &LoadWithProgress;
    m_pictureLoads = new PictureLoadQueue(std::move(loader), &LoadErrorText, this);
    connect(m_pictureLoads, &PictureLoadQueue::progress, this,
            [this](quint64 request, int stage, int percent, const QString& text) {
                if (request == m_pictureRequest)
                    ImageLoadProgress(stage, percent, text);
            });
    connect(m_pictureLoads, &PictureLoadQueue::finished, this, &TMainForm::PictureFileLoaded);
    connect(m_pictureLoads, &PictureLoadQueue::previewed, this, &TMainForm::PicturePreviewed);
    connect(m_ui.side.fvet, &FileListView::focusChanged, this, &TMainForm::fvetFocusChanged);
    connect(m_ui.side.fvet, &QAbstractItemView::doubleClicked, this, &TMainForm::fvetDblClick);
    m_ui.side.fvet->setFileOnShow([this] { return m_state.CurrentViewFileName; });
    // A right click selects the row under it for the context menu, not for showing.
    m_ui.side.fvet->viewport()->installEventFilter(this);
    m_ui.side.fvet->installEventFilter(this);
    // Model signals can arrive while a handler is still walking the rows, so
    // the restore looks again from the event loop, never from inside them.
    connect(m_ui.side.fvet, &FileListView::listChanged, this, &TMainForm::queueRestoreRetry);
    connect(m_ui.side.fvet->listModel(), &FileListModel::folderLoaded, this, &TMainForm::queueRestoreRetry);
}

const QImage& TMainForm::builtInLogo() {
    if (m_logo.isNull()) {
        QFile resource(QStringLiteral(":/logo.jpg"));
        if (resource.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = resource.readAll();
            m_logo = formats::DecodeJpeg(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
        }
    }
    return m_logo;
}

bool TMainForm::ClearViewer(bool showLogo) {
    if (!SaveNotes())
        return false;
    m_ui.items.TBItem15->setData(0); // the rotation angle
    m_shownTurn = formats::Orientation::TopLeft;
    // A load still running is for a picture no longer wanted.
    m_pictureLoads->cancel();
    m_pictureRequest = 0;
    m_loadHourglass.reset();
    m_zoomAfterWholePicture = nullptr;
    m_sourceBitmap.MakeEmpty();
    m_ui.picture.ivlarge->setBitmap(Bitmap32());
    m_ui.picture.ivlarge->setAccessibleDescription(QString());
    m_state.CurrentViewFileName.clear();
    m_ui.picture.RzPanel13->setCaption(QString());
    m_ui.picture.RzPanel15->setCaption(QString());
    setWindowTitle(ApplicationTitle());
    QPlainTextEdit* memo = m_ui.picture.RzMemo1;
    memo->clear();
    memo->setEnabled(false);
    if (m_state.MovieMode) {
        leaveMovie();
        m_state.MovieMode = false;
    }
    m_ui.movie.PanelMovie->setVisible(false);
    if (showLogo) {
        const QImage& logo = builtInLogo();
        m_sourceBitmap.Assign(logo);
        m_ui.picture.ivlarge->setBitmap(m_sourceBitmap);
        m_ui.picture.ivlarge->setAccessibleDescription(QStringLiteral("Vistrel logo"));
        // The movie panel's copy never changes: make it once, not on every click.
        QLabel* splash = m_ui.movie.ImageMovieSplash;
        if (splash->pixmap().isNull())
            splash->setPixmap(QPixmap::fromImage(logo));
    }
    m_ui.picture.ivlarge->setScale(1.0f);
    UpdateZoomCaption();
    return true;
}

bool TMainForm::SaveNotes() {
    QPlainTextEdit* memo = m_ui.picture.RzMemo1;
    // An untouched note is already on disk as it reads.
    if (m_state.CurrentViewFileName.isEmpty() || memo->toPlainText().isEmpty() ||
        !memo->document()->isModified())
        return true;
    try {
        WriteNotesFile(NotesFilePath(m_state.CurrentViewFileName), memo->toPlainText());
    } catch (const NotesFileError& error) {
        VistrelApplication::presentError(error.message());
        return false;
    }
    memo->document()->setModified(false);
    return true;
}

void TMainForm::fvetFocusChanged(const QModelIndex& row) {
    if (m_ui.side.fvet->isEditingName() || m_state.FileListRightButtonDown || m_state.Updating)
        return;
    QAction* rename = m_ui.items.TBItem33;
    QAction* remove = m_ui.items.TBItem34;
    auto follow = [this, rename, remove] {
        m_ui.items.TBItem3->setEnabled(rename->isEnabled());
        m_ui.items.TBItem4->setEnabled(remove->isEnabled());
    };
    rename->setEnabled(false);
    remove->setEnabled(false);
    follow();
    // The user chose a file: the remembered one is no longer looked for.
    if (m_restorePending && row.isValid() && m_ui.side.fvet->pathOf(row) != m_restorePath)
        endStartupRestore();
    if (!ClearViewer(true))
        return;
    if (!row.isValid())
        return;
    const QString path = m_ui.side.fvet->pathOf(row);
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return;
    // Renaming and deleting change the folder's entries: the folder must be writable too.
    const bool folderWritable = QFileInfo(file.absolutePath()).isWritable();
    rename->setEnabled(file.isWritable() && folderWritable);
    remove->setEnabled(file.isWritable() && folderWritable);
    follow();
    const MediaKind kind = MediaKindOf(m_state.MediaKindTable, path);
    if (kind == MediaKindNone)
        return;
    UpdateStatusBar();
    // A picture decodes under the hourglass; a movie or a sound loads in the
    // player's background.
    std::optional<HourglassGuard> hourglass;
    if (kind == MediaKindImage)
        hourglass.emplace();
    ShowMediaFile(path);
}

// FileListRightButtonDown: set while the right button is down in the list.
// The context menu may take the release, so any other input clears it too.
void TMainForm::followFileListRightButton(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_state.FileListRightButtonDown = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::FocusOut:
        m_state.FileListRightButtonDown = false;
        break;
    default:
        break;
    }
}

bool TMainForm::checkFolderPassword(const QString& path) {
    try {
        return CheckFolderPassword(path, m_state.LastPassword, m_folderPasswordKey,
                                   *m_env.folderPasswordPrompt);
    } catch (const FolderPasswordFileError& error) {
        VistrelApplication::presentError(QString::fromUtf8(error.what()));
        return false;
    }
}

void TMainForm::ShowMediaFile(const QString& path) {
    if (path.isEmpty())
        return;
    if (!SaveNotes())
        return;
    const MediaKind kind = MediaKindOf(m_state.MediaKindTable, path);
    if (!m_state.StartupRestore && path == m_state.CurrentViewFileName)
        return;
    if (m_state.MovieMode)
        leaveMovie();
    m_mediaTimer->stop();
    m_state.MovieMode = false;
    m_state.ImageTransformed = false;
    if (!QFileInfo::exists(path) || !checkFolderPassword(path))
        return;
    if (kind == MediaKindImage) {
        m_ui.items.TBItem136->setEnabled(false);
        if (!ClearViewer(false))
            return;
        m_state.CurrentViewFileName = path;
        m_rememberedViewFile.clear();
        LoadPictureFile(path);
    } else if (kind == MediaKindMovie || kind == MediaKindSound) {
        if (!ClearViewer(false))
            return;
        m_state.CurrentViewFileName = path;
        m_rememberedViewFile.clear();
        showMovie(path);
    }
    m_ui.side.fvet->fileOnShowChanged();
}

// Starts the decode; PictureFileLoaded shows the outcome. The hourglass stays
// until then, but the window keeps answering, and moving on replaces the load.
void TMainForm::LoadPictureFile(const QString& path) {
    if (!QFileInfo::exists(path))
        return;
    if (!m_loadHourglass)
        m_loadHourglass = std::make_unique<HourglassGuard>();
    m_pictureRequest = m_pictureLoads->request(
        path, m_state.AlwaysFitToWindow ? FittedPreviewer(*m_ui.picture.ivlarge) : PictureLoadQueue::Previewer());
}

void TMainForm::PicturePreviewed(quint64 request, const QString& path, std::shared_ptr<ReducedLevels> levels) {
    if (request != m_pictureRequest || path != m_state.CurrentViewFileName || !m_state.AlwaysFitToWindow)
        return;
    PictureView* view = m_ui.picture.ivlarge;
    view->beginUpdate();
    view->setPreview(std::move(levels));
    view->setScale(fittedScale());
    view->endUpdate();
    UpdateZoomCaption();
}

void TMainForm::PictureFileLoaded(quint64 request, const QString& path, const QImage& picture,
                                  const QString& error) {
    if (request != m_pictureRequest || path != m_state.CurrentViewFileName)
        return;
    m_pictureRequest = 0;
    m_loadHourglass.reset();
    m_ui.picture.Meter->setVisible(false);
    std::function<void()> zoom = std::exchange(m_zoomAfterWholePicture, nullptr);
    if (!error.isEmpty()) {
        // The load-failed state: the file is current, nothing is on show.
        m_ui.picture.ivlarge->setBitmap(Bitmap32());
        VistrelApplication::presentError(error);
        return;
    }
    m_sourceBitmap.Assign(picture);
    m_ui.items.TBItem15->setData(0);
    m_shownTurn = formats::Orientation::TopLeft;
    QPlainTextEdit* memo = m_ui.picture.RzMemo1;
    memo->setPlainText(ReadNotesFile(NotesFilePath(path)));
    memo->document()->setModified(false);
    memo->setEnabled(true);
    showPictureSize(path);
    m_ui.picture.ivlarge->beginUpdate();
    m_ui.picture.ivlarge->setBitmap(m_sourceBitmap, m_pictureLoads->levelsFor(picture));
    m_ui.picture.ivlarge->setScale(m_state.AlwaysFitToWindow ? fittedScale() : 1.0f);
    m_ui.picture.ivlarge->endUpdate();
    UpdateZoomCaption();
    m_ui.side.fvet->fileOnShowChanged();
    prefetchNeighbours();
    if (zoom)
        zoom();
}

// The caption bar and what a screen reader says of the view: the picture's
// size as shown, not just "Picture".
void TMainForm::showPictureSize(const QString& path) {
    m_ui.picture.RzPanel15->setCaption(
        QStringLiteral(" Width: %1  Height: %2  ").arg(m_sourceBitmap.Width()).arg(m_sourceBitmap.Height()));
    m_ui.picture.ivlarge->setAccessibleDescription(QStringLiteral("%1, %2 by %3 pixels")
                                                       .arg(QFileInfo(path).fileName())
                                                       .arg(m_sourceBitmap.Width())
                                                       .arg(m_sourceBitmap.Height()));
}

void TMainForm::ImageLoadProgress(int stage, int percent, const QString& text) {
    QProgressBar* meter = m_ui.picture.Meter;
    switch (stage) {
    case 0:
        m_ui.picture.RzPanel15->setCaption(QLatin1Char(' ') + text);
        meter->setMaximum(100);
        meter->setValue(0);
        meter->setVisible(true);
        break;
    case 1:
        meter->setValue(percent);
        break;
    default:
        meter->setVisible(false);
        break;
    }
}

// Once the list holds the remembered file's folder, focus the file so that the
// focus change shows it although it is already the current file name.
void TMainForm::RestoreLastViewedFile() {
    if (m_state.CurrentViewFileName.isEmpty()) {
        ClearViewer(true);
        return;
    }
    m_restorePending = true;
    m_restorePath = m_state.CurrentViewFileName;
    m_rememberedViewFile = m_restorePath;
    tryRestoreLastViewedFile();
    if (!m_restorePending)
        return;
    // Decoded while its folder is listed; focusing it takes the decode over.
    // Never a picture behind a folder password before the password.
    if (MediaKindOf(m_state.MediaKindTable, m_restorePath) == MediaKindImage && QFileInfo::exists(m_restorePath) &&
        !QFileInfo::exists(FolderPasswordFilePath(m_restorePath)))
        m_pictureLoads->decodeSoon(m_restorePath);
    queueRestoreRetry(); // the folder may have been read already
    // Something on show while a slow or missing folder is waited for.
    QTimer::singleShot(RestoreLogoAfterMs, this, [this] {
        if (m_restorePending && m_sourceBitmap.Width() == 0 && m_pictureRequest == 0)
            ClearViewer(true);
    });
}

void TMainForm::queueRestoreRetry() {
    if (!m_restorePending || m_restoreRetryQueued)
        return;
    m_restoreRetryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_restoreRetryQueued = false;
            if (!m_restorePending)
                return;
            tryRestoreLastViewedFile();
            // Only the folder of the file, read whole, can say it is not there.
            const FileListModel* list = m_ui.side.fvet->listModel();
            if (m_restorePending && list->isFolderLoaded() &&
                QDir::cleanPath(list->folder()) == QDir::cleanPath(QFileInfo(m_restorePath).path()))
                giveUpStartupRestore();
        },
        Qt::QueuedConnection);
}

void TMainForm::tryRestoreLastViewedFile() {
    // Selecting shows the file, which may ask for a folder password in a
    // nested event loop: no second attempt may start meanwhile.
    if (m_restoring)
        return;
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    const QPersistentModelIndex node = m_ui.side.fvet->indexOfPath(m_restorePath);
    if (!node.isValid())
        return;
    m_restorePending = false;
    m_ui.side.fvet->scrollTo(node, QAbstractItemView::EnsureVisible);
    m_ui.side.fvet->selectOnly(node);
    endStartupRestore();
}

void TMainForm::endStartupRestore() {
    m_restorePending = false;
    m_state.StartupRestore = false;
}

// The remembered file is not in its folder: the logo, unless something is on
// show. Its name is kept for the next start until another picture is shown,
// as its drive may just not be mounted yet.
void TMainForm::giveUpStartupRestore() {
    endStartupRestore();
    if (m_sourceBitmap.Width() == 0 && m_pictureRequest == 0)
        ClearViewer(true);
}

} // namespace vistrel
