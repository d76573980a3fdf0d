/*
 * Turns the text of a number edit into a value within its range and hands the dialog's values to
 * the window. TextAfterKeystroke serves while typing and ClampedEditText at the end, both reading
 * the text through EditValue.
 */
#include "settings/core/settings_dialog_rules.h"

#include <limits>

namespace vistrel {

qint64 EditValue(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    if (ok)
        return value;
    // Only an overflowing run of digits (with an optional sign) is a number here.
    static const QString signs = QStringLiteral("+-");
    qsizetype start = (!trimmed.isEmpty() && signs.contains(trimmed.front())) ? 1 : 0;
    if (start >= trimmed.size())
        return 0;
    for (qsizetype i = start; i < trimmed.size(); ++i) {
        // isDigit also accepts digits of other scripts, so the second test limits the run to 0 to
        // 9.
        if (!trimmed.at(i).isDigit() || trimmed.at(i).unicode() > u'9')
            return 0;
    }
    // An all-digit text that failed toLongLong must be out of range, so twenty nines give the
    // maximum, which ClampToRange then lowers to 100 for JpegQualityRange.
    return trimmed.front() == u'-' ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

qint32 ClampToRange(qint64 value, EditRange range) {
    if (value < range.low)
        value = range.low;
    if (value > range.high)
        value = range.high;
    // Loses nothing as long as both bounds of the range fit 32 bits.
    return static_cast<qint32>(value);
}

QString TextAfterKeystroke(const QString& text, EditRange range) {
    // With SnapThresholdRange "70" becomes "50" at once, while "0" stays as typed.
    if (EditValue(text) > range.high)
        return QString::number(range.high);
    return text;
}

QString ClampedEditText(const QString& text, EditRange range) {
    return QString::number(ClampToRange(EditValue(text), range));
}

void ApplySettingsDialog(const SettingsDialogValues& values, SettingsDialogTarget& target) {
    target.setFoldersShown(values.showFolders);
    if (target.viewMode() != 0)
        target.setNotesShown(values.showNotes);
    target.setMainToolbarShown(values.showMainToolbar);
    target.setStatusBarShown(values.showStatusBar);
    target.setHintsShown(values.showHints);
    target.setSnapping(values.snapToDesk, values.snapThreshold);
    target.setLoadLastImage(values.loadLastImage);
    target.setTrayFlags(values.startMinimized, values.minimizeToTray);
    target.setJpegDefaults(values.jpegProgressive, values.jpegQuality);
    target.setMoviesAndSoundsShown(values.showMoviesAndSounds);
}

} // namespace vistrel
