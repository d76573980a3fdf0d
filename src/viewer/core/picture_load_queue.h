#pragma once

#include "formats/common/spare_threads.h"
#include "viewer/core/picture_cache.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace vistrel {

// Decodes picture files away from the user-interface thread, one at a time
// (an abandoned load aside).
// A request made while a load runs waits, and a newer request replaces the
// waiting one: when a load ends with a newer request waiting, its picture is
// dropped (never shown stale) and the newer one starts. Only the newest
// request's outcome is reported. Pictures are kept within a memory cap, so
// going back to one shows it without decoding it again.
//
// Once a picture is shown, its neighbours can be decoded ahead, one at a
// time on a low-priority thread, into the same cap. A request for a file
// being decoded ahead takes that decode over where its priority can be
// raised again, and decodes the file afresh otherwise; a request for any
// other file cancels it. A picture decoded ahead is used only while its file's size and
// modification time are unchanged.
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
    // (the error text from the program's decoders and readers). A picture in
    // Format_RGB32 says every pixel is opaque; it is reported as ARGB32.
    using Loader = std::function<QImage(const QString& path, const Progress& progress)>;
    // The message of a caught exception (decoders carry their own texts).
    using ErrorText = std::function<QString(const std::exception& error)>;
    // A first look at a file while it decodes: the levels of a reduced copy
    // of its picture, null when there is none to make (it may throw too).
    using Previewer = std::function<std::shared_ptr<ReducedLevels>(const QString& path)>;

    explicit PictureLoadQueue(Loader loader, ErrorText errorText = {}, QObject* parent = nullptr);
    ~PictureLoadQueue() override; // never waits for a load

    // Asks for a file; returns the request's number. With a previewer, a
    // decode that starts for it is joined by the preview's, on a thread of
    // its own (one at a time: moving on quickly starts no pile of them).
    quint64 request(const QString& path, Previewer previewer = {});
    // Forgets every request: a waiting one is dropped and a running one is
    // abandoned: its outcome is not reported, and the next request starts
    // without waiting for it unless another abandoned load still runs too.
    // A decode ahead that no request takes over by the next turn of the event
    // loop is cancelled.
    void cancel();

    // Decodes these files ahead (most wanted first) beside the newest
    // request's picture; a decode ahead of any other file is cancelled.
    void prefetch(const QStringList& paths);
    // Decodes this file ahead at normal priority: a picture about to be asked
    // for (the remembered one, while its folder is still being listed at
    // start). A request for it takes the decode over, whatever the process
    // may do with priorities; any other request cancels it, cancel() does
    // not.
    void decodeSoon(const QString& path);
    // The file being decoded ahead, empty when none.
    QString prefetching() const;
    bool holds(const QString& path) const { return m_cache.contains(path); }
    // The reduced levels made with a picture decoded ahead or delivered last
    // (matched by its cacheKey), null when none: showing it then halves or
    // scans nothing that was done already.
    std::shared_ptr<ReducedLevels> levelsFor(const QImage& picture) const;
    const PictureCache& cache() const { return m_cache; }

    bool isBusy() const { return m_running != 0; }
    // Blocks until no load runs, abandoned ones and decodes ahead included
    // (in tests and benchmarks).
    void waitUntilIdle();

    // The memory for kept and prefetched pictures together; 0 turns keeping
    // and decoding ahead off.
    void setMemoryCap(qint64 bytes);

signals:
    // Progress of the newest request, on the user-interface thread.
    void progress(quint64 request, int stage, int percent, const QString& text);
    // The newest request's outcome: a picture, or the error message.
    void finished(quint64 request, const QString& path, const QImage& picture, const QString& error);
    // A picture decoded ahead was kept.
    void prefetched(const QString& path);
    // A first look at the newest request's picture, before its outcome.
    void previewed(quint64 request, const QString& path, std::shared_ptr<ReducedLevels> levels);

private:
    struct Request {
        quint64 number = 0;
        QString path;
        Previewer previewer;
    };
    struct Shared;
    struct Prefetch {
        quint64 token = 0;
        QString path;
        std::shared_ptr<std::atomic_bool> cancelled;
        std::shared_ptr<std::atomic_long> threadId; // for its priority, 0 until it runs
        std::shared_ptr<std::atomic_bool> takenOver; // a request waits: report without making levels
        bool normalPriority = false;                 // decodeSoon's: nothing to raise on a takeover
        std::thread thread;
        quint64 takenOverBy = 0; // the request waiting for this decode, 0 when none
    };

    // Abandoned loads that may still run when a new one starts: one stuck
    // load does not hold up the next picture, yet moving on quickly through
    // large pictures does not start a decode for each of them.
    static constexpr std::size_t MaxAbandonedLoads = 1;

    bool mayStart() const { return !m_running && m_abandoned.size() <= MaxAbandonedLoads; }
    void start(const Request& request);
    void loadEnded(quint64 number, const QString& path, const FileIdentity& identity, const QImage& picture,
                   const QString& error, std::shared_ptr<ReducedLevels> levels = {});
    void requestEnded(quint64 number, const QString& path, const FileIdentity& identity,
                      const QImage& picture, const QString& error,
                      std::shared_ptr<ReducedLevels> levels = {});
    void joinWorker();
    void startPreview(const Request& request);
    void previewEnded(quint64 number, const QString& path, std::shared_ptr<ReducedLevels> levels);
    void startNextPrefetch();
    void prefetchEnded(quint64 token, const QString& path, const FileIdentity& identity,
                       const QImage& picture, const QString& error, std::shared_ptr<ReducedLevels> levels);
    // Cancels the decode ahead unless its file is wanted or a request waits for it.
    void stopUnwantedPrefetch();

    std::shared_ptr<Shared> m_shared; // shared with the load threads
    std::unique_ptr<formats::SpareThread> m_worker;
    // The levels that came with the last outcome, until the next request:
    // kept when the cache keeps nothing.
    std::shared_ptr<ReducedLevels> m_deliveredLevels;
    std::map<quint64, formats::SpareThread> m_abandoned; // by request number, until they end
    quint64 m_running = 0;                      // number of the running request, 0 when none
    quint64 m_newest = 0;                       // the only request whose outcome is reported
    quint64 m_next = 1;
    std::unique_ptr<Request> m_waiting;
    PictureCache m_cache;
    QString m_onShow;            // the newest request's file
    QStringList m_prefetchPaths; // still to decode ahead, most wanted first
    QString m_soon;              // decodeSoon's file, decoded at normal priority
    std::unique_ptr<Prefetch> m_prefetch;
    std::map<quint64, std::thread> m_abandonedPrefetches; // by token, until they end
    std::map<quint64, formats::SpareThread> m_previews;   // by request number, until they end
    quint64 m_nextToken = 1;
};

} // namespace vistrel
