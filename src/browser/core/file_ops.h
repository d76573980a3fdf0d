#pragma once

#include <QString>

namespace vistrel {

// The system's text for an errno value, for messages to the user.
QString SystemErrorText(int error);

// Renames `from` to `to` unless `to` exists: 0 on success, else the errno
// (EEXIST when `to` exists, whatever the file system supports).
int RenameNoReplace(const QString& from, const QString& to);

// The path with its symbolic links resolved, or the cleaned path itself when
// it does not exist.
QString ResolvedPath(const QString& path);

} // namespace vistrel
