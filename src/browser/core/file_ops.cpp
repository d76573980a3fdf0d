/*
 * Small path and rename helpers shared by the file operations. RenameNoReplace() reports 0 or an
 * errno value, which SystemErrorText() can turn into a message.
 */
#include "browser/core/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

int RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Other errors, such as an existing target, are final; these three lead to the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // File systems without the flag (some network and FUSE ones): a hard link
    // fails on an existing name too; where links are refused, check first.
    struct stat st {};
    if (::lstat(a.constData(), &st) != 0)
        return errno;
    // Directories cannot be hard-linked, so they go straight to the check below.
    if (!S_ISDIR(st.st_mode) && ::link(a.constData(), b.constData()) == 0) {
        if (::unlink(a.constData()) == 0)
            return 0;
        // Saved before the next unlink can change errno. That unlink takes the new name away
        // again, leaving the item under its old one.
        const int error = errno;
        ::unlink(b.constData());
        return error;
    }
    if (errno == EEXIST)
        return EEXIST;
    // rename() would silently replace an existing file, so the name is checked first.
    if (::lstat(b.constData(), &st) == 0)
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

QString ResolvedPath(const QString& path) {
    // Empty when the path does not exist; the fallback then tidies the text but leaves links
    // unresolved.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

QString PathFileName(const QString& path) {
    // Without a slash lastIndexOf() gives -1, so the whole text is returned; a trailing slash
    // gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString PathFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a"; "/a" has its slash at 0 and gives "/", as does a name without a slash.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString CleanAbsolutePath(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace vistrel
