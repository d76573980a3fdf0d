/*
 * Turns the bytes of a WebVTT file into a document of cues and verbatim blocks, and such a
 * document back into bytes. Parsing settles encoding and line ends first, then cuts the text into
 * blocks at blank lines and sorts them by whether a line holds "-->". The first problem found
 * refuses the whole file, so a caller never gets part of a document. Payloads pass through as
 * written: EncodeCueText and DecodeCueText convert them separately, and plain text must be encoded
 * before it becomes a payload, or a blank line or "-->" in it would break the next parse.
 */
#include "annotations/core/webvtt.h"

#include <QStringDecoder>
#include <QVarLengthArray>

namespace vistrel {

namespace {

// Bounds on what a 16 MB file could otherwise make us hold.
constexpr qsizetype MaxBlockLines = 10000;
constexpr qsizetype MaxOtherBlocks = 20000;

const QString Arrow = QStringLiteral("-->");

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\f');
}

qsizetype SkipSpaces(QStringView s, qsizetype p) {
    while (p < s.size() && IsSpace(s[p]))
        ++p;
    return p;
}

// Reads digits at p; their count in *count, the value capped to stay exact.
qint64 Digits(QStringView s, qsizetype& p, qsizetype* count) {
    qint64 value = 0;
    const qsizetype start = p;
    while (p < s.size() && IsDigit(s[p])) {
        // Digits past the cap are skipped but still counted. The value stops below ten times
        // WebVttMaxMs plus ten, which fits in 64 bits and is still too large for TimeAt to accept.
        if (value <= WebVttMaxMs)
            value = value * 10 + (s[p].unicode() - '0');
        ++p;
    }
    *count = p - start;
    return value;
}

// A timestamp starting at p, which moves past it.
std::optional<qint64> TimeAt(QStringView s, qsizetype& p) {
    qsizetype n = 0;
    qint64 first = Digits(s, p, &n);
    if (n == 0)
        return std::nullopt;
    // The first number must be hours unless it is two digits up to 59: "75:00:05.000" can only be
    // read so, and "75:05.000" is refused for its missing third part.
    const bool hours = n != 2 || first > 59;
    if (p >= s.size() || s[p] != QLatin1Char(':'))
        return std::nullopt;
    ++p;
    qint64 second = Digits(s, p, &n);
    if (n != 2)
        return std::nullopt;
    qint64 third = 0;
    // A second colon also means hours. Otherwise the numbers move down a place: "01:02.500" is
    // read as first 1 and second 2, becomes 0 h 1 min 2 s, and gives 62500.
    if (hours || (p < s.size() && s[p] == QLatin1Char(':'))) {
        if (p >= s.size() || s[p] != QLatin1Char(':'))
            return std::nullopt;
        ++p;
        third = Digits(s, p, &n);
        if (n != 2)
            return std::nullopt;
    } else {
        third = second;
        second = first;
        first = 0;
    }
    if (p >= s.size() || s[p] != QLatin1Char('.'))
        return std::nullopt;
    ++p;
    const qint64 millis = Digits(s, p, &n);
    if (n != 3 || second > 59 || third > 59)
        return std::nullopt;
    qint64 total = 0;
    // The hours have no digit limit, so the product can overflow before the limit is tested; the
    // builtins catch that.
    if (__builtin_mul_overflow(first, qint64(3600000), &total) ||
        __builtin_add_overflow(total, second * 60000 + third * 1000 + millis, &total) || total > WebVttMaxMs)
        return std::nullopt;
    return total;
}

struct Timing {
    qint64 start = 0;
    qint64 end = 0;
    QString settings;
};

std::optional<Timing> ParseTiming(QStringView line) {
    qsizetype p = SkipSpaces(line, 0);
    const auto start = TimeAt(line, p);
    if (!start)
        return std::nullopt;
    p = SkipSpaces(line, p);
    if (!line.mid(p).startsWith(Arrow))
        return std::nullopt;
    p = SkipSpaces(line, p + 3);
    const auto end = TimeAt(line, p);
    // The end time must be followed by a space or nothing, so "00:02.000x" is refused instead of
    // being read as a time with settings "x".
    if (!end || (p < line.size() && !IsSpace(line[p])))
        return std::nullopt;
    return Timing{*start, *end, line.mid(p).trimmed().toString()};
}

// The view points into ParseWebVtt's text, so it holds only while that string lives unchanged;
// whatever goes into the document is copied.
struct Line {
    QStringView text;
    qsizetype number = 0;
};

QString Joined(const QVarLengthArray<Line, 8>& lines, qsizetype from) {
    QString out;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (i > from)
            out += QLatin1Char('\n');
        out += lines[i].text;
    }
    return out;
}

QString AtLine(qsizetype number, const QString& what) {
    return QStringLiteral("line %1: %2").arg(number).arg(what);
}

