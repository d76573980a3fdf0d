/*
 * Turns a note's text into file bytes and back, and swaps a new notes file in for the old one.
 * Reading tries UTF-8, falls back to Windows-1252 and brings line ends to "\n"; writing puts CR LF
 * after each line. A save clears leftovers of killed saves, creates its own file beside the
 * target, locks it, then writes, flushes, closes and renames it. The lock ties saves and clean-ups
 * together: a clean-up removes only files it can lock, so a save must hold its lock from before
 * the first write until the rename.
 */
#include "viewer/core/picture_notes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

// Windows-1252's 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte gives exactly one character, so this fallback cannot fail: 0x80 becomes the table's
// first entry, U+20AC, and 0xE9 stays U+00E9.
QString FromWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QString DecodeNotes(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error, where a stateful
    // decoder would hold it back for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // One invalid sequence sends the whole file through the fallback, so the two encodings are
    // never mixed in one text.
    if (utf8.hasError())
        return FromWindows1252(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString CreateError(const QString& path, int error) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// A write may take fewer bytes than asked, so this goes on from where the last one stopped and
// repeats an interrupted one. On false, errno still holds the reason.
bool WriteAll(NotesFileCalls& calls, int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = calls.write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Inode numbers repeat across file systems, so the device has to match too.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// New files are named ".<note name>.tmp<pid>-<attempt>": hidden, never ending in .nfo.
bool IsTemporaryName(const char* name, const QByteArray& prefix) {
    if (std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    // Two runs of digits must follow the prefix, the first ended by "-", the second by the end of
    // the name: "412-0" passes, "412-" and "412-0x" do not.
    const char* p = name + prefix.size();
    for (int part = 0; part < 2; ++part) {
        const char* digits = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == digits || *p != (part == 0 ? '-' : '\0'))
            return false;
        ++p;
    }
    return true;
}

// A save holds its new file locked until the rename, and a killed save's lock
// went with its process: a file nobody holds is left over. It is removed only
// while it still bears the name it was opened by.
void RemoveStaleTemporaries(const QByteArray& folder, const QByteArray& prefix) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name, prefix))
            continue;
        // O_NOFOLLOW refuses a symbolic link under such a name, and O_NONBLOCK keeps a named pipe
        // from holding up the save.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // The lock is tried first: while a save is still writing, it fails and the rest is
        // skipped. The name is compared only once the lock is held, as the file may have been
        // renamed since it was opened.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Locks a new file before anything is written to it. False when a clean-up
// got to it first: that one removes it.
bool HoldUnderItsName(int fd, const QByteArray& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK; // no locks on this file system: no clean-up either
    // Between creating and locking, a clean-up may have locked, removed and closed this file. The
    // lock then succeeds on a file without a name, which the rename could not find.
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && SameFile(held, named);
}

} // namespace

QString NotesFilePath(const QString& picturePath) {
    // A dot counts only after the last slash: "/a.b/cat" gives "/a.b/cat.nfo". With neither
    // present both are -1 and the ending is appended.
    const qsizetype slash = picturePath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = picturePath.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return picturePath.left(dot) + QStringLiteral(".nfo");
    return picturePath + QStringLiteral(".nfo");
}

QString NotesTextFromBytes(const QByteArray& bytes) {
    QString text = DecodeNotes(bytes);
    // CR LF goes first; replacing lone CRs before it would turn each pair into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Just one line end goes, so empty lines the user left at the end survive: "a\n\n" becomes
    // "a\n".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QByteArray NotesFileBytes(const QString& memoText) {
    QString text = memoText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty memo gives an empty file, not a lone CR LF.
    if (text.isEmpty())
        return {};
    // No CR is left by now, so none is doubled: "a\nb" becomes "a\r\nb\r\n", which reads back as
    // "a\nb".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8() + "\r\n";
}

QString ReadNotesFile(const QString& notesPath) {
    QFile file(notesPath);
    if (!QFileInfo(notesPath).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return NotesTextFromBytes(file.readAll());
}

NotesFileError::NotesFileError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

ssize_t NotesFileCalls::write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int NotesFileCalls::fsync(int fd) {
    return ::fsync(fd);
}
int NotesFileCalls::close(int fd) {
    return ::close(fd);
}
int NotesFileCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

NotesFileCalls& SystemNotesFileCalls() {
    static NotesFileCalls calls;
    return calls;
}

void WriteNotesFile(const QString& notesPath, const QString& memoText, NotesFileCalls& calls) {
    const QByteArray target = QFile::encodeName(notesPath);
    const QFileInfo info(notesPath);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = "." + QFile::encodeName(info.fileName()) + ".tmp";
    RemoveStaleTemporaries(folder, prefix);
    QByteArray temporary;
    int fd = -1;
    // A name of our own beside the target; O_EXCL never reuses somebody's file.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary =
            folder + "/" + prefix + QByteArray::number(::getpid()) + "-" + QByteArray::number(attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another attempt; other errors would meet the next
        // name as well.
        if (fd < 0 && errno != EEXIST)
            throw NotesFileError(CreateError(notesPath, errno));
        // The clean-up that got here first removes the file, so it is only closed and the next
        // number tried.
        if (fd >= 0 && !HoldUnderItsName(fd, temporary)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        throw NotesFileError(CreateError(notesPath, EEXIST));

    // The rename brings in a new inode with its own mode, so the old file's permission bits are
    // copied beforehand. For a first save there is nothing to copy.
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777);

    const bool written = WriteAll(calls, fd, NotesFileBytes(memoText)) && calls.fsync(fd) == 0;
    // Saved at once, because the calls that follow can overwrite errno.
    const int writeError = errno;
    // Keeps the lock, which belongs to the open file, past the close until the rename.
    const int keeper = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // Takes the error by value, read before unlink and close can change errno. It always throws,
    // so nothing after a call to it runs.
    const auto fail = [&](int error) {
        ::unlink(temporary.constData());
        if (keeper >= 0)
            ::close(keeper);
        throw NotesFileError(CreateError(notesPath, error));
    };
    // Close comes first in the test so that it runs after a failed write too. Its own failure
    // counts as a failed save, since some file systems report a write error only then.
    if (calls.close(fd) != 0 || !written)
        fail(written ? errno : writeError);
    if (calls.rename(temporary.constData(), target.constData()) != 0)
        fail(errno);
    if (keeper >= 0)
        ::close(keeper);
    // The rename itself is only durable once the folder is on disk.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Errors are ignored here: the new note is already in place, and throwing would tell the
    // caller that the old one was kept.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace vistrel
