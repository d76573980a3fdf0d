/*
 * Finds the mounted drive a folder lies on and reads its free and total space. driveOf() reads the
 * mount table on each call, resolves the path's links against it, picks the mount holding the
 * result, and passes that to DriveSpaceOf(). The table is consulted before any link or size is
 * asked for, which is what keeps network file systems from being touched. MountOf() returns a
 * pointer into the list it was given, so that list must outlive the pointer and stay unchanged.
 */
#include "browser/core/drive_space.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace vistrel {

namespace {

QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash. "a\040b" gives octal 40, which is 32, a
        // blank, and the index then skips the digits. Anything that is not octal is kept as
        // written.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

bool statFigures(const QString& root, qint64& freeBytes, qint64& totalBytes) {
    struct statvfs figures {};
    if (::statvfs(QFile::encodeName(root).constData(), &figures) != 0)
        return false;
    // f_bavail counts the blocks open to ordinary users, leaving out those reserved for root. Both
    // block counts are in units of f_frsize.
    freeBytes = qint64(figures.f_bavail) * qint64(figures.f_frsize);
    totalBytes = qint64(figures.f_blocks) * qint64(figures.f_frsize);
    return true;
}

qint64 systemFree(const QString& root) {
    qint64 f = -1, t = -1;
    // -1 stands for an unknown size when the system call fails.
    return statFigures(root, f, t) ? f : -1;
}

qint64 systemTotal(const QString& root) {
    qint64 f = -1, t = -1;
    return statFigures(root, f, t) ? t : -1;
}

} // namespace

QList<MountEntry> ParseMounts(const QByteArray& text) {
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // Split before unescaping, so a blank inside a mount point, still written as \040, does
        // not break the field in two.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields[0].isEmpty())
            continue;
        mounts.append(MountEntry{unescapeMountField(fields[0]), unescapeMountField(fields[1]), fields[2]});
    }
    return mounts;
}

const MountEntry* MountOf(const QList<MountEntry>& mounts, const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts) {
        const QString& point = m.mountPoint;
        // The character after the prefix must be a slash: "/mnt/data" holds "/mnt/data/x" but not
        // "/mnt/database". Reading it is within bounds, because a path that starts with the mount
        // point without equalling it is longer. "/" is tested separately, as it already ends in
        // the slash.
        const bool contains = clean == point || point == QLatin1String("/") ||
                              (clean.startsWith(point) && clean.at(point.size()) == QLatin1Char('/'));
        // The last of equally long mount points is the one on top.
        if (contains && (!best || point.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best;
}

bool IsNetworkFileSystem(const QByteArray& type) {
    static const char* const networkTypes[] = {"nfs",   "nfs4",      "cifs",        "smb3",  "smbfs",
                                               "sshfs", "fuse.sshfs", "9p",         "afs",   "ncpfs",
                                               "davfs", "fuse.davfs2", "ceph",      "glusterfs",
                                               "fuse.glusterfs", "lustre", "fuse.rclone", "fuse.s3fs"};
    for (const char* t : networkTypes) {
        // The whole type must match, so "fuse.sshfs" counts as a network type while "fuseblk" does
        // not.
        if (type == t)
            return true;
    }
    return false;
}

QString ResolveLinks(const QList<MountEntry>& mounts, const QString& path) {
    if (!QDir::isAbsolutePath(path))
        return path;
    constexpr int MaxLinks = 40; // as the kernel allows before ELOOP
    // The names still to be walked; resolved holds the part already free of links.
    QStringList rest = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved = QStringLiteral("/");
    int links = 0;
    while (!rest.isEmpty()) {
        const QString next = QDir::cleanPath(resolved + QLatin1Char('/') + rest.first());
        const MountEntry* mount = MountOf(mounts, next);
        // Must precede the QFileInfo below, whose link test would ask the server. The current name
        // stays in rest and is appended after the loop.
        if (mount && IsNetworkFileSystem(mount->type))
            break;
        rest.removeFirst();
        const QFileInfo entry(next);
        // With "/home/u/pics" linking to "/media/disk", rest becomes "media", "disk" plus whatever
        // followed "pics", and the walk restarts at the root. Beyond the link limit a link is kept
        // as an ordinary name, so a circle of links ends.
        if (entry.isSymLink() && ++links <= MaxLinks) {
            // The target is absolute, and may hold links of its own.
            rest = QDir::cleanPath(entry.symLinkTarget()).split(QLatin1Char('/'), Qt::SkipEmptyParts) + rest;
            resolved = QStringLiteral("/");
            continue;
        }
        resolved = next;
    }
    if (!rest.isEmpty())
        resolved = QDir::cleanPath(resolved + QLatin1Char('/') + rest.join(QLatin1Char('/')));
    return resolved;
}

DriveSpace DriveSpaceOf(const MountEntry* mount, qint64 (*freeBytes)(const QString&),
                        qint64 (*totalBytes)(const QString&)) {
    DriveSpace drive;
    if (!mount)
        return drive;
    drive.network = IsNetworkFileSystem(mount->type);
    // Returns before either reader is called; the device, such as "server:/share", serves as the
    // text and the sizes keep their defaults.
    if (drive.network) {
        drive.driveText = mount->device;
        return drive;
    }
    drive.driveText = mount->mountPoint;
    drive.freeBytes = freeBytes(mount->mountPoint);
    drive.totalBytes = totalBytes(mount->mountPoint);
    return drive;
}

DriveSpace SystemDriveSpace::driveOf(const QString& path) const {
    if (path.isEmpty())
        return {};
    QFile mountsFile(QStringLiteral("/proc/self/mounts"));
    if (!mountsFile.open(QIODevice::ReadOnly))
        return {};
    // procfs reports no size, so read up to a generous cap.
    const QList<MountEntry> mounts = ParseMounts(mountsFile.read(4 * 1024 * 1024));
    // A folder reached through a link lies on the drive of the link's target.
    return DriveSpaceOf(MountOf(mounts, ResolveLinks(mounts, path)), systemFree, systemTotal);
}

} // namespace vistrel
