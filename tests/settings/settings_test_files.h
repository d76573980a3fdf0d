#pragma once

#include "settings/core/settings_location.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <ostream>
#include <string>

namespace vistrel::test {

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings file whose key holds the given value lines, as the store
// writes it: a blank line ends the section.
inline QByteArray KeyFile(const QByteArray& valueLines) {
    return QByteArray("REGEDIT4\n\n[") + SettingsKeyName + "]\n" + valueLines + "\n\n";
}

// Files next to path whose names start with path's name plus ".damaged-".
inline QStringList DamagedCopies(const QString& path) {
    const QFileInfo info(path);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
}

} // namespace vistrel::test

// Readable failure messages for Qt strings.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{' << list.join(QStringLiteral("\", \"")).toStdString() << '}';
}
