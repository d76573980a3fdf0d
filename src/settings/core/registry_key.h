#pragma once

#include "settings/core/settings_location.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace vistrel {

// Reading errors. Each read throws for its own value only, so a caller that
// catches per value can go on with the next one.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value does not exist in the key (or the key is not open).
class ValueNotFound : public RegistryError {
public:
    using RegistryError::RegistryError;
};

// The value exists but has another type than the one asked for.
class WrongValueType : public RegistryError {
public:
    using RegistryError::RegistryError;
};

enum class RegistryValueType {
    DWord,        // dword:xxxxxxxx, or hex(4): with four bytes
    String,       // "text", or hex(1): UTF-8 bytes with a terminating 00
    ExpandString, // hex(2): UTF-8 bytes with a terminating 00, never expanded
    Other,        // any other form; kept verbatim, never readable
};

// One registry key kept in a REGEDIT4 text file. Values live in memory between
// open and close; close writes the whole file at once. Value names compare
// without regard to case, as in the registry.
//
// A file that cannot be parsed is renamed aside (see SetAsideDamagedFile) and
// counts as missing; it is never rewritten in place. A file that exists but
// cannot be read, or cannot be set aside, makes the key unusable: open reports
// CannotOpen and close fails, so its content is never lost.
class RegistryKey {
public:
    enum class OpenStatus { Opened, Created, CannotOpen };

    // Larger files count as damaged.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    explicit RegistryKey(QString filePath, QString keyName = QString::fromLatin1(SettingsKeyName));

    // CannotOpen when the file or the key's section is missing, unreadable or damaged.
    OpenStatus openExisting();
    // Created when the file or the section did not exist (or was damaged).
    OpenStatus openOrCreate();

    bool isOpen() const { return open_; }
    // Where a damaged file was moved by the last open; empty when none was.
    QString setAsidePath() const { return setAside_; }

    bool valueExists(const QString& name) const;
    std::optional<RegistryValueType> valueType(const QString& name) const;
    // The key's value names in file order.
    QStringList valueNames() const;

    // Throw ValueNotFound or WrongValueType. Any nonzero DWORD reads as true;
    // text reads from String and ExpandString alike.
    qint32 readInteger(const QString& name) const;
    bool readBool(const QString& name) const;
    QString readText(const QString& name) const;

    // An existing value keeps its place in the file; a new one is appended.
    // Ignored while the key is not open. Names must hold no control characters
    // (std::invalid_argument otherwise).
    void writeInteger(const QString& name, qint32 value);
    void writeBool(const QString& name, bool value);
    void writeText(const QString& name, const QString& value);

    // Writes the file atomically when anything changed (creating its folder)
    // and closes the key. False when the key was not open or the write failed.
    bool close();

private:
    // One entry of the file: verbatim lines, or a value of this key.
    struct Item {
        QStringList raw; // lines as read; empty when the value must be regenerated
        bool isValue = false;
        bool isKeyHeader = false;
        QString name{};
        RegistryValueType type = RegistryValueType::Other;
        quint32 dword = 0;
        QString text{};
    };

    enum class ReadResult { Parsed, Missing, Unusable };
    ReadResult readFile();
    static bool parse(const QByteArray& bytes, const QString& keyName, std::vector<Item>& items);
    OpenStatus open(bool create);
    const Item* find(const QString& name) const;
    const Item& require(const QString& name) const;
    void write(const QString& name, RegistryValueType type, quint32 dword, const QString& text);
    QByteArray serialize() const;

    QString path_;
    QString keyName_;
    std::vector<Item> items_;
    QString setAside_;
    bool hasKey_ = false;
    bool open_ = false;
    bool dirty_ = false;
};

// Renames a damaged file to "<file>.damaged-yyyyMMdd-HHmmss", adding "-2",
// "-3", ... when that name is taken; never replaces an existing file. Returns
// the new name, or an empty string when the file could not be moved.
QString SetAsideDamagedFile(const QString& filePath, const QDateTime& when);

} // namespace vistrel
