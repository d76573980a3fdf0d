/*
 * Keeps a picture's note beside it when the picture is renamed, moved, copied or trashed. The note
 * goes along only when that leaves no other picture of the folder without it, which SharedNotes
 * finds out by listing the folder. The callers first decide about the note, then act on the
 * picture, and touch the note only once the picture has gone. A note that fails to follow does not
 * undo what happened to the picture.
 */
#include "browser/core/notes_follow.h"

#include "browser/core/file_ops.h"
#include "viewer/core/picture_notes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

namespace vistrel {

namespace {

// Uses lstat, so a dangling link counts as existing: its name is taken all the same.
bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Follows links, so a link to a regular file passes, while a folder or a dangling link does not.
bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Moves a note, asking before it replaces one; true when it moved.
bool moveNote(const QString& from, const QString& to, const ReplaceNote& replaceNote, QString* error) {
    // EEXIST from the check or from the rename itself leads to the same question, so a note that
    // appears between the two is not overwritten unasked.
    int result = exists(to) ? EEXIST : RenameNoReplace(from, to);
    if (result == EEXIST) {
        // An empty callback counts as a refusal. The error text stays untouched here, which is how
        // a caller tells a declined replacement from a failed move.
        if (!replaceNote || !replaceNote(to))
            return false;
        result =
            ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
    }
    if (result != 0)
        *error = QStringLiteral("Cannot move the note \"%1\" to \"%2\". %3")
                     .arg(PathFileName(from), PathFileName(to), SystemErrorText(result));
    return result == 0;
}

QString unusableName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("A file name cannot be empty.");
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("A file name cannot contain \"/\".");
    // System calls take paths that end at the first null, so the rest of such a name would be
    // lost.
    if (name.contains(QChar(0)))
        return QStringLiteral("A file name cannot contain a null character.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be used as a file name.").arg(name);
    return QString();
}

} // namespace

IsPicture PicturesOf(const MediaKindRows& table) {
    // The table is captured by value: the function outlives the caller's table and does not see
    // later changes to it.
    return [table](const QString& fileName) { return MediaKindOf(table, fileName) != MediaKindNone; };
}

SharedNotes::SharedNotes(IsPicture isPicture) : isPicture_(std::move(isPicture)) {}

// The first question about a folder groups its pictures by note name; later ones are answered from
// that snapshot, which is not refreshed while this object lives.
bool SharedNotes::isShared(const QString& picture) {
    const QString path = CleanAbsolutePath(picture);
    const QString folderPath = PathFolder(path);
    auto it = folders_.find(folderPath);
    if (it == folders_.end()) {
        Folder folder;
        if (DIR* dir = ::opendir(QFile::encodeName(folderPath).constData())) {
            folder.readable = true;
            while (const dirent* entry = ::readdir(dir)) {
                if (entry->d_type == DT_DIR)
                    continue;
                const QString name = QFile::decodeName(entry->d_name);
                if (isPicture_(name))
                    folder.picturesPerNote[NotesFilePath(name)].append(name);
            }
            ::closedir(dir);
        }
        it = folders_.insert(folderPath, folder);
    }
    if (!it->readable)
        return true;
    const QString name = PathFileName(path);
    const QStringList sharing = it->picturesPerNote.value(NotesFilePath(name));
    // The picture itself does not count. For "cat.jpg" alone the list has 1 name, not more than 1,
    // so the note is its own; with "cat.png" it has 2 and is shared. If the picture is not in the
    // list, a single entry is enough.
    return sharing.size() > (sharing.contains(name) ? 1 : 0);
}

std::optional<QString> NoteToMoveWith(const QString& picture, const QString& destination,
                                      const IsPicture& isPicture) {
    const QString note = NotesFilePath(CleanAbsolutePath(picture));
    // The cheap tests come before the folder is read. Renaming "cat.jpg" to "cat.png" leaves the
    // note path unchanged, so there is nothing to move.
    if (!isPicture(PathFileName(picture)) || note == NotesFilePath(CleanAbsolutePath(destination)) ||
        !isRegularFile(note))
        return std::nullopt;
    // A fresh object reads the folder as it is now. Once "cat.jpg" has left, "cat.png" no longer
    // shares the note and can take it along.
    SharedNotes shared(isPicture);
    if (shared.isShared(picture))
        return std::nullopt;
    return note;
}

std::optional<QString> NoteToCopyWith(const QString& picture, const QString& destination,
                                      SharedNotes& shared) {
    const QString note = NotesFilePath(CleanAbsolutePath(picture));
    if (!shared.isPicture(PathFileName(picture)) || !isRegularFile(note))
        return std::nullopt;
    // Copying leaves the original note in place, so even a shared one may go. When "cat.png"
    // follows "cat.jpg" to the same folder, the note is there already and is not offered again.
    if (shared.isShared(picture) && exists(NotesFilePath(CleanAbsolutePath(destination))))
        return std::nullopt;
    return note;
}

RenameOutcome RenamePicture(const QString& picture, const QString& newName, const IsPicture& isPicture,
                            const ReplaceNote& replaceNote) {
    RenameOutcome outcome;
    const QString from = CleanAbsolutePath(picture);
    const QString oldName = PathFileName(from);
    if (const QString why = unusableName(newName); !why.isEmpty()) {
        outcome.error = why;
        return outcome;
    }
    // QDir::filePath returns an absolute name unchanged, so the refusal of "/" above is what keeps
    // the result inside the folder.
    const QString to = QDir(PathFolder(from)).filePath(newName);
    if (newName == oldName) {
        outcome.renamed = exists(from);
        outcome.newPath = from;
        if (!outcome.renamed)
            outcome.error = QStringLiteral("Cannot rename \"%1\". %2").arg(oldName, SystemErrorText(ENOENT));
        return outcome;
    }
    // Decided before the rename: the folder then still lists the picture
    // under its old name.
    const std::optional<QString> note = NoteToMoveWith(from, to, isPicture);
    if (const int result = RenameNoReplace(from, to); result != 0) {
        outcome.error = result == EEXIST
                            ? QStringLiteral("Cannot rename \"%1\": a file named \"%2\" exists already.")
                                  .arg(oldName, newName)
                            : QStringLiteral("Cannot rename \"%1\" to \"%2\". %3")
                                  .arg(oldName, newName, SystemErrorText(result));
        return outcome;
    }
    outcome.renamed = true;
    outcome.newPath = to;
    // A failure here is told through noteError alone; renamed stays true, as the picture has its
    // new name already.
    if (note)
        outcome.noteMoved = moveNote(*note, NotesFilePath(to), replaceNote, &outcome.noteError);
    return outcome;
}

TrashPictureOutcome TrashPicture(const QString& picture, const IsPicture& isPicture) {
    TrashPictureOutcome outcome;
    const QString path = CleanAbsolutePath(picture);
    const QString note = NotesFilePath(path);
    const bool noteFollows =
        isPicture(PathFileName(path)) && isRegularFile(note) && !SharedNotes(isPicture).isShared(path);
    outcome.picture = MoveToTrash(path);
    if (outcome.picture.trashed && noteFollows)
        outcome.note = MoveToTrash(note);
    return outcome;
}

} // namespace vistrel
