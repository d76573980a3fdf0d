#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <thread>

namespace vistrel {

// Decodes picture files away from the user-interface thread, one at a time
// (an abandoned load aside).
// A request made while a load runs waits, and a newer request replaces the
// waiting one: when a load ends with a newer request waiting, its picture is
// dropped (never shown stale) and the newer one starts. Only the newest
// request's outcome is reported. The last few pictures are kept, so going
// back to one shows it without decoding it again.
//
// A load may be stuck in a read that never returns (a dead network mount), so
// cancelling and ending the queue never wait for one: its thread owns what it
// uses and is left to end on its own, its outcome going nowhere.
class PictureLoadQueue : public QObject {
    Q_OBJECT
public:
    // Stage 0 starting (with the stage text), 1 running (percent), 2 ending.
    using Progress = std::function<void(int stage, int percent, const QString& text)>;
    // Decodes a file; throws std::exception whose what() is the user's message
    // (the error text from the program's decoders and readers).
    using Loader = std::function<QImage(const QString& path, const Progress& progress)>;
    // The message of a caught exception (decoders carry their own texts).
    using ErrorText = std::function<QString(const std::exception& error)>;

    explicit PictureLoadQueue(Loader loader, ErrorText errorText = {}, QObject* parent = nullptr);
    ~PictureLoadQueue() override; // never waits for a load

    // Asks for a file; returns the request's number.
    quint64 request(const QString& path);
    // Forgets every request: a waiting one is dropped and a running one is
    // abandoned: its outcome is not reported, and the next request starts
    // without waiting for it unless another abandoned load still runs too.
    void cancel();

    bool isBusy() const { return static_cast<bool>(m_worker); }
    // Blocks until no load runs, abandoned ones included (in tests).
    void waitUntilIdle();

    // How many decoded pictures are kept (0 turns keeping off); pictures above
    // maxBytes are never kept.
    void setKeptPictures(int count, qint64 maxBytes);

signals:
    // Progress of the newest request, on the user-interface thread.
    void progress(quint64 request, int stage, int percent, const QString& text);
    // The newest request's outcome: a picture, or the error message.
    void finished(quint64 request, const QString& path, const QImage& picture, const QString& error);

private:
    struct Request {
        quint64 number = 0;
        QString path;
    };
    struct Kept {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        QImage picture;
    };

    struct Shared;

    // Abandoned loads that may still run when a new one starts: one stuck
    // load does not hold up the next picture, yet moving on quickly through
    // large pictures does not start a decode for each of them.
    static constexpr std::size_t MaxAbandonedLoads = 1;

    bool mayStart() const { return !m_running && m_abandoned.size() <= MaxAbandonedLoads; }
    void start(const Request& request);
    void loadEnded(quint64 number, const QString& path, const QImage& picture, const QString& error);
    const QImage* keptPicture(const QString& path);
    void keep(const QString& path, const QImage& picture);
    void joinWorker();

    std::shared_ptr<Shared> m_shared; // shared with the load threads
    std::unique_ptr<std::thread> m_worker;
    std::map<quint64, std::thread> m_abandoned; // by request number, until they end
    quint64 m_running = 0; // number of the running request, 0 when none
    quint64 m_newest = 0;  // the only request whose outcome is reported
    quint64 m_next = 1;
    std::unique_ptr<Request> m_waiting;
    std::list<Kept> m_kept; // most recent first
    int m_keptCount = 2;
    qint64 m_keptMaxBytes = qint64(256) << 20;
};

} // namespace vistrel
