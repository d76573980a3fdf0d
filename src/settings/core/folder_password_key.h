#pragma once

#include <QString>

namespace vistrel {

// The key of the folder password scrambler is a setting ("FolderPasswordKey"
// in the settings key), so that it is not fixed into the program; without
// the value the well-known default is used, which every password file
// written so far relies on.
inline constexpr char FolderPasswordKeyValueName[] = "FolderPasswordKey";

// Reads the key from the settings file; a missing, unreadable or wrongly
// typed value gives `defaultKey`. Only the low 16 bits of the value count.
quint16 ReadFolderPasswordKey(const QString& settingsFile, quint16 defaultKey);

} // namespace vistrel
