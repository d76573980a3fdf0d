#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace vistrel {

inline constexpr qint32 HotShotCapacity = 256;
inline constexpr qint32 HotSpotCapacity = 1025;
inline constexpr qint32 MovieCaptionCapacity = 1025;
// Adding stops here, below the caption array's capacity.
inline constexpr qint32 MovieCaptionAddLimit = 1000;
inline constexpr qsizetype AnnotationTextLimit = 255;

// Hot shot marks hold hundredths of a second; every other time is in 100-ns units.
inline constexpr qint64 MediaUnitsPerHundredth = 100000;

struct HotShot {
    QString Name;
    qint64 MarkIn = 0;
    qint64 MarkOut = 0;
    friend bool operator==(const HotShot&, const HotShot&) = default;
};

// Unlike Rect, all four edges belong to the area.
struct HotSpotArea {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    friend bool operator==(const HotSpotArea&, const HotSpotArea&) = default;
};

struct HotSpot {
    qint64 FromTime = 0;
    qint64 ToTime = 0;
    qint64 PlayFromTime = 0;
    qint64 PlayToTime = 0;
    HotSpotArea Area;
    friend bool operator==(const HotSpot&, const HotSpot&) = default;
};

struct MovieCaption {
    QString Text;
    qint64 MarkIn = 0;
    qint64 MarkOut = 0;
    friend bool operator==(const MovieCaption&, const MovieCaption&) = default;
};

enum class HotShotMark { In, Out };

// The main window's fields that the annotation lists read and write. The
// counts stay on the window; the model reads them afresh on every call.
struct AnnotationFields {
    qint32& HotShotCount;
    qint32& HotSpotCount;
    qint32& MovieCaptionCount;
    bool& AnnotationsModified;
    const qint64& MediaPosition;
    const qint64& NewCaptionMarkOut;
};

// At most 255 UTF-16 units, one fewer when the cut would split a surrogate pair.
QString CutAnnotationText(const QString& text);
QString FormatMinSec(qint64 time);
bool PointInArea(qint32 x, qint32 y, const HotSpotArea& area);

// The three annotation arrays of the main window and the operations on them.
// Indexes are taken as signed 64-bit so that a row index (unsigned 32-bit)
// and -1 both arrive intact; an index is valid when 0 <= index < count,
// with the count read as 0 when negative and as the capacity when above it.
class AnnotationModel {
public:
    explicit AnnotationModel(AnnotationFields fields) : fields_(fields) {}

    // Valid entries of each list: the count held within 0 and the capacity.
    qint32 HotShotRows() const;
    qint32 HotSpotRows() const;
    qint32 MovieCaptionRows() const;

    QString HotShotText(qint64 index) const;
    // Each returns false when it ignores the call (an index not valid, an empty text, a full list).
    bool RenameHotShot(qint64 index, const QString& text);
    bool MarkHotShot(qint64 index, HotShotMark mark);
    bool DeleteHotShot(qint64 index);
    bool SwapHotShots(qint64 first, qint64 second);
    // A new last hot shot "HOT SHOT n" from the media position to the new
    // caption's end, while the list has room.
    bool AddHotShot();

    QString HotSpotCellText(qint64 index, qint64 column) const;
    qint32 HotSpotAt(qint32 x, qint32 y) const;
    void ClearHotSpots();

    QString MovieCaptionText(qint64 index) const;
    bool AddMovieCaption();
    bool RenameMovieCaption(qint64 index, const QString& text);
    void ClearMovieCaptions();

    // Entries at or beyond a count keep what they held and are never shown.
    std::array<HotShot, HotShotCapacity> HotShots{};
    std::array<HotSpot, HotSpotCapacity> HotSpots{};
    std::array<MovieCaption, MovieCaptionCapacity> MovieCaptions{};

    const AnnotationFields& fields() const { return fields_; }

private:
    AnnotationFields fields_;
};

} // namespace vistrel
