#pragma once

#include <QString>

namespace vistrel {

// The system's text for an errno value, for messages to the user.
QString SystemErrorText(int error);

// Renames `from` to `to` unless `to` exists: 0 on success, else the errno
// (EEXIST when `to` exists, whatever the file system supports).
int RenameNoReplace(const QString& from, const QString& to);

// The last part of a path, and the folder before it ("/" for a top-level
// entry); the path is taken as it is, not resolved.
QString PathFileName(const QString& path);
QString PathFolder(const QString& path);

// The path made absolute and cleaned, its links left alone.
QString CleanAbsolutePath(const QString& path);

// The path with its symbolic links resolved, or the cleaned path itself when
// it does not exist.
QString ResolvedPath(const QString& path);

} // namespace vistrel
