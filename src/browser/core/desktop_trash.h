#pragma once

#include <QString>

#include <functional>

namespace vistrel {

struct TrashOutcome {
    bool trashed = false;
    QString trashPath; // where the item is now, inside a trash folder's files/
    QString error;     // for the user: Cannot move "<name>" to the trash. <reason>
};

// The move itself, QFile::moveToTrash unless a test injects another: true
// and the new path, or false and a reason.
struct TrashMove {
    bool moved = false;
    QString newPath;
    QString reason;
};
using TrashMover = std::function<TrashMove(const QString& path)>;

// Moves a file or a folder to the desktop trash (freedesktop.org). The user's
// data folder is made first: without it Qt 6.4 moves the item into the
// working folder and reports success. A result outside a trash folder's
// files/ (the home trash <data>/Trash, or <top>/.Trash-<uid> or
// <top>/.Trash/<uid> of the item's volume) is moved back and reported as a
// failure. A failure deletes nothing.
TrashOutcome MoveToTrash(const QString& path);
TrashOutcome MoveToTrash(const QString& path, const TrashMover& mover);

} // namespace vistrel
