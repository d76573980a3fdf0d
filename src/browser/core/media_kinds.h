#pragma once

#include <QString>
#include <array>

namespace vistrel {

// 0 none, 1 image, 2 movie, 3 sound.
using MediaKind = qint32;
constexpr MediaKind MediaKindNone = 0;
constexpr MediaKind MediaKindImage = 1;
constexpr MediaKind MediaKindMovie = 2;
constexpr MediaKind MediaKindSound = 3;

struct MediaKindRow {
    QString Extension; // lower case, with its leading dot
    MediaKind Kind = MediaKindNone;
};

// The 40 known extensions, rows 1 to 40 stored at indexes 0 to 39.
constexpr int MediaKindTableSize = 40;
using MediaKindRows = std::array<MediaKindRow, MediaKindTableSize>;

// Fills the table in its fixed order; every row is an image in this release.
void FillMediaKindTable(MediaKindRows& table);

} // namespace vistrel
