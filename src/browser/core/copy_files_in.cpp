#include "browser/core/copy_files_in.h"

#include "browser/core/file_ops.h"
#include "viewer/core/picture_notes.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vistrel {

namespace {

// Files are flushed in batches: one syncfs for many small files instead of a
// journal commit per fsync (per-file fsync is some 40 times slower than cp
// for a thousand small pictures). Flushing on a helper thread while the next
// batch is copied, or starting each file's write-back at once, measured
// slower. A few files are flushed one by one, which leaves other programs'
// data on the file system alone.
constexpr qint64 BatchBytes = qint64(64) << 20;
constexpr size_t BatchFiles = 2048;
constexpr size_t FlushOneByOneUpTo = 8;
constexpr size_t BufferSize = size_t(128) << 10;

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

int fsyncFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

class Copier {
public:
    Copier(const QString& targetFolder, ClashPrompt& prompt, const IsPicture& isPicture)
        : folder_(QDir::cleanPath(QDir(targetFolder).absolutePath())), prompt_(prompt), shared_(isPicture) {}

    ~Copier() {
        for (const Pending& p : batch_)
            ::unlink(p.temp.constData());
        if (dirFd_ >= 0)
            ::close(dirFd_);
    }

    CopyReport run(const QStringList& sources) {
        dirFd_ = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd_ < 0) {
            const QString reason = SystemErrorText(errno);
            for (const QString& source : sources)
                fail(fileNameOf(source), reason);
            report_.tried = int(sources.size());
            return report_;
        }
        for (const QString& source : sources) {
            copyChosen(QDir::cleanPath(QDir(source).absolutePath()));
            if (report_.cancelled)
                break;
        }
        commitAll();
        if (renamed_)
            ::fsync(dirFd_); // the new names themselves
        return report_;
    }

private:
    struct Pending {
        QString name; // for the report
        QByteArray temp;
        QByteArray target;
        QString targetPath;
        bool replace = false;
        bool chosen = true; // false for a note that went along
    };

    enum class Decision { Copy, Replace, Skip, Stop, Failed };

    void fail(const QString& name, const QString& reason) {
        report_.failures << name + QStringLiteral(": ") + reason;
    }

    QString targetOf(const QString& name) const { return QDir(folder_).filePath(name); }