// The tag must stand alone or be followed by a space: "WEBVTT - Title" passes, "WEBVTTX" does not.
bool IsSignature(QStringView line) {
    return line.startsWith(QLatin1String("WEBVTT")) && (line.size() == 6 || IsSpace(line[6]));
}

void AppendReference(QString& out, uint code) {
    out += QStringLiteral("&#%1;").arg(code);
}

std::optional<char32_t> NamedReference(QStringView name) {
    static const struct {
        const char* name;
        char32_t code;
    } names[] = {{"amp", U'&'},      {"lt", U'<'},        {"gt", U'>'},   {"lrm", U'\u200E'},
                 {"rlm", U'\u200F'}, {"nbsp", U'\u00A0'}, {"quot", U'"'}, {"apos", U'\''}};
    for (const auto& n : names)
        if (name == QLatin1String(n.name))
            return n.code;
    return std::nullopt;
}

// Takes what stands between "&#" and ";", so "x41" and "65" both give A. Eight digits at most, hex
// or decimal, fit in 32 bits.
std::optional<char32_t> NumericReference(QStringView digits) {
    const bool hex = digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X'));
    if (hex)
        digits = digits.mid(1);
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    if (!ok)
        return std::nullopt;
    // As HTML reads them: nothing a string cannot hold.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return U'\uFFFD';
    return char32_t(code);
}

} // namespace

// 3723004 gives "01:02:03.004". Hours are not wrapped, so they widen past two digits when needed.
QString FormatWebVttTime(qint64 ms) {
    if (ms < 0)
        ms = 0;
    const qint64 hours = ms / 3600000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

std::optional<qint64> ParseWebVttTime(QStringView text) {
    qsizetype p = 0;
    const auto time = TimeAt(text, p);
    if (!time || p != text.size())
        return std::nullopt;
    return time;
}

// Each character is judged by its neighbours in the original text, not in the output. "a\nb" keeps
// its break, while in "a\n\nb" both breaks touch another one and the result is "a&#10;&#10;b", as
// an empty line would end the cue. Escaping ">" also keeps "-->" out of the result, which
// ParseWebVtt refuses in a cue's text.
QString EncodeCueText(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    const auto lineEnd = [&](qsizetype i) {
        return i < 0 || i >= n || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r');
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\n':
            // A real break only between two characters that stay on their lines.
            if (lineEnd(i - 1) || lineEnd(i + 1))
                AppendReference(out, '\n');
            else
                out += c;
            break;
        case ' ':
        case '\t':
            // Some readers trim the lines of a cue.
            if (lineEnd(i - 1) || lineEnd(i + 1))
                AppendReference(out, c.unicode());
            else
                out += c;
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                AppendReference(out, c.unicode());
            else
                out += c;
        }
    }
    return out;
}

