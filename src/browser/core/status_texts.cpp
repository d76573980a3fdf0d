/*
 * Builds the texts of the status bar from plain numbers and strings. The size formatter is the
 * base of the drive and file texts, and the hint panel uses the long part of a hint. No state is
 * kept and nothing is read from disk.
 */
#include "browser/core/status_texts.h"

namespace vistrel {

QString FormatSizeText(qint64 n) {
    constexpr qint64 kb = 1024;
    if (n < 0)
        return {};
    if (n < kb)
        return QString::number(n) + QStringLiteral(" bytes");
    // Whole division drops the remainder: 1536 bytes read "1 kb", and 1048575 still read "1023
    // kb".
    if (n < kb * kb)
        return QString::number(n / kb) + QStringLiteral(" kb");
    if (n < kb * kb * kb)
        return QString::number(n / kb / kb) + QStringLiteral(" MB");
    return QString::number(n / kb / kb / kb) + QStringLiteral(" GB");
}

QString FormatDriveSizeText(qint64 bytes) {
    return bytes == 1 ? QStringLiteral("1 byte") : FormatSizeText(bytes);
}

QString DriveSpaceText(const DriveSpace& drive) {
    if (drive.driveText.isEmpty())
        return QStringLiteral("No drive selected");
    if (drive.network)
        return drive.driveText;
    return FormatDriveSizeText(drive.freeBytes) + QStringLiteral(" of ") + FormatDriveSizeText(drive.totalBytes) +
           QStringLiteral(" available on ") + drive.driveText;
}

QString FileSummaryText(qint64 n, qint64 s, qint64 m, qint64 sm) {
    QString text;
    if (m == 1)
        text = QStringLiteral(" Selected 1 file (") + FormatSizeText(sm) + QStringLiteral(") of ");
    else if (m > 1)
        text = QStringLiteral(" Selected ") + QString::number(m) + QStringLiteral(" files (") + FormatSizeText(sm) +
               QStringLiteral(") of ");
    // With n = 3, s = 3072, m = 2 and sm = 2048 the text is " Selected 2 files (2 kb) of 3 files
    // (3 kb)".
    if (m > 0) {
        if (n > 1)
            text += QString::number(n) + QStringLiteral(" files (") + FormatSizeText(s) + QStringLiteral(")");
        else if (n == 1)
            text += QStringLiteral(" 1 file (") + FormatSizeText(s) + QStringLiteral(")");
        return text;
    }
    if (n == 0)
        return QStringLiteral(" No files");
    if (n == 1)
        return QStringLiteral("1 file (") + FormatSizeText(s) + QStringLiteral(")");
    return QString::number(n) + QStringLiteral(" files");
}

QString LongHint(const QString& hint) {
    // The first bar splits: "Open|Opens a file" gives "Opens a file". "Open|" gives an empty text,
    // and the panel then shows the selected path.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar >= 0 ? hint.mid(bar + 1) : hint;
}

QString HintPanelText(const QString& hint, const QString& selectedPath) {
    const QString longHint = LongHint(hint);
    return longHint.isEmpty() ? selectedPath : QStringLiteral(" ") + longHint;
}

} // namespace vistrel
