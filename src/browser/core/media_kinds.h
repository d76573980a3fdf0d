#pragma once

#include <QString>

#include <vector>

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

// The 40 picture extensions are rows 1 to 40, stored at indexes 0 to 39;
// movie and sound rows follow them when those files are shown.
constexpr int MediaKindTableSize = 40;
using MediaKindRows = std::vector<MediaKindRow>;

// Fills the table in its fixed order: the pictures, then, when asked for,
// the movies and the sounds Qt Multimedia plays.
void FillMediaKindTable(MediaKindRows& table, bool moviesAndSounds = false);

// The extension of a name: from the last "." to the end, provided no "/"
// follows that dot; empty otherwise.
QString ExtensionOf(const QString& fileName);

// The kind of a file by its extension (lower-cased A to Z only), the first
// equal row winning; 0 when no row matches.
MediaKind MediaKindOf(const MediaKindRows& table, const QString& fileName);

// Media-kind filter of the file list: 0 all, 1 images, 2 movies, 3 sounds.
// Folders never pass; a filter admits its own kind only, so filters 2 and 3
// admit nothing while the table holds pictures alone.
bool FileListAdmits(bool isFolder, MediaKind kind, qint32 fileKindFilter);

// Caption of the file panel's title bar for a filter.
QString FilterCaption(qint32 fileKindFilter);

} // namespace vistrel
