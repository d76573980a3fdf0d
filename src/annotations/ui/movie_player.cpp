/*
 * Puts one QMediaPlayer behind a small set of commands and passes its state on as signals. The
 * commands that move playback do nothing until open() has set a path. Frames come from the sink
 * through takeFrame(), which keeps the last one and emits it. An error's text stays in m_error and
 * blocks play() until open() or close() clears it.
 */
#include "annotations/ui/movie_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace vistrel {

MoviePlayer::MoviePlayer(QObject* parent)
    : QObject(parent), m_player(new QMediaPlayer(this)), m_sink(new QVideoSink(this)) {
    m_player->setVideoSink(m_sink);
    // Without a sound device (a build machine, a remote session) the movie
    // still plays, silently.
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        // Without a device m_audio stays null, and setVolumeStep() and hasSoundOutput() go by
        // that.
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MoviePlayer::takeFrame);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MoviePlayer::durationChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        emit playingChanged(state == QMediaPlayer::PlayingState);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error == QMediaPlayer::NoError)
                    return;
                m_error = text.isEmpty() ? QStringLiteral("This file cannot be played.") : text;
                emit failed(m_error);
            });
    // An invalid file is reported from here only while m_error is empty, so this handler never
    // repeats a failure errorOccurred has already told.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia && m_error.isEmpty()) {
            m_error = QStringLiteral("This file cannot be played.");
            emit failed(m_error);
        }
    });
}

MoviePlayer::~MoviePlayer() {
    // Stopping reports a state change; nobody is left to hear it.
    m_player->disconnect(this);
    m_sink->disconnect(this);
    m_player->stop();
}

// close() comes first because it clears m_path and m_error. The path is set before the source, so
// signals raised while loading find the movie open.
void MoviePlayer::open(const QString& path) {
    close();
    m_path = path;
    m_player->setSource(QUrl::fromLocalFile(path));
    // Paused at the start shows the first frame without playing.
    m_player->pause();
}

void MoviePlayer::close() {
    m_player->stop();
    m_player->setSource(QUrl());
    m_path.clear();
    m_error.clear();
    m_lastFrame = QImage();
}

void MoviePlayer::play() {
    if (isOpen() && m_error.isEmpty())
        m_player->play();
}

void MoviePlayer::pause() {
    if (isOpen())
        m_player->pause();
}

void MoviePlayer::stop(bool rewind) {
    if (!isOpen())
        return;
    if (rewind) {
        m_player->stop();
        m_player->setPosition(0);
    } else {
        m_player->pause();
    }
}

void MoviePlayer::seek(qint64 milliseconds) {
    if (!isOpen())
        return;
    const qint64 end = m_player->duration();
    m_player->setPosition(std::clamp<qint64>(milliseconds, 0, end > 0 ? end : milliseconds));
}

void MoviePlayer::stepFrames(int frames) {
    if (!isOpen())
        return;
    m_player->pause();
    double rate = m_player->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
    // Written as a negated range so that 0 (no rate in the file), a negative rate and NaN all fall
    // to 25, where one frame is 40 ms and -2 frames are -80 ms.
    if (!(rate > 0 && rate < 1000))
        rate = 25;
    seek(m_player->position() + qint64(std::lround(frames * 1000.0 / rate)));
}

void MoviePlayer::setLooping(bool on) {
    m_player->setLoops(on ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void MoviePlayer::setVolumeStep(int step) {
    // Steps outside 0 to 7 are clamped; step 3 gives about 0.43 of full volume.
    if (m_audio)
        m_audio->setVolume(float(std::clamp(step, 0, 7)) / 7.0f);
}

qint64 MoviePlayer::position() const {
    return m_player->position();
}

qint64 MoviePlayer::duration() const {
    return m_player->duration();
}

bool MoviePlayer::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

bool MoviePlayer::hasVideo() const {
    return m_player->hasVideo();
}

void MoviePlayer::takeFrame(const QVideoFrame& frame) {
    // An invalid frame leaves the last picture in place.
    if (!frame.isValid())
        return;
    m_lastFrame = frame.toImage();
    // A frame that cannot be converted leaves m_lastFrame null, so videoSize() is empty, and no
    // signal goes out.
    if (!m_lastFrame.isNull())
        emit frameReady(m_lastFrame);
}

} // namespace vistrel
