#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vistrel {

// One cue as it stands in the file; times in milliseconds, WebVTT's resolution.
struct WebVttCue {
    QString identifier;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString settings; // after the end time, e.g. "align:start line:0"
    QString payload;  // the cue's lines as written, joined by "\n"
    friend bool operator==(const WebVttCue&, const WebVttCue&) = default;
};

// A whole file. Blocks that are not cues (NOTE, STYLE, REGION, anything
// else) are kept verbatim so that a file of another program survives a
// rewrite.
struct WebVttDocument {
    QString header;            // "WEBVTT..." and the lines after it up to the first blank line
    QStringList leadingBlocks; // blocks before the first cue
    QList<WebVttCue> cues;
    QList<QStringList> blocksAfter; // blocksAfter[i]: blocks between cue i and the next cue (or the end)
    friend bool operator==(const WebVttDocument&, const WebVttDocument&) = default;
};

// The largest time read: its 100-ns count still fits in 64 bits.
inline constexpr qint64 WebVttMaxMs = 922337203685477;

// Parses a file's bytes: UTF-8 with or without a BOM, lines ending in LF,
// CR LF or CR. Strict where leniency could lose data on a rewrite: bytes
// that are not UTF-8, a NUL, bad or reversed cue times, "-->" inside a cue's
// text and more than maxCues cues make the whole file refused, with a short
// reason (and the line) in *problem.
std::optional<WebVttDocument> ParseWebVtt(const QByteArray& bytes, qsizetype maxCues, QString* problem);

// UTF-8 without BOM, lines ending in LF, the last one too.
QByteArray SerializeWebVtt(const WebVttDocument& document);

// "hh:mm:ss.ttt", hours at least two digits.
QString FormatWebVttTime(qint64 ms);
// "mm:ss.ttt" or "h...h:mm:ss.ttt", the whole view; nothing when not a
// timestamp or above WebVttMaxMs.
std::optional<qint64> ParseWebVttTime(QStringView text);

// A plain text as cue text that DecodeCueText turns back into exactly the
// same text: & < > are escaped, and a line break that would leave an empty
// line, a CR, other control characters and spaces at a line's ends are
// written as numeric character references. Real line breaks stay where they
// are harmless, so players show them.
QString EncodeCueText(const QString& text);
// What a cue text says: tags such as <i> or <v Anna> dropped, character
// references decoded (the WebVTT names and numeric ones; other names stay
// as written).
QString DecodeCueText(QStringView payload);

} // namespace vistrel
