/*
 * Builds the path of the settings file as text, without creating or checking anything on disk.
 */
#include "settings/core/settings_location.h"

#include <QDir>

namespace vistrel {

QString SettingsFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is treated like an unset one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Torvenna/Vistrel.reg");
}

} // namespace vistrel
