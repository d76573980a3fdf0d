#pragma once

#include <QString>

namespace vistrel {

// The one key the program keeps its settings under.
inline constexpr char SettingsKeyName[] = "HKEY_CURRENT_USER\\Software\\Torvenna Vistrel v1.00\\Main";

// $XDG_CONFIG_HOME/Torvenna/Vistrel.reg (by default under ~/.config).
QString SettingsFilePath();

} // namespace vistrel
