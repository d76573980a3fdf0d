#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace vistrel {

// One movie or sound at a time through Qt Multimedia. Frames arrive as
// pictures for the movie panel to paint; a file that cannot be played
// reports why instead of playing.
class MoviePlayer : public QObject {
    Q_OBJECT
public:
    explicit MoviePlayer(QObject* parent = nullptr);
    ~MoviePlayer() override;

    // Stops what plays and loads the file, paused at its start.
    void open(const QString& path);
    // Stops and forgets the file.
    void close();
    bool isOpen() const { return !m_path.isEmpty(); }

    void play();
    void pause();
    // Back to the start when rewinding, else paused where it is.
    void stop(bool rewind);
    void seek(qint64 milliseconds);
    // Moves by whole frames (at the file's frame rate, 25 when unknown), paused.
    void stepFrames(int frames);
    void setLooping(bool on);
    // 0 silent to 7 full.
    void setVolumeStep(int step);

    qint64 position() const; // milliseconds
    qint64 duration() const; // milliseconds, 0 while unknown
    bool isPlaying() const;
    bool hasVideo() const;
    // False where no sound device exists: sounds then stay silent and still.
    bool hasSoundOutput() const { return m_audio != nullptr; }
    QSize videoSize() const { return m_lastFrame.size(); }
    const QImage& lastFrame() const { return m_lastFrame; }
    QString errorText() const { return m_error; }

    // The sink frames go to; tests read it.
    QVideoSink* videoSink() const { return m_sink; }
    QMediaPlayer* mediaPlayer() const { return m_player; }

signals:
    void frameReady(const QImage& frame);
    void durationChanged(qint64 milliseconds);
    void playingChanged(bool playing);
    void failed(const QString& message);

private:
    void takeFrame(const QVideoFrame& frame);

    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    QAudioOutput* m_audio = nullptr;
    QString m_path;
    QString m_error;
    QImage m_lastFrame;
};

} // namespace vistrel
