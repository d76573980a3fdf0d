/*
 * Copies, moves or links chosen files and folders into one target folder and takes the notes of
 * chosen pictures along. Each item is checked for a clash, then either renamed straight into place
 * or written under a temporary name and queued. A commit flushes what needs it, renames the queue
 * in order and only then removes moved originals, so a half-written file does not show under its
 * final name. Queued targets are not on disk yet, so code that looks at such a path must commit
 * first. Folder attributes and the flush of changed folders come last.
 */
#include "browser/core/transfer_engine.h"

#include "browser/core/file_ops.h"
#include "browser/core/transfer_files_p.h"
#include "viewer/core/picture_notes.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vistrel {

namespace {

// Files that must be on disk before their rename (see commitAll) are flushed
// in batches: one syncfs for many small files instead of a journal commit per
// fsync (per-file fsync is some 40 times slower than cp for a thousand small
// pictures). A few files are flushed one by one, which leaves other
// programs' data on the file system alone.
constexpr qint64 BatchBytes = qint64(64) << 20;
constexpr size_t BatchFiles = 2048;
constexpr size_t FlushOneByOneUpTo = 8;

QString childOf(const QString& folder, const QString& name) {
    // The root already ends in a slash; a doubled one would spoil the path comparisons and the set
    // lookups made with these strings.
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Device and inode together identify a file, so two hard links to the same file are equal here as
// well.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool lstatOf(const QString& path, struct stat* st) {
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// Returns 0 or an errno value. A rename supplied through the options must keep to this, as the
// caller gives EXDEV and EEXIST a meaning of their own.
int defaultRename(const QString& from, const QString& to, bool replace) {
    if (!replace)
        return RenameNoReplace(from, to);
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

enum class Refusal { None, OwnFolder, IntoItself };

// `target` resolved already.
Refusal refusalOf(const QString& source, const QString& target) {
    const QString path = CleanAbsolutePath(source);
    if (path == QLatin1String("/"))
        return Refusal::IntoItself;
    // Only the parent is resolved, not the last part: a chosen link is handled as the link itself,
    // wherever it leads.
    const QString parent = ResolvedPath(PathFolder(path));
    if (parent == target)
        return Refusal::OwnFolder;
    struct stat st {};
    if (lstatOf(path, &st) && S_ISDIR(st.st_mode)) {
        // The added slash keeps siblings apart: for source "/a/b" the target "/a/b/c" is refused,
        // while "/a/bc" is not.
        const QString self = childOf(parent, PathFileName(path));
        if (target == self || target.startsWith(self + QLatin1Char('/')))
            return Refusal::IntoItself;
    }
    return Refusal::None;
}

// Reads the whole folder before anything is done with its entries, so files that come or go during
// the transfer do not disturb the listing. The error is written only when the folder cannot be
// opened; callers set it to 0 beforehand.
QStringList sortedEntries(const QString& folder, int* error) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        *error = errno;
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names << QFile::decodeName(n);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

// Carries out one request; its report, queue and "replace all" answer are not reset, so it is made
// anew for each run. The request, the prompt and the picture test are held by reference and must
// outlive it, while the options are copied so that a default rename can be filled in.
class Transfer {
public:
    Transfer(const TransferRequest& request, ClashPrompt& prompt, const IsPicture& isPicture,
             const TransferOptions& options)
        : request_(request), prompt_(prompt), isPicture_(isPicture), shared_(isPicture), options_(options) {
        report_.kind = request.kind;
        if (!options_.rename)
            options_.rename = defaultRename;
    }

    // A finished run leaves the queue empty. Should run() be left early by an exception, the
    // temporary files still queued are removed here.
    ~Transfer() {
        for (const Pending& p : batch_)
            ::unlink(p.temp.constData());
    }

    CopyReport run() {
        folder_ = CleanAbsolutePath(request_.targetFolder);
        const QString resolvedTarget = ResolvedPath(folder_);
        QStringList sources;
        for (const QString& source : request_.sources) {
            const Refusal refusal = refusalOf(source, resolvedTarget);
            // A source that already lies in the target counts as tried and skipped when the
            // options allow it; otherwise it refuses the whole request.
            if (refusal == Refusal::OwnFolder && options_.skipSourcesInTarget) {
                ++report_.tried;
                ++report_.skipped;
                continue;
            }
            if (refusal != Refusal::None) {
                // One refused source stops everything. The report starts afresh, so skips counted
                // for earlier sources vanish, and nothing on disk has been touched yet.
                report_ = CopyReport();
                report_.kind = request_.kind;
                report_.refused = true;
                return report_;
            }
            sources << CleanAbsolutePath(source);
        }
        struct stat target {};
        // Uses stat, so the target may be a link to a folder. If it is missing or is no folder,
        // each source gets its own failure line with the same reason.
        const int found = ::stat(QFile::encodeName(folder_).constData(), &target) == 0 ? 0 : errno;
        if (found != 0 || !S_ISDIR(target.st_mode)) {
            const QString reason = SystemErrorText(found != 0 ? found : ENOTDIR);
            for (const QString& source : sources)
                fail(PathFileName(source), reason);
            report_.tried += int(sources.size());
            return report_;
        }
        targetDev_ = target.st_dev;
        // Adding up sizes walks whole folder trees, so it is done only when someone watches the
        // progress. Notes are counted whether or not they will go along, which makes the total an
        // estimate.
        if (options_.progress) {
            for (const QString& source : sources) {
                total_ += sizeOf(source);
                if (isPicture_(PathFileName(source)))
                    total_ += sizeOf(NotesFilePath(source));
            }
        }
        // A chosen note whose picture is chosen too goes with the picture.
        QSet<QString> notesOfChosen;
        if (request_.kind != TransferKind::Link) {
            for (const QString& source : sources)
                if (isPicture_(PathFileName(source)))
                    notesOfChosen.insert(NotesFilePath(source));
        }
        QStringList deferred;
        for (const QString& source : sources) {
            // Such notes wait until the pictures are done. With "cat.jpg" and "cat.nfo" both
            // chosen, the picture normally takes the note, and the second loop then finds it in
            // notesTaken_. A note no picture took is transferred there on its own.
            if (notesOfChosen.contains(source) && !isPicture_(PathFileName(source)))
                deferred << source;
            else
                transferChosen(source);
            if (stopped())
                break;
        }
        for (const QString& note : deferred) {
            if (stopped())
                break;
            if (!notesTaken_.contains(note))
                transferChosen(note);
        }
        // Runs after a cancel too: files copied completely before it still get their final names,
        // and moved originals are still removed.
        commitAll();
        // Once nothing more is renamed into them; inner folders first.
        for (const FolderAttributes& f : folderAttributes_) {
            ::chmod(f.path.constData(), f.mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
            const timespec times[2] = {f.accessed, f.modified};
            ::utimensat(AT_FDCWD, f.path.constData(), times, 0);
        }
        for (const QString& folder : touched_)
            transfer::FsyncPath(QFile::encodeName(folder), true); // the new names themselves
        return report_;
    }

private:
    struct Pending {
        QString name; // for the report
        QByteArray temp;
        QByteArray target;
        QString targetPath;
        QByteArray removeAfter; // a source moved across file systems
        bool replace = false;
        bool chosen = true;    // false for a note that went along
        bool link = false;     // nothing to flush
        bool ownFlush = false; // on another file system than the target folder
    };

    struct FolderAttributes {
        QByteArray path;
        mode_t mode;
        timespec accessed;
        timespec modified;
    };

    // For Failed, decide() has already written the failure line, and for Stop it has marked the
    // report cancelled, so callers add neither. Merge comes up only when a folder meets a folder.
    enum class Decision { New, Replace, Merge, Skip, Stop, Failed };

    // Once seen, a cancel sticks in the report, where a cancelled prompt is recorded too. Relaxed
    // order is enough, as the flag guards no other data.
    bool stopped() {
        if (!report_.cancelled && options_.cancel && options_.cancel->load(std::memory_order_relaxed))
            report_.cancelled = true;
        return report_.cancelled;
    }

    void fail(const QString& name, const QString& reason) {
        report_.failures << name + QStringLiteral(": ") + reason;
    }

    void progress(const QString& name) {
        // Files may grow after they were measured, so the amount done is capped at the total.
        if (options_.progress)
            options_.progress(std::min(done_, total_), total_, name);
    }

    // Links count as 0 and are not followed, so a link back to a parent folder cannot make this
    // run in circles. Whatever cannot be read counts as 0 as well.
    qint64 sizeOf(const QString& path) {
        struct stat st {};
        if (!lstatOf(path, &st))
            return 0;
        if (S_ISREG(st.st_mode))
            return st.st_size;
        if (!S_ISDIR(st.st_mode) || stopped())
            return 0;
        int error = 0;
        qint64 size = 0;
        for (const QString& name : sortedEntries(path, &error))
            size += sizeOf(childOf(path, name));
        return size;
    }

    // What to do about `target`. A link at the target counts as a file, but
    // one leading to the source itself is no clash.
    Decision decide(const QString& target, const QString& name, const struct stat& source) {
        // A queued file is not yet visible under its final name. With "/a/x.jpg" and "/b/x.jpg"
        // both chosen, the second would look new; after the commit it is seen as a clash and asked
        // about.
        if (planned_.contains(target))
            commitAll();
        const QByteArray encoded = QFile::encodeName(target);
        struct stat existing {};
        if (::lstat(encoded.constData(), &existing) != 0)
            return Decision::New;
        struct stat resolved = existing;
        if (S_ISLNK(existing.st_mode))
            ::stat(encoded.constData(), &resolved);
        // The first test finds the source itself or a hard link to it, the second a symbolic link
        // that leads to it. Neither is replaced or asked about.
        if (sameFile(source, existing) || sameFile(source, resolved))
            return Decision::Skip;
        if (S_ISDIR(existing.st_mode)) {
            // Folders merge without a question; clashes are asked about for the files inside. A
            // folder and a file do not replace each other, whichever way round they meet.
            if (S_ISDIR(source.st_mode))
                return Decision::Merge;
            fail(name, QStringLiteral("A folder of that name exists in the target folder."));
            return Decision::Failed;
        }
        if (S_ISDIR(source.st_mode)) {
            fail(name, QStringLiteral("A file of that name exists in the target folder."));
            return Decision::Failed;
        }
        // The answer holds for the rest of the run, including files in sub-folders and notes that
        // go along.
        if (replaceAll_)
            return Decision::Replace;
        switch (prompt_.askReplace(target)) {
        case ClashAnswer::Replace:
            return Decision::Replace;
        case ClashAnswer::ReplaceAll:
            replaceAll_ = true;
            return Decision::Replace;
        case ClashAnswer::Skip:
            return Decision::Skip;
        case ClashAnswer::Cancel:
            break;
        }
        report_.cancelled = true;
        return Decision::Stop;
    }

    void transferChosen(const QString& source) {
        const QString name = PathFileName(source);
        struct stat st {};
        if (!lstatOf(source, &st)) {
            ++report_.tried;
            fail(name, SystemErrorText(errno));
            return;
        }
        const QString target = childOf(folder_, name);
        if (request_.kind == TransferKind::Link) {
            ++report_.tried;
            linkTo(source, target, st);
            return;
        }
        // A folder named like a picture is not one. A link with a picture's name is, as the test
        // does not follow it.
        const bool picture = !S_ISDIR(st.st_mode) && isPicture_(name);
        // Decided before the move: the folder then still lists the picture.
        std::optional<QString> noteToMove;
        if (picture && request_.kind == TransferKind::Move)
            noteToMove = NoteToMoveWith(source, target, isPicture_);
        // The note goes only after a picture that is in place or queued; if the picture was
        // skipped or failed, its note stays.
        if (!transferItem(source, target, st, true) || !picture || stopped())
            return;
        if (planned_.contains(NotesFilePath(target)))
            commitAll(); // a note copied for a picture of the same name is there
        // A copy asks only now, because the answer depends on whether the target already has a
        // note.
        const std::optional<QString> note =
            request_.kind == TransferKind::Move ? noteToMove : NoteToCopyWith(source, target, shared_);
        struct stat noteSt {};
        // When "cat.jpg" and "cat.png" share a note, the one that takes it first enters it here,
        // and the other leaves it alone. The note is looked up again because it may have gone
        // since it was found.
        if (!note || notesTaken_.contains(*note) || !lstatOf(*note, &noteSt))
            return;
        // Entered before the attempt, so a note that is skipped or fails is not tried a second
        // time among the deferred ones.
        notesTaken_.insert(*note);
        transferItem(*note, NotesFilePath(target), noteSt, false);
    }

    // One file, link or folder; true when it is (or is queued to be) in
    // place at `target`.
    bool transferItem(const QString& source, const QString& target, const struct stat& st, bool chosen) {
        // Folders are not counted as tried, only what is in them; copyFolder() counts a folder
        // itself when it cannot be made or read.
        if (!S_ISDIR(st.st_mode))
            ++report_.tried;
        const QString name = PathFileName(target);
        progress(name);
        const Decision decision = decide(target, name, st);
        if (decision == Decision::Skip && chosen)
            ++report_.skipped;
        if (decision == Decision::Skip || decision == Decision::Stop || decision == Decision::Failed)
            return false;
        const bool replace = decision == Decision::Replace;
        bool removeAfter = false;
        if (request_.kind == TransferKind::Move) {
            // On one file system a rename moves a whole folder in one step. A merge cannot do
            // that, as the target folder already exists, so its children are moved one by one.
            if (decision != Decision::Merge && st.st_dev == targetDev_) {
                const int error = options_.rename(source, target, replace);
                if (error == 0) {
                    // The source path is gone after the rename, so a folder is measured at its new
                    // place.
                    if (options_.progress)
                        done_ += S_ISDIR(st.st_mode) ? sizeOf(target) : S_ISREG(st.st_mode) ? st.st_size : 0;
                    touched_.insert(PathFolder(target));
                    if (chosen && !S_ISDIR(st.st_mode))
                        ++report_.copied;
                    return true;
                }
                // EXDEV can come back even when the device numbers agree, as with bind mounts.
                // Only then does the move go on as a copy with the original removed afterwards;
                // any other error ends it for this item.
                if (error != EXDEV) {
                    fail(name, error == EEXIST ? QStringLiteral("A file of that name appeared meanwhile.")
                                               : SystemErrorText(error));
                    return false;
                }
            }
            removeAfter = true;
        }
        if (S_ISDIR(st.st_mode))
            return copyFolder(source, target, st, decision == Decision::Merge, removeAfter);
        if (S_ISLNK(st.st_mode))
            return copyLink(source, target, st, replace, chosen, removeAfter);
        return copyFile(source, target, replace, chosen, removeAfter);
    }

    bool copyFolder(const QString& source, const QString& target, const struct stat& st, bool merge,
                    bool removeAfter) {
        const QString name = PathFileName(source);
        const QByteArray encoded = QFile::encodeName(target);
        // Owner-writable until its contents are in.
        if (!merge && ::mkdir(encoded.constData(), 0700) != 0) {
            ++report_.tried;
            fail(name, SystemErrorText(errno));
            return false;
        }
        int error = 0;
        const QStringList names = sortedEntries(source, &error);
        if (error != 0) {
            ++report_.tried;
            fail(name, SystemErrorText(error));
        }
        // Children go straight to transferItem(), without the note handling of chosen pictures: a
        // note inside the folder is one of its entries and travels as such.
        for (const QString& child : names) {
            if (stopped())
                break;
            const QString from = childOf(source, child);
            struct stat childSt {};
            if (!lstatOf(from, &childSt)) {
                ++report_.tried;
                fail(child, SystemErrorText(errno));
                continue;
            }
            transferItem(from, childOf(target, child), childSt, true);
        }
        // Added after the children have added theirs, which gives the inner-first order run()
        // relies on. A merged folder keeps its own mode and times.
        if (!merge)
            folderAttributes_.push_back({encoded, st.st_mode, st.st_atim, st.st_mtim});
        // Originals of queued files are unlinked only in the commit, so rmdir would find the
        // folder still filled without it. It refuses a folder that is not empty, which is what
        // protects the remaining files.
        if (removeAfter) {
            // Only an emptied folder goes: whatever was skipped, failed or
            // not reached keeps it.
            commitAll();
            ::rmdir(QFile::encodeName(source).constData());
        }
        return error == 0;
    }

    // The planned set and the queue must change together, and the path is taken before pending is
    // moved from. A single file of 100 MiB is above the 64 MiB limit and is committed at once.
    void queue(Pending pending, qint64 bytes) {
        planned_.insert(pending.targetPath);
        batch_.push_back(std::move(pending));
        batchBytes_ += bytes;
        if (batchBytes_ >= BatchBytes || batch_.size() >= BatchFiles)
            commitAll();
    }

    // Writes the file under a temporary name beside its target and queues
    // the rename; a failure or cancel leaves no temporary file.
    bool copyFile(const QString& source, const QString& target, bool replace, bool chosen, bool removeAfter) {
        const QString name = PathFileName(target);
        const QByteArray from = QFile::encodeName(source);
        // O_NONBLOCK: opening a FIFO must not wait for a writer.
        const int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) {
            fail(name, SystemErrorText(errno));
            return false;
        }
        struct stat st {};
        // Checks the opened file rather than the path, which may have changed since it was listed.
        // A FIFO that opened without waiting is turned away here. Mode, times and size below come
        // from this same open file.
        if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(in);
            fail(name, QStringLiteral("Not a regular file."));
            return false;
        }
        // The temporary file lies in the target's own folder, so the final rename does not cross
        // file systems. mkostemp writes the real name into this array, which is why it cannot be
        // const.
        QByteArray temp = transfer::TempFilePattern(QFile::encodeName(PathFolder(target)));
        const int out = ::mkostemp(temp.data(), O_CLOEXEC);
        if (out < 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(in);
            fail(name, SystemErrorText(error));
            return false;
        }
        int error = transfer::CopyFileData(in, out, buffer_, [this, &name](qint64 bytes) {
            done_ += bytes;
            progress(name);
            return !stopped();
        });
        // mkostemp makes the file readable by its owner alone, and it stays so until its data is
        // in. The set-user and set-group bits are dropped, as the copy belongs to whoever runs the
        // transfer.
        if (error == 0 && ::fchmod(out, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID)) != 0)
            error = errno;
        // Set after the data, since each write would change the modification time again. A failure
        // here is ignored: the copy counts even without its old times.
        if (error == 0) {
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(out, times);
        }
        struct stat written {};
        // Inside a merged folder a sub-folder may be a mount point. Syncing the target's file
        // system would not reach this file, so it is marked for a flush of its own.
        const bool elsewhere = ::fstat(out, &written) == 0 && written.st_dev != targetDev_;
        ::close(in);
        // Some file systems report a write error only on close, so its result counts. An earlier
        // error is kept, being the cause.
        if (::close(out) != 0 && error == 0)
            error = errno;
        if (error != 0) {
            ::unlink(temp.constData());
            // A cancel is not a failure of this file, so it adds no line to the report.
            if (error != ECANCELED)
                fail(name, SystemErrorText(error));
            return false;
        }
        queue({name, temp, QFile::encodeName(target), target, removeAfter ? from : QByteArray(), replace,
               chosen, false, elsewhere},
              st.st_size);
        return true;
    }

    bool copyLink(const QString& source, const QString& target, const struct stat& st, bool replace,
                  bool chosen, bool removeAfter) {
        const QString name = PathFileName(target);
        const QByteArray from = QFile::encodeName(source);
        int error = 0;
        const QByteArray contents = transfer::ReadLink(from, st.st_size, &error);
        if (error == 0)
            return placeLink(contents, target, replace, chosen, removeAfter ? from : QByteArray(), &st);
        fail(name, SystemErrorText(error));
        return false;
    }

    // Makes a symbolic link holding the source's absolute path. A folder meeting a folder would be
    // a merge for a copy, but a link cannot be merged, so it is reported as a failure.
    void linkTo(const QString& source, const QString& target, const struct stat& st) {
        const Decision decision = decide(target, PathFileName(target), st);
        if (decision == Decision::Skip)
            ++report_.skipped;
        if (decision == Decision::New || decision == Decision::Replace)
            placeLink(QFile::encodeName(source), target, decision == Decision::Replace, true, QByteArray(),
                      nullptr);
        else if (decision == Decision::Merge)
            fail(PathFileName(target), QStringLiteral("A folder of that name exists in the target folder."));
    }

    bool placeLink(const QByteArray& contents, const QString& target, bool replace, bool chosen,
                   const QByteArray& removeAfter, const struct stat* times) {
        int error = 0;
        const QByteArray temp =
            transfer::MakeTempLink(contents, QFile::encodeName(PathFolder(target)), &error);
        if (temp.isEmpty()) {
            fail(PathFileName(target), SystemErrorText(error));
            return false;
        }
        // Times are given only for a copied link, and are set on the link itself, not on what it
        // leads to. A newly made link keeps its own.
        if (times) {
            const timespec both[2] = {times->st_atim, times->st_mtim};
            ::utimensat(AT_FDCWD, temp.constData(), both, AT_SYMLINK_NOFOLLOW);
        }
        queue({PathFileName(target), temp, QFile::encodeName(target), target, removeAfter, replace, chosen,
               true, false},
              0);
        return true;
    }

    // Flushes the queued files, then renames them into place in order, then
    // removes the sources of those moved across file systems.
    void commitAll() {
        if (batch_.empty())
            return;
        // Only a file that replaces another, or whose source goes next, must
        // be on disk before its rename: a new copy beside its intact source
        // is written back as any program's file is (as cp does), which keeps
        // a big copy near the speed of cp. syncfs reports a write-back error
        // of any file; the one-by-one flush then finds which.
        const size_t mustFlush = size_t(std::count_if(batch_.begin(), batch_.end(), [](const Pending& p) {
            return !p.link && (p.replace || !p.removeAfter.isEmpty());
        }));
        // With 9 files that need it one syncfs is made; with 8 each gets its own fsync. If syncfs
        // fails, flushed stays false and the files are flushed singly, so an error is tied to its
        // file.
        const bool flushed = mustFlush > FlushOneByOneUpTo && syncTarget() == 0;
        batchBytes_ = 0;
        std::vector<Pending> batch;
        // Emptying the member first leaves the destructor nothing to remove twice: from here this
        // loop alone looks after the temporary files.
        batch.swap(batch_);
        for (const Pending& p : batch) {
            planned_.remove(p.targetPath);
            const bool needsFlush = !p.link && (p.replace || !p.removeAfter.isEmpty());
            int error = !needsFlush || (flushed && !p.ownFlush) ? 0 : transfer::FsyncPath(p.temp, false);
            if (error == 0) {
                // A planned replacement overwrites. Any other target was free when it was checked,
                // and if a file has appeared there since, the rename fails with EEXIST instead of
                // overwriting it.
                if (p.replace)
                    error = ::rename(p.temp.constData(), p.target.constData()) == 0 ? 0 : errno;
                else
                    error = RenameNoReplace(QFile::decodeName(p.temp), p.targetPath);
            }
            // The original is removed only further down, so a moved file that fails here still
            // exists at its source.
            if (error != 0) {
                ::unlink(p.temp.constData());
                fail(p.name, error == EEXIST ? QStringLiteral("A file of that name appeared meanwhile.")
                                             : SystemErrorText(error));
                continue;
            }
            touched_.insert(PathFolder(p.targetPath));
            if (p.chosen)
                ++report_.copied;
            // The copy is in place and counted by now; if the original cannot be removed, both
            // remain and the report says so.
            if (!p.removeAfter.isEmpty() && ::unlink(p.removeAfter.constData()) != 0)
                fail(p.name, QStringLiteral("The original could not be removed. ") + SystemErrorText(errno));
        }
    }

    // Opens the target folder only to name its file system to syncfs, and returns 0 or an errno
    // value.
    int syncTarget() const {
        const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        const int error = ::syncfs(fd) == 0 ? 0 : errno;
        ::close(fd);
        return error;
    }

    const TransferRequest& request_;
    ClashPrompt& prompt_;
    const IsPicture& isPicture_;
    // Reads each source folder once for the whole run. It serves copies only; moves empty the
    // folder as they go and have it read anew for each picture.
    SharedNotes shared_;
    TransferOptions options_;
    QString folder_;
    dev_t targetDev_ = 0;
    bool replaceAll_ = false;
    qint64 done_ = 0;
    qint64 total_ = 0;
    std::vector<Pending> batch_; // copied, waiting for their flush
    qint64 batchBytes_ = 0;
    QSet<QString> planned_;                          // their targets
    QSet<QString> notesTaken_;                       // notes that went with their pictures
    QSet<QString> touched_;                          // folders with new names
    std::vector<FolderAttributes> folderAttributes_; // of the folders made, for the end
    std::vector<char> buffer_;
    CopyReport report_;
};

} // namespace