    // What to do about a name that exists in the target folder.
    Decision clash(const QString& target, const struct stat& existing, const QString& name) {
        if (S_ISDIR(existing.st_mode)) {
            fail(name, QStringLiteral("A folder of that name exists in the target folder."));
            return Decision::Failed;
        }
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
            report_.cancelled = true;
            return Decision::Stop;
        }
        return Decision::Stop;
    }

    // The decision for `target`: a link counts as what it leads to, a
    // dangling one as a file.
    Decision decide(const QString& target, const QString& name, const struct stat* source) {
        const QByteArray encoded = QFile::encodeName(target);
        struct stat existing {};
        if (::lstat(encoded.constData(), &existing) != 0)
            return Decision::Copy;
        if (S_ISLNK(existing.st_mode)) {
            struct stat resolved {};
            if (::stat(encoded.constData(), &resolved) == 0)
                existing = resolved;
        }
        if (source && sameFile(*source, existing))
            return Decision::Skip;
        return clash(target, existing, name);
    }

    void copyChosen(const QString& source) {
        ++report_.tried;
        const QString name = fileNameOf(source);
        struct stat from {};
        if (::stat(QFile::encodeName(source).constData(), &from) != 0) {
            fail(name, SystemErrorText(errno));
            return;
        }
        if (S_ISDIR(from.st_mode)) {
            fail(name, SystemErrorText(EISDIR));
            return;
        }
        const QString target = targetOf(name);
        if (planned_.contains(target))
            commitAll();
        const Decision decision = decide(target, name, &from);
        if (decision == Decision::Skip)
            ++report_.skipped;
        if (decision != Decision::Copy && decision != Decision::Replace)
            return;
        if (!copyToTemp(source, target, decision == Decision::Replace, true, name))
            return;
        copyNoteOf(source, target);
        if (batchBytes_ >= BatchBytes || batch_.size() >= BatchFiles)
            commitAll();
    }

    void copyNoteOf(const QString& source, const QString& target) {
        const QString noteTarget = NotesFilePath(target);
        if (planned_.contains(noteTarget))
            commitAll();
        const std::optional<QString> note = NoteToCopyWith(source, target, shared_);
        if (!note)
            return;
        ++report_.tried;
        const QString name = fileNameOf(noteTarget);
        const Decision decision = decide(noteTarget, name, nullptr);
        if (decision == Decision::Copy || decision == Decision::Replace)
            copyToTemp(*note, noteTarget, decision == Decision::Replace, false, name);
    }

    // Writes the file under a temporary name beside its target and queues
    // the rename; a failure leaves no temporary file.
    bool copyToTemp(const QString& source, const QString& target, bool replace, bool chosen,
                    const QString& name) {
        // O_NONBLOCK: opening a FIFO must not wait for a writer.
        const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (in < 0) {
            fail(name, SystemErrorText(errno));
            return false;
        }
        struct stat st {};
        if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(in);
            fail(name, QStringLiteral("Not a regular file."));
            return false;
        }
        QByteArray temp = QFile::encodeName(folder_) + "/.vistrel-copy-XXXXXX";
        const int out = ::mkostemp(temp.data(), O_CLOEXEC);
        if (out < 0) {
            const int error = errno;
            ::close(in);
            fail(name, SystemErrorText(error));
            return false;
        }
        int error = copyData(in, out);
        if (error == 0 && ::fchmod(out, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID)) != 0)
            error = errno;
        if (error == 0) {
            const timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(out, times);
        }
        ::close(in);
        if (::close(out) != 0 && error == 0)
            error = errno;
        if (error != 0) {
            ::unlink(temp.constData());
            fail(name, SystemErrorText(error));
            return false;
        }
        batch_.push_back({name, temp, QFile::encodeName(target), target, replace, chosen});
        planned_.insert(target);
        batchBytes_ += st.st_size;
        return true;
    }

    int copyData(int in, int out) {
        bool inKernel = true;
        for (;;) {
            if (inKernel) {
                const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
                if (n > 0)
                    continue;
                if (n == 0)
                    return 0;
                if (errno == EINTR)
                    continue;
                if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                    errno != EBADF)
                    return errno;
                inKernel = false; // file systems or kernels without it: plain reads
            }
            if (buffer_.empty())
                buffer_.resize(BufferSize);
            const ssize_t n = ::read(in, buffer_.data(), buffer_.size());
            if (n == 0)
                return 0;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (const int error = writeAll(out, buffer_.data(), n); error != 0)
                return error;
        }
    }

    // Flushes the queued files, then renames them into place in order.
    void commitAll() {
        if (batch_.empty())
            return;
        // syncfs reports a write-back error of any file; the one-by-one flush
        // then finds which.
        const bool flushed = batch_.size() > FlushOneByOneUpTo && ::syncfs(dirFd_) == 0;
        batchBytes_ = 0;
        renameIntoPlace(batch_, flushed);
    }

    void renameIntoPlace(std::vector<Pending>& batch, bool flushed) {
        for (const Pending& p : batch) {
            planned_.remove(p.targetPath);
            int error = flushed ? 0 : fsyncFile(p.temp);
            if (error == 0) {
                if (p.replace)
                    error = ::rename(p.temp.constData(), p.target.constData()) == 0 ? 0 : errno;
                else
                    error = RenameNoReplace(QFile::decodeName(p.temp), p.targetPath);
            }
            if (error != 0) {
                ::unlink(p.temp.constData());
                fail(p.name, error == EEXIST ? QStringLiteral("A file of that name appeared meanwhile.")
                                             : SystemErrorText(error));
                continue;
            }
            renamed_ = true;
            if (p.chosen)
                ++report_.copied;
        }
        batch.clear();
    }

    QString folder_;
    ClashPrompt& prompt_;
    SharedNotes shared_;
    int dirFd_ = -1;
    bool replaceAll_ = false;
    bool renamed_ = false;
    std::vector<Pending> batch_; // copied, waiting for their flush
    qint64 batchBytes_ = 0;
    QSet<QString> planned_; // their targets
    std::vector<char> buffer_;
    CopyReport report_;
};

} // namespace

QString CopyReport::summary() const {
    if (failures.isEmpty())
        return QString();
    return QStringLiteral("%1 of %2 files could not be copied:\n")
               .arg(failures.size())
               .arg(qMax(tried, int(failures.size()))) +
           failures.join(QLatin1Char('\n'));
}

CopyReport CopyFilesInto(const QStringList& sources, const QString& targetFolder, ClashPrompt& prompt,
                         const IsPicture& isPicture) {
    return Copier(targetFolder, prompt, isPicture).run(sources);
}

} // namespace vistrel
