#pragma once

#include "browser/core/notes_follow.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace vistrel {

enum class TransferKind { Copy, Move, Link };

enum class ClashAnswer { Replace, Skip, ReplaceAll, Cancel };

// Asked when a file of the same name is in the target folder already.
class ClashPrompt {
public:
    virtual ~ClashPrompt() = default;
    virtual ClashAnswer askReplace(const QString& existingTarget) = 0;
};

struct TransferRequest {
    QStringList sources; // files, folders and symbolic links
    QString targetFolder;
    TransferKind kind = TransferKind::Copy;
};

struct CopyReport {
    TransferKind kind = TransferKind::Copy; // words the summary
    int copied = 0;       // files and links now in the target (notes that went along not counted)
    int skipped = 0;      // left out: the answer Skip, or the file itself is the target
    int tried = 0;        // files this job tried: those reached and their notes
    QStringList failures; // "name: reason"
    bool cancelled = false;
    bool refused = false; // onto itself or into its own sub-folder: nothing done
    bool busy = false;    // another job was running: nothing done
    // "3 of 10 files could not be copied:\n<name>: <reason>\n..." (moved,
    // linked); the refusal; empty when nothing failed.
    QString summary() const;
};

// The engine's hooks; all optional. Called on the thread running the job.
struct TransferOptions {
    // Set from anywhere to stop the job; checked between files and between
    // chunks of a file.
    const std::atomic<bool>* cancel = nullptr;
    // Bytes done of the total (found by a first walk) and the file at hand.
    std::function<void(qint64 done, qint64 total, const QString& current)> progress;
    // The rename a move tries first: 0 or the errno (EXDEV: another file
    // system, so the file is copied, then its source removed). `replace`
    // false must never replace an existing name.
    std::function<int(const QString& from, const QString& to, bool replace)> rename;
    // A source already in the target folder is skipped instead of refusing
    // the job ("Add a file").
    bool skipSourcesInTarget = false;
};

// A source that is the target folder itself, the target's parent (it would
// land on itself) or, for a real folder, an ancestor of the target. Paths are
// compared with their links resolved; a source that is a link is judged by
// the link's own place. Used to refuse a drop before it is made.
bool TransferRefused(const QStringList& sources, const QString& targetFolder);

// Runs one copy, move or link job on the calling thread.
//
// Copy: files, folders (recursively, merging into a folder of the same name)
// and links (as links). Each file is written under a temporary name beside
// its target and renamed into place, so a failure never leaves a torn file;
// one that replaces an old file is flushed to disk first, so the old one
// stays intact until then.
// Permissions (less set-id bits) and modification times are kept.
// Move: a rename within one file system; across file systems a copy, each
// source removed only once its copy is on disk, a folder only when all its
// contents made it. Link: symbolic links to the absolute sources.
// A name that exists is never replaced without asking `prompt` (Replace all
// stops the asking; Cancel stops the job, keeping what is done). A picture's
// note goes along on copy (NoteToCopyWith) and move (NoteToMoveWith), its
// clash asked like a file's. Cancel or a failure removes the file being
// written and keeps its source. Failures are collected in the report.
CopyReport TransferFiles(const TransferRequest& request, ClashPrompt& prompt, const IsPicture& isPicture,
                         const TransferOptions& options = {});

} // namespace vistrel