QString CopyReport::summary() const {
    const char* verb = kind == TransferKind::Move   ? "moved"
                       : kind == TransferKind::Link ? "linked"
                                                    : "copied";
    if (busy)
        return QStringLiteral("Another copy or move is still running.");
    if (refused)
        return QStringLiteral("Files cannot be %1 onto themselves or into their own sub-folders.")
            .arg(QLatin1String(verb));
    // Skipped files or a cancel alone give an empty text.
    if (failures.isEmpty())
        return QString();
    // Failures can outnumber the files tried: a folder that meets a file of its name adds a
    // failure without being counted, so tried = 0 with one failure reads "1 of 1".
    return QStringLiteral("%1 of %2 files could not be %3:\n")
               .arg(failures.size())
               .arg(qMax(tried, int(failures.size())))
               .arg(QLatin1String(verb)) +
           failures.join(QLatin1Char('\n'));
}

// Makes the same test as run() without touching anything, but knows nothing of
// skipSourcesInTarget: a source already in the target folder counts as refused here.
bool TransferRefused(const QStringList& sources, const QString& targetFolder) {
    const QString target = ResolvedPath(CleanAbsolutePath(targetFolder));
    return std::any_of(sources.begin(), sources.end(),
                       [&](const QString& source) { return refusalOf(source, target) != Refusal::None; });
}

// Runs to the end on the calling thread, so the prompt's questions are asked on that thread and
// hold up the transfer until answered.
CopyReport TransferFiles(const TransferRequest& request, ClashPrompt& prompt, const IsPicture& isPicture,
                         const TransferOptions& options) {
    return Transfer(request, prompt, isPicture, options).run();
}

} // namespace vistrel
