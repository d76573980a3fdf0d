#pragma once

#include <QString>

namespace vistrel {

class SettingsTarget;

// Reads the settings key at filePath into target. A missing, unreadable or
// damaged file reads nothing; a value of the wrong type is skipped. Returns
// whether the key was found.
bool LoadSettings(SettingsTarget& target, const QString& filePath);

// Writes the settings of target into the key at filePath, creating it when
// needed. Returns false when the file could not be written; never throws.
bool SaveSettings(SettingsTarget& target, const QString& filePath);

} // namespace vistrel