// Works in one pass and never looks at a decoded character again: "&amp;lt;" gives "&lt;", not
// "<". Undoing EncodeCueText exactly depends on this.
QString DecodeCueText(QStringView payload) {
    QString out;
    out.reserve(payload.size());
    const qsizetype n = payload.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = payload[i];
        if (c == QLatin1Char('<')) {
            const qsizetype close = payload.indexOf(QLatin1Char('>'), i);
            // A tag with no ">" drops all the rest of the text.
            i = close < 0 ? n : close;
            continue;
        }
        if (c == QLatin1Char('&')) {
            const qsizetype semicolon = payload.indexOf(QLatin1Char(';'), i);
            // A semicolon more than 12 characters away is taken as ordinary text, and "&;" has no
            // name; in both cases the "&" is kept as it stands.
            if (semicolon > i + 1 && semicolon - i <= 12) {
                const QStringView name = payload.sliced(i + 1, semicolon - i - 1);
                const auto code =
                    name.startsWith(QLatin1Char('#')) ? NumericReference(name.mid(1)) : NamedReference(name);
                if (code) {
                    const char32_t ucs4 = *code;
                    out += QString::fromUcs4(&ucs4, 1);
                    i = semicolon;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

std::optional<WebVttDocument> ParseWebVtt(const QByteArray& bytes, qsizetype maxCues, QString* problem) {
    const auto fail = [problem](const QString& why) -> std::optional<WebVttDocument> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (bytes.contains('\0'))
        return fail(QStringLiteral("it holds binary data"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens as the result becomes a QString, so hasError() tells nothing before this
    // line.
    QString text = utf8(bytes);
    if (utf8.hasError())
        return fail(QStringLiteral("it is not UTF-8 text"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CR LF goes first: replacing lone CRs first would turn each CR LF into two line ends, and so
    // into a blank line that splits blocks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    const QStringView all(text);
    qsizetype pos = 0;
    qsizetype lineNumber = 0;
    const auto nextLine = [&](Line* line) {
        if (pos >= all.size())
            return false;
        qsizetype end = all.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = all.size();
        *line = Line{all.sliced(pos, end - pos), ++lineNumber};
        pos = end + 1;
        return true;
    };
    // Blank lines skipped, then the lines up to the next blank line.
    QVarLengthArray<Line, 8> block;
    QString tooLong;
    // False means either the end of the text or a block that is too long. Only tooLong tells them
    // apart, so it is tested after the header and again after the loop.
    const auto nextBlock = [&]() {
        block.clear();
        Line line;
        while (nextLine(&line)) {
            if (line.text.isEmpty()) {
                if (block.isEmpty())
                    continue;
                break;
            }
            if (block.size() == MaxBlockLines) {
                tooLong =
                    AtLine(line.number, QStringLiteral("a block of more than %1 lines").arg(MaxBlockLines));
                return false;
            }
            block.append(line);
        }
        return !block.isEmpty();
    };

    Line first;
    if (!nextLine(&first) || !IsSignature(first.text))
        return fail(QStringLiteral("it does not begin with WEBVTT"));
    WebVttDocument document;
    {
        --lineNumber;
        pos = 0;
        nextBlock();
        // The header runs to the first blank line, so a cue placed directly under it would be
        // swallowed as header text; it is refused instead.
        for (qsizetype i = 1; i < block.size(); ++i)
            if (block[i].text.contains(Arrow))
                return fail(AtLine(block[i].number, QStringLiteral("a cue without a blank line before it")));
        document.header = Joined(block, 0);
    }
    if (!tooLong.isEmpty())
        return fail(tooLong);
    qsizetype otherBlocks = 0;
    while (nextBlock()) {
        qsizetype arrow = -1;
        for (qsizetype i = 0; i < block.size() && arrow < 0; ++i)
            if (block[i].text.contains(Arrow))
                arrow = i;
        if (arrow < 0) {
            if (++otherBlocks > MaxOtherBlocks)
                return fail(QStringLiteral("more than %1 blocks that are not cues").arg(MaxOtherBlocks));
            (document.cues.isEmpty() ? document.leadingBlocks : document.blocksAfter.last())
                << Joined(block, 0);
            continue;
        }
        if (arrow > 1)
            return fail(AtLine(block[arrow].number, QStringLiteral("\"-->\" where no cue can begin")));
        for (qsizetype i = arrow + 1; i < block.size(); ++i)
            if (block[i].text.contains(Arrow))
                return fail(AtLine(block[i].number, QStringLiteral("a cue's text holds \"-->\"")));
        const Line& timingLine = block[arrow];
        const auto timing = ParseTiming(timingLine.text);
        if (!timing)
            return fail(AtLine(timingLine.number, QStringLiteral("bad cue times")));
        if (timing->end < timing->start)
            return fail(AtLine(timingLine.number, QStringLiteral("the cue ends before it begins")));
        // Tested before adding, so exactly maxCues cues pass and the next one is refused.
        if (document.cues.size() == maxCues)
            return fail(QStringLiteral("more than %1 cues").arg(maxCues));
        WebVttCue cue;
        if (arrow == 1)
            cue.identifier = block[0].text.toString();
        cue.startMs = timing->start;
        cue.endMs = timing->end;
        cue.settings = timing->settings;
        cue.payload = Joined(block, arrow + 1);
        document.cues.append(cue);
        // Keeps blocksAfter as long as cues; last() above relies on this to file later blocks
        // under the newest cue.
        document.blocksAfter.append(QStringList());
    }
    if (!tooLong.isEmpty())
        return fail(tooLong);
    return document;
}

// Writes one blank line between blocks, however many the file had. Identifiers, settings and
// payloads go out unescaped, so they must already be free of line breaks that would leave an empty
// line.
QByteArray SerializeWebVtt(const WebVttDocument& document) {
    QString out = document.header.isEmpty() ? QStringLiteral("WEBVTT") : document.header;
    for (const QString& block : document.leadingBlocks)
        out += QLatin1String("\n\n") + block;
    for (qsizetype i = 0; i < document.cues.size(); ++i) {
        const WebVttCue& cue = document.cues[i];
        out += QLatin1String("\n\n");
        if (!cue.identifier.isEmpty())
            out += cue.identifier + QLatin1Char('\n');
        out += FormatWebVttTime(cue.startMs) + QLatin1String(" --> ") + FormatWebVttTime(cue.endMs);
        if (!cue.settings.isEmpty())
            out += QLatin1Char(' ') + cue.settings;
        if (!cue.payload.isEmpty())
            out += QLatin1Char('\n') + cue.payload;
        if (i < document.blocksAfter.size())
            for (const QString& block : document.blocksAfter[i])
                out += QLatin1String("\n\n") + block;
    }
    out += QLatin1Char('\n');
    return out.toUtf8();
}

} // namespace vistrel
