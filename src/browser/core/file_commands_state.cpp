#include "browser/core/file_commands_state.h"

#include "browser/core/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vistrel {

namespace {

constexpr long ProcMagic = 0x9fa0;
constexpr long SysfsMagic = 0x62656572;

bool writableFolder(const QByteArray& path) {
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return false;
    // Root passes access() on /proc and /sys, where no entry can be made.
    struct statfs fs {};
    if (::statfs(path.constData(), &fs) != 0)
        return false;
    return fs.f_type != ProcMagic && fs.f_type != SysfsMagic;
}

// "\040" and the like in /proc/self/mountinfo stand for the byte.
QByteArray unescapeMountPath(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

bool listedAsMountPoint(const QByteArray& path) {
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    while (!mounts.atEnd()) {
        const QList<QByteArray> fields = mounts.readLine().split(' ');
        if (fields.size() > 4 && unescapeMountPath(fields[4]) == path)
            return true;
    }
    return false;
}

// A bind mount of a folder of the same file system keeps st_dev, so the
// kernel's own mark (or the mount table) decides when the devices agree.
bool isMountPoint(const QByteArray& path, const struct stat& self, const struct stat& parent) {
    if (path == "/" || self.st_dev != parent.st_dev)
        return true;
    struct statx sx {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return listedAsMountPoint(path);
}

// `entry` has its parent's links resolved but not its own: a link to the
// home folder may go, the folder behind it stays.
bool holdsHome(const QString& entry) {
    const QString home = ResolvedPath(QDir::homePath());
    return home == entry || home.startsWith(entry + QLatin1Char('/'));
}

} // namespace

FolderCommandState FolderCommandsFor(const QString& folderPath, bool isTopNode, bool isComputerNode) {
    FolderCommandState state;
    if (isComputerNode || folderPath.isEmpty())
        return state;
    // The tree shows links to folders under their own names, so the checks
    // that concern the folder itself look at what the link leads to, while
    // rename and delete act on the entry in the parent.
    const QString clean = QDir::cleanPath(QDir(folderPath).absolutePath());
    const QByteArray path = QFile::encodeName(clean);
    struct stat target {};
    if (::stat(path.constData(), &target) != 0 || !S_ISDIR(target.st_mode))
        return state;
    state.canAddFolder = state.canAddFile = writableFolder(path);

    if (isTopNode || clean == QLatin1String("/"))
        return state;
    const QFileInfo info(clean);
    const QByteArray parentPath = QFile::encodeName(info.path());
    struct stat entry {};
    struct stat parent {};
    if (::lstat(path.constData(), &entry) != 0 || ::stat(parentPath.constData(), &parent) != 0)
        return state;
    if (!S_ISLNK(entry.st_mode) && isMountPoint(path, entry, parent))
        return state;
    if (holdsHome(QDir(ResolvedPath(info.path())).filePath(info.fileName())) || !writableFolder(parentPath))
        return state;
    // The kernel's rule for sticky folders: the owner of the entry or of the
    // folder, or a process with CAP_FOWNER (root).
    const uid_t user = ::geteuid();
    if ((parent.st_mode & S_ISVTX) && user != 0 && entry.st_uid != user && parent.st_uid != user)
        return state;
    state.canRenameFolder = state.canDeleteFolder = true;
    return state;
}

} // namespace vistrel
