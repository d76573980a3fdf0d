#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

namespace vistrel {

// What a drop does, with the values the status bar's effect names use.
enum class DropEffect : quint32 { None = 0, Copy = 1, Move = 2, Link = 4, Scroll = 0x80000000u };

// The status bar's name of an effect: "none", "copy", "move", "link",
// "scroll"; empty for any other value (a mix of effects, say).
QString DropEffectText(quint32 effect);

// The effect the keyboard asks for: Ctrl copies, Shift moves, Ctrl+Shift
// links; with neither, files move within one file system and are copied
// across file systems.
DropEffect DropEffectFor(Qt::KeyboardModifiers modifiers, bool sameFileSystem);

// Every source lies on the file system that holds the target folder.
// A source that cannot be read counts as foreign, so it is copied, never moved.
bool OnSameFileSystem(const QStringList& sources, const QString& targetFolder);

// The sources as local paths from a drop's "text/uri-list" lines, in their
// order; anything but a local file address is left out.
QStringList LocalPathsOfUriList(const QByteArray& uriList);

} // namespace vistrel
