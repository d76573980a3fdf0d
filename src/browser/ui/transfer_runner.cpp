/*
 * Runs a transfer on a worker thread while a local event loop keeps the calling UI thread
 * responsive. Progress flows from the worker into Shared, and a timer on the UI thread copies it
 * into the dialog; cancelling flows back through an atomic flag. Clash questions cross over as
 * queued calls that the worker waits on. The worker's last act is to quit the loop, after which
 * the thread is joined and the report returned.
 */
#include "browser/ui/transfer_runner.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace vistrel {

namespace {

constexpr int ShowAfterMs = 500;
constexpr int PollMs = 50;
// The bar counts in thousandths because QProgressDialog takes int, while the totals are 64-bit.
constexpr int Steps = 1000;

// A plain bool without a lock, so RunTransfer and TransferRunning belong on one thread.
bool running = false;

const char* titleOf(TransferKind kind) {
    switch (kind) {
    case TransferKind::Move:
        return "Moving files";
    case TransferKind::Link:
        return "Linking files";
    case TransferKind::Copy:
        break;
    }
    return "Copying files";
}

// What the worker tells the UI thread.
struct Shared {
    std::atomic<bool> cancel{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::mutex mutex;
    QString current; // under mutex
};

// Asks the UI thread's prompt and waits for the answer.
class ForwardedPrompt final : public ClashPrompt {
public:
    ForwardedPrompt(QObject* uiContext, ClashPrompt& prompt) : context_(uiContext), prompt_(prompt) {}
    ClashAnswer askReplace(const QString& existingTarget) override {
        std::promise<ClashAnswer> answer;
        std::future<ClashAnswer> future = answer.get_future();
        // The lambda runs on the thread of context_, once its event loop gets to it. Capturing
        // locals by reference works because get() below keeps this frame alive until the answer is
        // set.
        QMetaObject::invokeMethod(
            context_, [&] { answer.set_value(prompt_.askReplace(existingTarget)); }, Qt::QueuedConnection);
        return future.get();
    }

private:
    QObject* context_;
    ClashPrompt& prompt_;
};

} // namespace

bool TransferRunning() {
    return running;
}

CopyReport RunTransfer(QWidget* parent, const TransferRequest& request, ClashPrompt& prompt,
                       const IsPicture& isPicture, TransferOptions options) {
    if (running) {
        CopyReport busy;
        busy.kind = request.kind;
        busy.busy = true;
        return busy;
    }
    running = true;
    Shared shared;
    QEventLoop loop;
    ForwardedPrompt forwarded(&loop, prompt);
    options.cancel = &shared.cancel;
    // The caller's callback is moved into the lambda before options.progress is overwritten, so it
    // is kept and called last.
    options.progress = [&shared, chained = std::move(options.progress)](qint64 done, qint64 total,
                                                                        const QString& current) {
        // Relaxed order is enough: the numbers are only displayed, and no other data depends on
        // them.
        shared.done.store(done, std::memory_order_relaxed);
        shared.total.store(total, std::memory_order_relaxed);
        {
            const std::lock_guard lock(shared.mutex);
            if (shared.current != current)
                shared.current = current;
        }
        if (chained)
            chained(done, total, current);
    };

    CopyReport report;
    std::thread worker([&] {
        report = TransferFiles(request, forwarded, isPicture, options);
        // The quit is queued so that it also works when the worker finishes before loop.exec()
        // starts; a direct quit at that point would be lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QPointer<QProgressDialog> dialog;
    const QString title = QString::fromLatin1(titleOf(request.kind));
    auto update = [&] {
        if (!dialog || shared.cancel)
            return; // a cancelled dialog hides itself; a new value would show it again
        const qint64 total = shared.total.load(std::memory_order_relaxed);
        const qint64 done = shared.done.load(std::memory_order_relaxed);
        QString current;
        {
            const std::lock_guard lock(shared.mutex);
            current = shared.current;
        }
        // For example, 3 done of 4 gives 3 * 1000 / 4 = 750. A total of 0, before the first
        // progress call, shows as 0 instead of dividing by zero.
        dialog->setValue(total > 0 ? int(done * Steps / total) : 0);
        dialog->setLabelText(current);
    };
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &loop, [&] {
        dialog = new QProgressDialog(title, QStringLiteral("Cancel"), 0, Steps, parent);
        dialog->setObjectName(QStringLiteral("TransferProgress"));
        dialog->setAccessibleName(title);
        dialog->setWindowTitle(title);
        dialog->setWindowModality(Qt::WindowModal);
        // Without these two settings, reaching the maximum would reset and hide the dialog while
        // the worker may still be busy.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        // Cancelling only raises the flag; the loop keeps running until TransferFiles returns.
        QObject::connect(dialog, &QProgressDialog::canceled, &loop, [&] { shared.cancel = true; });
        update();
        dialog->show();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, update);
    show.start(ShowAfterMs);
    poll.start(PollMs);

    loop.exec();
    // The join must come before report is read and before the locals the worker refers to are
    // destroyed.
    worker.join();
    show.stop();
    poll.stop();
    // Still null when the job ended before the dialog was due; deleting null does nothing.
    delete dialog;
    running = false;
    return report;
}

} // namespace vistrel
