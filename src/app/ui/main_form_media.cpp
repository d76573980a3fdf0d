// Movies and sounds: the player behind the movie panel, its transport
// buttons, volume, slider and displays, and the setting that lists movie
// and sound files beside the pictures.
#include "annotations/core/annotation_lists.h"
#include "annotations/core/annotation_side_files.h"
#include "annotations/ui/movie_player.h"
#include "annotations/ui/video_frame_view.h"
#include "app/ui/header_bar.h"
#include "app/ui/main_form.h"
#include "app/ui/main_form_parts.h"
#include "app/ui/mm_button.h"
#include "browser/core/file_command_prompts.h"
#include "browser/core/media_kinds.h"
#include "browser/ui/file_list_view.h"

#include <QAction>
#include <QButtonGroup>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <limits>
#include <utility>

namespace vistrel {

namespace {

constexpr qint64 UnitsPerMillisecond = 10000; // media positions are in 100-ns units
constexpr qint64 SeekStepMilliseconds = 1000;
// A caption added while the movie plays lasts this long unless edited.
constexpr qint64 NewCaptionMilliseconds = 3000;
constexpr int NumberDisplayMaximum = 99999999;

QString ElapsedText(qint64 milliseconds) {
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// The player itself waits for the first movie (player()).
void TMainForm::createVideoView() {
    MoviePanelControls& ui = m_ui.movie;
    m_videoView = new VideoFrameView(ui.RzPanel2);
    ui.RzPanel2->layout()->addWidget(m_videoView);
    m_videoView->hide();
    ui.VideoPositionSlider->setTracking(false);
}

void TMainForm::connectMediaHandlers() {
    const MoviePanelControls& ui = m_ui.movie;
    const std::pair<MMButton*, void (TMainForm::*)()> transport[] = {
        {ui.MMButtonRewind, &TMainForm::MMButtonRewindClick},
        {ui.MMButtonForward, &TMainForm::MMButtonForwardClick},
        {ui.MMButtonPlay, &TMainForm::MMButtonPlayClick},
        {ui.MMButtonPause, &TMainForm::MMButtonPauseClick},
        {ui.MMButtonStop, &TMainForm::MMButtonStopClick},
        {ui.MMButtonFrameBack, &TMainForm::MMButtonFrameBackClick},
        {ui.MMButtonFrameForward, &TMainForm::MMButtonFrameForwardClick},
        {ui.MMButtonLoop, &TMainForm::MMButtonLoopClick}};
    for (const auto& [button, handler] : transport)
        connect(button, &QAbstractButton::clicked, this, handler);
    connect(ui.VideoPositionSlider, &QSlider::valueChanged, this, &TMainForm::VideoPositionSliderUserChange);
    connect(ui.VolumeBar, &QSlider::valueChanged, this, &TMainForm::VolumeBarUserChange);

    connect(m_videoView, &VideoFrameView::pointerMoved, this,
            [this](QPoint at) { FormMouseMove(at.x(), at.y()); });
}

// The player and GStreamer behind it start with the first movie, so that
// browsing pictures never pays for them.
MoviePlayer& TMainForm::player() {
    if (m_player)
        return *m_player;
    m_player = new MoviePlayer(this);
    connect(m_player, &MoviePlayer::frameReady, m_videoView, &VideoFrameView::setFrame);
    connect(m_player, &MoviePlayer::durationChanged, this, [this](qint64 length) {
        QSlider* slider = m_ui.movie.VideoPositionSlider;
        const QSignalBlocker quiet(slider);
        slider->setRange(0, int(std::clamp<qint64>(length, 0, std::numeric_limits<int>::max())));
        slider->setPageStep(int(std::clamp<qint64>(length / 10, 1, std::numeric_limits<int>::max())));
        m_ui.movie.RzLEDDisplay1->display(ElapsedText(length));
        m_ui.movie.VrNum2->display(int(qMin<qint64>(length, NumberDisplayMaximum)));
    });
    connect(m_player, &MoviePlayer::playingChanged, this, [this](bool playing) {
        // The buttons follow the player, also when a movie ends by itself.
        if (playing)
            m_ui.movie.MMButtonPlay->setChecked(true);
        else if (m_ui.movie.MMButtonPlay->isChecked())
            m_ui.movie.MMButtonStop->setChecked(true);
    });
    connect(m_player, &MoviePlayer::failed, this, [this](const QString& message) {
        m_videoView->setMessage(message);
        m_ui.movie.Label4->setText(m_state.MediaFileCaption + QStringLiteral(": ") + message);
    });
    return *m_player;
}

// Focusing a movie or a sound: the movie panel takes the picture's place.
void TMainForm::showMovie(const QString& path) {
    MoviePanelControls& ui = m_ui.movie;
    m_state.MovieMode = true;
    m_state.MediaFileCaption = QFileInfo(path).fileName();
    ui.Label4->setText(m_state.MediaFileCaption);
    ui.RzPanel3->setToolTip(path);
    loadMovieAnnotations(path);
    ui.ImageMovieSplash->hide();
    m_videoView->clear();
    // A sound has no frames: its name stands in the picture area.
    if (MediaKindOf(m_state.MediaKindTable, path) == MediaKindSound) {
        QString shown = QStringLiteral("\u266A %1").arg(m_state.MediaFileCaption);
        if (!player().hasSoundOutput())
            shown += QStringLiteral("\nThis computer has no sound output to play it on.");
        m_videoView->setMessage(shown);
    }
    m_videoView->show();
    m_ui.picture.PanelLarge->hide();
    ui.PanelMovie->show();
    m_ui.items.TBItem136->setEnabled(true);
    // No transport button is down for a new file.
    m_transportGroup->setExclusive(false);
    for (MMButton* b : {ui.MMButtonPlay, ui.MMButtonPause, ui.MMButtonStop})
        b->setChecked(false);
    m_transportGroup->setExclusive(true);
    MoviePlayer& movie = player();
    movie.setLooping(ui.MMButtonLoop->isChecked());
    movie.setVolumeStep(ui.VolumeBar->value());
    movie.open(path);
    MediaPosition = 0;
    Timer1Timer();
    m_mediaTimer->start();
}

// Leaving a movie: playback stops and its annotations are kept beside it.
void TMainForm::leaveMovie() {
    m_mediaTimer->stop();
    saveMovieAnnotations();
    if (m_player)
        m_player->close();
    m_videoView->clear();
    m_videoView->hide();
    m_ui.movie.ImageMovieSplash->show();
    m_ui.movie.PanelMovie->hide();
    m_ui.picture.PanelLarge->show();
    m_ui.items.TBItem136->setEnabled(false);
    m_state.MediaFileCaption.clear();
    MediaPosition = 0;
}

// The lists take the annotations kept beside the movie; a damaged side file
// is set aside unread, and said so.
void TMainForm::loadMovieAnnotations(const QString& moviePath) {
    LoadedAnnotations loaded = ReadMovieAnnotations(moviePath);
    PutIntoModel(loaded, *m_annotations);
    m_state.AnnotationsModified = false;
    m_moviePath = moviePath;
    m_keptSideFiles = std::make_unique<KeptSideFiles>(std::move(loaded.kept));
    m_hotShotRows->resetRows();
    m_hotSpotRows->resetRows();
    m_captionRows->resetRows();
    if (!loaded.problems.isEmpty())
        reportMovieFiles(QStringLiteral("Some annotations of this movie could not be read and are "
                                        "left as they are:\n") +
                         loaded.problems.join(QLatin1Char('\n')));
}

// Said once the focus change that led here has ended: a message box's own
// event loop must not run inside it. At close there is no later.
void TMainForm::reportMovieFiles(const QString& message) {
    if (m_closing) {
        m_env.fileCommandPrompts->report(message);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, message] { m_env.fileCommandPrompts->report(message); }, Qt::QueuedConnection);
}

void TMainForm::saveMovieAnnotations() {
    const QString moviePath = std::exchange(m_moviePath, QString());
    if (moviePath.isEmpty() || !m_keptSideFiles || !m_state.AnnotationsModified)
        return;
    const SaveReport report = WriteMovieAnnotations(moviePath, ListsOf(*m_annotations), *m_keptSideFiles);
    m_state.AnnotationsModified = false;
    QStringList lines = report.errors;
    for (const QString& aside : report.setAside)
        lines << QStringLiteral("A damaged file was kept as \"%1\".").arg(aside);
    if (!lines.isEmpty())
        reportMovieFiles(lines.join(QLatin1Char('\n')));
}

// The media timer's tick: the position goes to the annotations and the displays.
void TMainForm::Timer1Timer() {
    if (!m_state.MovieMode || !m_player || !m_player->isOpen())
        return;
    MoviePanelControls& ui = m_ui.movie;
    const qint64 position = m_player->position();
    const qint64 length = m_player->duration();
    MediaPosition = position * UnitsPerMillisecond;
    const qint64 markOut =
        length > 0 ? qMin(position + NewCaptionMilliseconds, length) : position + NewCaptionMilliseconds;
    NewCaptionMarkOut = markOut * UnitsPerMillisecond;
    ui.RzLEDDisplay2->display(ElapsedText(position));
    ui.VrNum1->display(int(qMin<qint64>(position, NumberDisplayMaximum)));
    if (!ui.VideoPositionSlider->isSliderDown()) {
        const QSignalBlocker quiet(ui.VideoPositionSlider);
        ui.VideoPositionSlider->setValue(int(qMin<qint64>(position, ui.VideoPositionSlider->maximum())));
    }
}

// The transport acts on an open movie only; before the first one, the
// buttons, the slider and the volume change nothing but themselves.
void TMainForm::MMButtonPlayClick() {
    if (m_player)
        m_player->play();
}

void TMainForm::MMButtonPauseClick() {
    if (m_player)
        m_player->pause();
}

void TMainForm::MMButtonStopClick() {
    if (!m_player)
        return;
    m_player->stop(m_state.RewindMediaWhenStopped);
    Timer1Timer();
}

void TMainForm::MMButtonRewindClick() {
    if (!m_player)
        return;
    m_player->seek(m_player->position() - SeekStepMilliseconds);
    Timer1Timer();
}

void TMainForm::MMButtonForwardClick() {
    if (!m_player)
        return;
    m_player->seek(m_player->position() + SeekStepMilliseconds);
    Timer1Timer();
}

void TMainForm::MMButtonFrameBackClick() {
    if (!m_player)
        return;
    m_player->stepFrames(-1);
    m_ui.movie.MMButtonPause->setChecked(true);
}

void TMainForm::MMButtonFrameForwardClick() {
    if (!m_player)
        return;
    m_player->stepFrames(1);
    m_ui.movie.MMButtonPause->setChecked(true);
}

void TMainForm::MMButtonLoopClick() {
    if (m_player)
        m_player->setLooping(m_ui.movie.MMButtonLoop->isChecked());
}

void TMainForm::VideoPositionSliderUserChange() {
    if (!m_player)
        return;
    m_player->seek(m_ui.movie.VideoPositionSlider->value());
    Timer1Timer();
}

void TMainForm::VolumeBarUserChange() {
    if (m_player)
        m_player->setVolumeStep(m_ui.movie.VolumeBar->value());
}

// Movies and sounds join the file list, with the kind filter to tell them
// apart and the commands of the movie panel; turned off, the window is as
// it was: pictures only.
void TMainForm::setMoviesAndSoundsShown(bool shown) {
    const bool changed = shown != m_state.ShowMovieFiles;
    m_state.ShowMovieFiles = shown;
    FillMediaKindTable(m_state.MediaKindTable, shown);
    if (!m_state.ShownOnce)
        return;
    const MainFormItems& it = m_ui.items;
    m_ui.side.TabSet->setVisible(shown);
    it.TBSubmenuItem10->setVisible(shown);
    m_ui.top.TBToolbar8->setVisible(shown);
    for (QAction* a : {it.TBItem144, it.TBItem159, it.TBItem164, it.TBItem171, it.TBItem163, it.TBItem182})
        a->setVisible(shown);
    // The marks say what is on show (kept as designed while the items are hidden).
    if (shown) {
        it.TBItem144->setChecked(!m_ui.movie.PanelClipList->isHidden());
        it.TBItem159->setChecked(!m_ui.movie.PanelHotSpots->isHidden());
    }
    QTreeView* clips = m_ui.movie.vstclips;
    clips->setContextMenuPolicy(shown ? Qt::CustomContextMenu : Qt::NoContextMenu);
    if (!changed)
        return;
    if (!shown) {
        if (m_state.MovieMode)
            ClearViewer(true);
        if (m_state.FileKindFilter != 0) {
            const QSignalBlocker quiet(m_ui.side.TabSet);
            m_ui.side.TabSet->setCurrentIndex(0);
            m_state.FileKindFilter = 0;
            it.TBItem104->setChecked(true);
            for (QAction* a : {it.TBItem105, it.TBItem107, it.TBItem106})
                a->setChecked(false);
            m_ui.side.fvet->setFileKindFilter(0);
            m_ui.side.RzPanel11->setCaption(FilterCaption(0));
        }
    }
    m_state.Updating = true;
    m_ui.side.fvet->refresh();
    m_state.Updating = false;
    UpdateStatusBar();
}

} // namespace vistrel
