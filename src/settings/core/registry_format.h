#pragma once

#include "settings/core/registry_key.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The REGEDIT4 value syntax, shared by reading and writing a RegistryKey.
namespace vistrel::registry_format {

struct ParsedValue {
    RegistryValueType type = RegistryValueType::Other;
    quint32 dword = 0;
    QString text;
};

void SkipBlanks(const QString& s, qsizetype& pos);

// A quoted string starting at pos, which ends after the closing quote. Only
// \\ and \" are escapes; anything else fails.
bool ParseQuoted(const QString& s, qsizetype& pos, QString& out);

// The part after "=" of a value line, hex continuations already joined.
// Empty when it is malformed.
std::optional<ParsedValue> ParseValue(const QString& value);

// Such text is written in hex(1) form to keep one value per line.
bool HasControlCharacter(const QString& s);

QString Quoted(const QString& s);

// start followed by the bytes as hex, wrapped with "\" continuations.
QStringList HexLines(const QString& start, const QByteArray& bytes);

} // namespace vistrel::registry_format
