#pragma once

#include "browser/core/status_texts.h"

#include <QList>

namespace vistrel {

// Reads the drive figures of a folder. The real one asks the system; tests
// give their own. It never asks a network file system for its space, which
// may hang on an unreachable server.
class DriveSpaceSource {
public:
    virtual ~DriveSpaceSource() = default;
    virtual DriveSpace driveOf(const QString& path) const = 0;
};

struct MountEntry {
    QString device;
    QString mountPoint;
    QByteArray type;
};

// The lines of /proc/self/mounts ("device mountpoint type options 0 0", with
// octal escapes such as \040 for a blank).
QList<MountEntry> ParseMounts(const QByteArray& text);

// The mount holding an absolute path: the longest mount point that is the
// path or one of its parents. Null when none matches.
const MountEntry* MountOf(const QList<MountEntry>& mounts, const QString& path);

// File system types reached over a network.
bool IsNetworkFileSystem(const QByteArray& fileSystemType);

// An absolute path with its symbolic links resolved, as realpath() does, but
// only as far as the first network file system: asking an unreachable server
// about a link would hang, so the rest is kept as written. A path that is
// not absolute is returned as it is.
QString ResolveLinks(const QList<MountEntry>& mounts, const QString& path);

// The drive text and figures from the mount alone (no sizes for a network
// file system) plus a space reader for local ones.
DriveSpace DriveSpaceOf(const MountEntry* mount, qint64 (*freeBytes)(const QString&),
                        qint64 (*totalBytes)(const QString&));

class SystemDriveSpace final : public DriveSpaceSource {
public:
    DriveSpace driveOf(const QString& path) const override;
};

} // namespace vistrel
