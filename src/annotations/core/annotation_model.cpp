/*
 * Keeps the hot shots, hot spots and movie captions in fixed arrays, while how many entries count
 * as present is decided by numbers owned elsewhere and reached through fields_. Methods that take
 * an entry's index first turn the raw count into a usable row count with rowsOf and then test the
 * index with isValid, so a wild count or index leads to an empty result or false, not to an access
 * outside an array. Edits work on the arrays in place. Positions for new entries come from the
 * current MediaPosition, read at the moment of the call.
 */
#include "annotations/core/annotation_model.h"

#include <utility>

namespace vistrel {

namespace {

// With a capacity of 256, a count of -3 gives 0, 40 gives 40 and 300 gives 256. The stored count
// itself is not corrected here.
qint32 rowsOf(qint32 count, qint32 capacity) {
    if (count < 0)
        return 0;
    return count > capacity ? capacity : count;
}

bool isValid(qint64 index, qint32 rows) {
    return index >= 0 && index < qint64(rows);
}

// Pads but never cuts: 7 becomes "07" and 125 stays "125".
QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// An empty text keeps the old one and leaves modified alone. A text equal to the stored one still
// counts as a change.
bool rename(QString& stored, const QString& text, bool& modified) {
    if (text.isEmpty())
        return false;
    stored = CutAnnotationText(text);
    modified = true;
    return true;
}

} // namespace

QString CutAnnotationText(const QString& text) {
    if (text.size() <= AnnotationTextLimit)
        return text;
    qsizetype cut = AnnotationTextLimit;
    // With 300 units and a high surrogate at index 254, its partner sits at 255, so the cut moves
    // to 254 and drops the pair whole.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

// 750,000,000 units are 75 seconds and give "01:15". Minutes are not folded into hours, so 3,661
// seconds give "61:01".
QString FormatMinSec(qint64 time) {
    // Whole seconds stay 64-bit: a low-32-bit cut would turn huge times into
    // nonsense. A negative time carries its sign once, in front.
    const qint64 seconds = time / MediaUnitsPerHundredth / 100;
    // The sign is taken after the division, so half a second before zero shows as "00:00" without
    // a minus.
    const bool negative = seconds < 0;
    const qint64 magnitude = negative ? -seconds : seconds;
    const QString text = twoDigits(magnitude / 60) + QLatin1Char(':') + twoDigits(magnitude % 60);
    return negative ? QLatin1Char('-') + text : text;
}

bool PointInArea(qint32 x, qint32 y, const HotSpotArea& area) {
    return area.Left <= x && x <= area.Right && area.Top <= y && y <= area.Bottom;
}

qint32 AnnotationModel::HotShotRows() const {
    return rowsOf(fields_.HotShotCount, HotShotCapacity);
}
qint32 AnnotationModel::HotSpotRows() const {
    return rowsOf(fields_.HotSpotCount, HotSpotCapacity);
}
qint32 AnnotationModel::MovieCaptionRows() const {
    return rowsOf(fields_.MovieCaptionCount, MovieCaptionCapacity);
}

QString AnnotationModel::HotShotText(qint64 index) const {
    return isValid(index, HotShotRows()) ? HotShots[std::size_t(index)].Name : QString();
}

bool AnnotationModel::RenameHotShot(qint64 index, const QString& text) {
    if (!isValid(index, HotShotRows()))
        return false;
    return rename(HotShots[std::size_t(index)].Name, text, fields_.AnnotationsModified);
}

bool AnnotationModel::MarkHotShot(qint64 index, HotShotMark mark) {
    if (!isValid(index, HotShotRows()))
        return false;
    // The division drops the remainder: position 12,345,678 becomes 123 hundredths.
    const qint64 hundredths = fields_.MediaPosition / MediaUnitsPerHundredth;
    HotShot& shot = HotShots[std::size_t(index)];
    (mark == HotShotMark::In ? shot.MarkIn : shot.MarkOut) = hundredths;
    return true;
}

// With three rows, deleting row 0 copies 1 to 0 and 2 to 1 and leaves a count of 2.
bool AnnotationModel::DeleteHotShot(qint64 index) {
    const qint32 rows = HotShotRows();
    if (!isValid(index, rows))
        return false;
    // Lowest first, so the rest keep their order; the last old slot keeps a stale copy.
    for (qint64 i = index + 1; i < rows; ++i)
        HotShots[std::size_t(i - 1)] = HotShots[std::size_t(i)];
    // A hand-made count above the capacity drops to the last valid row count.
    fields_.HotShotCount = rows - 1;
    fields_.AnnotationsModified = true;
    return true;
}

// Whole entries change places, name and marks together. An index of -1 or one past the last row is
// refused, so a caller can ask for a neighbour beyond either end without testing first.
bool AnnotationModel::SwapHotShots(qint64 first, qint64 second) {
    const qint32 rows = HotShotRows();
    if (!isValid(first, rows) || !isValid(second, rows) || first == second)
        return false;
    std::swap(HotShots[std::size_t(first)], HotShots[std::size_t(second)]);
    fields_.AnnotationsModified = true;
    return true;
}

// The first column is the entry's own index, counted from 0. An unknown column gives an empty
// text, like an unknown row.
QString AnnotationModel::HotSpotCellText(qint64 index, qint64 column) const {
    if (!isValid(index, HotSpotRows()))
        return {};
    const HotSpot& spot = HotSpots[std::size_t(index)];
    switch (column) {
    case 0:
        return QString::number(index);
    case 1:
        return FormatMinSec(spot.FromTime);
    case 2:
        return FormatMinSec(spot.ToTime);
    case 3:
        return FormatMinSec(spot.PlayFromTime);
    case 4:
        return FormatMinSec(spot.PlayToTime);
    default:
        return {};
    }
}

// Both ends of the time span count as inside, and -1 means that no hot spot matches.
qint32 AnnotationModel::HotSpotAt(qint32 x, qint32 y) const {
    const qint64 position = fields_.MediaPosition;
    const qint32 rows = HotSpotRows();
    qint32 result = -1;
    // No early exit: where hot spots overlap the highest index wins.
    for (qint32 i = 0; i < rows; ++i) {
        const HotSpot& spot = HotSpots[std::size_t(i)];
        if (spot.FromTime <= position && position <= spot.ToTime && PointInArea(x, y, spot.Area))
            result = i;
    }
    return result;
}

void AnnotationModel::ClearHotSpots() {
    fields_.HotSpotCount = 0;
    fields_.AnnotationsModified = true;
}

QString AnnotationModel::MovieCaptionText(qint64 index) const {
    return isValid(index, MovieCaptionRows()) ? MovieCaptions[std::size_t(index)].Text : QString();
}

bool AnnotationModel::AddHotShot() {
    const qint32 n = HotShotRows();
    if (n >= HotShotCapacity)
        return false;
    HotShot& shot = HotShots[std::size_t(n)];
    // The number is the row the entry gets, so names can repeat: after deleting the first of
    // three, the next one added is "HOT SHOT 2" again.
    shot.Name = QStringLiteral("HOT SHOT ") + QString::number(n);
    shot.MarkIn = fields_.MediaPosition / MediaUnitsPerHundredth;
    // Both sides are in hundredths before they are compared. A start of 100 with an end of 80
    // gives an end of 100, so a new hot shot never ends before it begins.
    shot.MarkOut = qMax(shot.MarkIn, fields_.NewCaptionMarkOut / MediaUnitsPerHundredth);
    fields_.HotShotCount = n + 1;
    fields_.AnnotationsModified = true;
    return true;
}

bool AnnotationModel::AddMovieCaption() {
    // The raw count is enough here: passing this test means at most 999, which keeps the slot
    // chosen below inside the array.
    if (fields_.MovieCaptionCount >= MovieCaptionAddLimit)
        return false;
    // A negative count is read as an empty list, never as a slot before the array.
    const qint32 n = MovieCaptionRows();
    MovieCaption& caption = MovieCaptions[std::size_t(n)];
    caption.Text = CutAnnotationText(QStringLiteral("CAPTION ") + QString::number(n));
    caption.MarkIn = fields_.MediaPosition;
    caption.MarkOut = fields_.NewCaptionMarkOut;
    fields_.MovieCaptionCount = n + 1;
    fields_.AnnotationsModified = true;
    return true;
}

bool AnnotationModel::RenameMovieCaption(qint64 index, const QString& text) {
    if (!isValid(index, MovieCaptionRows()))
        return false;
    return rename(MovieCaptions[std::size_t(index)].Text, text, fields_.AnnotationsModified);
}

void AnnotationModel::ClearMovieCaptions() {
    fields_.MovieCaptionCount = 0;
    fields_.AnnotationsModified = true;
}

} // namespace vistrel
