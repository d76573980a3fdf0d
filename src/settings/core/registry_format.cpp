/*
 * Turns the text after a value's equals sign into a typed value, and turns strings and bytes back
 * into file text. ParseValue chooses the form by its prefix, sending quoted text to ParseQuoted
 * and hex data to parseHexValue, which decodes the bytes first and then reads them by type code.
 * No state is kept between calls; the scanning functions advance a position that the caller owns.
 */
#include "settings/core/registry_format.h"

namespace vistrel::registry_format {

namespace {

// Lines of hex data stay within the width regedit uses.
constexpr qsizetype HexLineWidth = 77;

bool isHexDigits(QStringView s) {
    for (const QChar c : s) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    // An empty run is refused, so "dword:" without digits is malformed.
    return !s.isEmpty();
}

// Comma-separated two-digit bytes, possibly none.
std::optional<QByteArray> parseHexBytes(QStringView data) {
    QByteArray bytes;
    if (data.trimmed().isEmpty())
        return bytes;
    for (const QStringView token : data.split(u',')) {
        const QStringView t = token.trimmed();
        // A trailing comma leaves an empty token, which fails the size test here.
        if (t.size() != 2 || !isHexDigits(t))
            return std::nullopt;
        bytes.append(char(t.toUInt(nullptr, 16)));
    }
    return bytes;
}

// Registry strings end at their first zero byte.
QString textFromBytes(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

std::optional<ParsedValue> parseHexValue(const QString& value) {
    const qsizetype colon = value.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QStringView prefix = QStringView(value).left(colon);
    int typeCode = 3; // plain "hex:" is binary
    if (prefix.compare(u"hex", Qt::CaseInsensitive) != 0) {
        if (!prefix.startsWith(u"hex(", Qt::CaseInsensitive) || !prefix.endsWith(u')'))
            return std::nullopt;
        // For the prefix "hex(2)", which is 6 long, mid(4, 1) leaves "2".
        const QStringView code = prefix.mid(4, prefix.size() - 5);
        // Eight digits are the most that fit the 32 bits toUInt returns.
        if (!isHexDigits(code) || code.size() > 8)
            return std::nullopt;
        typeCode = int(code.toUInt(nullptr, 16));
    }
    const std::optional<QByteArray> bytes = parseHexBytes(QStringView(value).mid(colon + 1));
    if (!bytes)
        return std::nullopt;
    ParsedValue parsed;
    // Other type codes, and hex(4) without exactly four bytes, are still well-formed: they return
    // as Other instead of failing.
    if (typeCode == 1 || typeCode == 2) {
        parsed.type = typeCode == 1 ? RegistryValueType::String : RegistryValueType::ExpandString;
        parsed.text = textFromBytes(*bytes);
    } else if (typeCode == 4 && bytes->size() == 4) {
        parsed.type = RegistryValueType::DWord;
        // The lowest byte comes first in the file, so 78,56,34,12 is read from the end and gives
        // 0x12345678.
        for (int i = 3; i >= 0; --i)
            parsed.dword = (parsed.dword << 8) | quint8(bytes->at(i));
    }
    return parsed;
}

} // namespace

void SkipBlanks(const QString& s, qsizetype& pos) {
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t'))
        ++pos;
}

// Appends to out without clearing it; on failure both pos and out may already have moved on.
bool ParseQuoted(const QString& s, qsizetype& pos, QString& out) {
    if (pos >= s.size() || s[pos] != u'"')
        return false;
    for (++pos; pos < s.size(); ++pos) {
        const QChar c = s[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c == u'\\') {
            // Steps over the backslash so that the escaped character itself is appended below; a
            // backslash at the end of the text fails.
            if (++pos >= s.size() || (s[pos] != u'\\' && s[pos] != u'"'))
                return false;
        }
        out += s[pos];
    }
    return false;
}

std::optional<ParsedValue> ParseValue(const QString& value) {
    ParsedValue parsed;
    if (value.startsWith(u'"')) {
        qsizetype pos = 0;
        // Text left over after the closing quote makes the whole value malformed.
        if (!ParseQuoted(value, pos, parsed.text) || pos != value.size())
            return std::nullopt;
        parsed.type = RegistryValueType::String;
        return parsed;
    }
    if (value.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(value).mid(6);
        if (digits.size() > 8 || !isHexDigits(digits))
            return std::nullopt;
        parsed.type = RegistryValueType::DWord;
        parsed.dword = digits.toUInt(nullptr, 16);
        return parsed;
    }
    if (value.startsWith(u"hex", Qt::CaseInsensitive))
        return parseHexValue(value);
    if (value == u"-") // a deletion mark: kept as it is
        return parsed;
    return std::nullopt;
}

bool HasControlCharacter(const QString& s) {
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

QString Quoted(const QString& s) {
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

QStringList HexLines(const QString& start, const QByteArray& bytes) {
    QStringList lines;
    QString line = start;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QString token = QString::number(quint8(bytes[i]), 16).rightJustified(2, u'0');
        // A wrapped line keeps its comma before the backslash, so the joined lines read back as
        // one list.
        if (i + 1 < bytes.size())
            token += u',';
        if (line.size() + token.size() > HexLineWidth) {
            lines << line + u'\\';
            line = QStringLiteral("  ");
        }
        line += token;
    }
    return lines << line;
}

} // namespace vistrel::registry_format
