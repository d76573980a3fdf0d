/*
 * Opens the settings file for a single lookup and never calls close, so the key is only read and
 * not saved.
 */
#include "settings/core/folder_password_key.h"

#include "settings/core/registry_key.h"

namespace vistrel {

quint16 ReadFolderPasswordKey(const QString& settingsFile, quint16 defaultKey) {
    try {
        RegistryKey key(settingsFile);
        if (key.openExisting() == RegistryKey::OpenStatus::CannotOpen)
            return defaultKey;
        const QString name = QString::fromLatin1(FolderPasswordKeyValueName);
        if (!key.valueExists(name))
            return defaultKey;
        // A stored dword:00012345 gives 0x2345.
        return static_cast<quint16>(static_cast<quint32>(key.readInteger(name)) & 0xFFFFu);
    } catch (const std::exception&) {
        return defaultKey;
    }
}

} // namespace vistrel
