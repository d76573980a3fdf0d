#pragma once

#include "browser/core/desktop_trash.h"
#include "browser/core/media_kinds.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vistrel {

// Whether a file name is a picture's (by its extension).
using IsPicture = std::function<bool(const QString& fileName)>;

// The files the media-kinds table knows.
IsPicture PicturesOf(const MediaKindRows& table);

// Asked before an existing note is replaced: true replaces it.
using ReplaceNote = std::function<bool(const QString& existingNote)>;

// Which notes are shared: a note (NotesFilePath) belongs to every picture of
// its folder with the same base name ("cat.jpg" and "cat.png": "cat.nfo").
// Each folder is read once. A folder that cannot be read counts as sharing,
// so its notes stay where they are.
class SharedNotes {
public:
    explicit SharedNotes(IsPicture isPicture);
    // Another picture in `picture`'s folder has the same note.
    bool isShared(const QString& picture);
    bool isPicture(const QString& fileName) const { return isPicture_(fileName); }

private:
    IsPicture isPicture_;
    struct Folder {
        bool readable = false;
        QHash<QString, QStringList> picturesPerNote; // note name -> names of pictures
    };
    QHash<QString, Folder> folders_;
};

// The note that goes along when `picture` goes to `destination` (a rename or
// a move: same semantics): the picture's note when it exists, no other
// picture of its folder shares it and its path changes; nothing otherwise.
// It goes to NotesFilePath(destination), where an existing note is a clash.
std::optional<QString> NoteToMoveWith(const QString& picture, const QString& destination,
                                      const IsPicture& isPicture);

// The note that goes along when `picture` is copied to `destination`: the
// picture's note when it exists and either no other picture shares it or the
// destination has no note yet. An existing note at the destination is then a
// clash for the caller to ask about.
std::optional<QString> NoteToCopyWith(const QString& picture, const QString& destination,
                                      SharedNotes& shared);

struct RenameOutcome {
    bool renamed = false;
    QString newPath;
    QString error; // why the picture was not renamed; nothing changed then
    bool noteMoved = false;
    QString noteError; // the picture was renamed but its note could not follow
};

// Renames a picture within its folder, never over an existing name, then
// moves its note along (NoteToMoveWith). A note already at the new name is
// replaced only if replaceNote says so; otherwise the picture is renamed and
// the note stays. Refused: an empty name, "." or "..", a name holding "/" or
// a null character, a name that exists. The same name is no change.
RenameOutcome RenamePicture(const QString& picture, const QString& newName, const IsPicture& isPicture,
                            const ReplaceNote& replaceNote);

struct TrashPictureOutcome {
    TrashOutcome picture;
    std::optional<TrashOutcome> note; // when the note went along, or failed to
};

// Moves a picture to the trash, then its note when it follows the picture
// (exists and is not shared). When the picture cannot go, nothing moves.
TrashPictureOutcome TrashPicture(const QString& picture, const IsPicture& isPicture);

} // namespace vistrel
