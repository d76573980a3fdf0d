/*
 * Moves an item to the trash and then checks where it really ended up, because the mover's success
 * alone is not believed. MoveToTrash() validates the path, makes the data folder, calls the mover,
 * and compares the resulting folder with the trash folders of the item's volume. A result
 * elsewhere is renamed back to the original path.
 */
#include "browser/core/desktop_trash.h"

#include "browser/core/file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

TrashMove qtMove(const QString& path) {
    QFile file(path);
    TrashMove move;
    move.moved = file.moveToTrash();
    // After a successful move QFile names the item's new place; after a failure it still holds the
    // old path.
    move.newPath = file.fileName();
    if (!move.moved)
        move.reason = file.errorString();
    return move;
}

QString failure(const QString& path, const QString& reason) {
    const QString name = QFileInfo(path).fileName();
    // The root folder has an empty file name, so the whole path is shown instead.
    return QStringLiteral("Cannot move \"%1\" to the trash. %2").arg(name.isEmpty() ? path : name, reason);
}

// The files/ folders an item of `original`'s volume may be trashed into.
QStringList trashFilesFolders(const QString& original) {
    const QString uid = QString::number(::getuid());
    QStringList folders;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        folders << ResolvedPath(data + QStringLiteral("/Trash/files"));
    // Asks about the parent folder, since the item itself has already been moved away when this
    // runs.
    const QString top = QStorageInfo(QFileInfo(original).absolutePath()).rootPath();
    if (!top.isEmpty()) {
        // Resolved like the folder in inTrash(), because the two are compared as plain text and a
        // link in either would spoil the match.
        const QDir topDir(ResolvedPath(top));
        folders << topDir.filePath(QStringLiteral(".Trash-") + uid + QStringLiteral("/files"))
                << topDir.filePath(QStringLiteral(".Trash/") + uid + QStringLiteral("/files"));
    }
    return folders;
}

bool inTrash(const QString& newPath, const QString& original) {
    const QString folder = ResolvedPath(QFileInfo(newPath).absolutePath());
    return trashFilesFolders(original).contains(folder);
}

// Qt wrote <trash>/info/<name>.trashinfo beside <trash>/files/<name>.
void removeInfoOf(const QString& newPath) {
    const QFileInfo info(newPath);
    // For "/x/files/a.png" this removes "/x/files/../info/a.png.trashinfo", which is
    // "/x/info/a.png.trashinfo".
    QFile::remove(
        info.dir().filePath(QStringLiteral("../info/") + info.fileName() + QStringLiteral(".trashinfo")));
}

} // namespace

TrashOutcome MoveToTrash(const QString& path) {
    return MoveToTrash(path, qtMove);
}

TrashOutcome MoveToTrash(const QString& path, const TrashMover& mover) {
    TrashOutcome outcome;
    const QString original = QDir::cleanPath(QDir(path).absolutePath());
    struct stat st {};
    // Looks at the entry itself, so a link whose target is gone can still be trashed. The call
    // also gives a missing item the system's own error text.
    if (::lstat(QFile::encodeName(original).constData(), &st) != 0) {
        outcome.error = failure(original, SystemErrorText(errno));
        return outcome;
    }
    if (original == QLatin1String("/")) {
        outcome.error = failure(original, SystemErrorText(EBUSY));
        return outcome;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Has to come before the mover runs; see the header for what happens without the folder.
    if (!data.isEmpty())
        QDir().mkpath(data);

    const TrashMove move = mover(original);
    if (!move.moved) {
        outcome.error = failure(original, move.reason.isEmpty() ? QStringLiteral("The trash cannot take it.")
                                                                : move.reason);
        return outcome;
    }
    if (inTrash(move.newPath, original)) {
        outcome.trashed = true;
        outcome.trashPath = move.newPath;
        return outcome;
    }
    // Taken out of its folder into somewhere that is no trash: put it back.
    if (RenameNoReplace(move.newPath, original) == 0) {
        // Only after the item is back; otherwise the record would describe something no longer
        // there.
        removeInfoOf(move.newPath);
        outcome.error = failure(original, QStringLiteral("No trash folder could be used."));
    } else {
        outcome.error = failure(
            original,
            QStringLiteral("No trash folder could be used; it was left at \"%1\".").arg(move.newPath));
    }
    return outcome;
}

} // namespace vistrel
