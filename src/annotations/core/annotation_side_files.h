#pragma once

#include "annotations/core/annotation_model.h"
#include "annotations/core/webvtt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace vistrel {

// A movie's annotations live beside it, under the movie's name with its
// extension replaced (as a picture's note does): for /d/clip.mp4
//   /d/clip.vtt            captions, WebVTT cues (players load it with the movie)
//   /d/clip.chapters.vtt   hot shots, WebVTT chapters: cue text = name
//   /d/clip.hotspots.json  hot spots, times in exact 100-ns integers
// docs/formats/movie-annotations.md describes the three.
struct MovieSideFiles {
    QString captions;
    QString chapters;
    QString hotSpots;
};
MovieSideFiles SideFilesOf(const QString& moviePath);

// Larger side files are refused unread.
inline constexpr qint64 SideFileSizeLimit = 16 * 1024 * 1024;

enum class SideFileState {
    Missing, // no file when read: a save may create one
    Read,    // read whole: a save may replace or remove it
    Damaged, // could not be read whole: a save never replaces or removes it in place
};

// Which file a Read file was, and when: a save finds out whether somebody
// replaced or changed it since.
struct SideFileStamp {
    qint64 device = -1;
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    friend bool operator==(const SideFileStamp&, const SideFileStamp&) = default;
};

// What a save must remember of each file from its read.
struct KeptSideFiles {
    SideFileState captions = SideFileState::Missing;
    SideFileState chapters = SideFileState::Missing;
    SideFileState hotSpots = SideFileState::Missing;
    SideFileStamp captionsStamp;
    SideFileStamp chaptersStamp;
    SideFileStamp hotSpotsStamp;
    // The files as read, cue texts and all, for what the lists do not hold:
    // the header, NOTE, STYLE and REGION blocks, and each cue's identifier,
    // settings and original text (tags included). A cue keeps these while
    // the cue at its index still has its times (to the millisecond); its
    // original text is written while the text it read as is unchanged.
    WebVttDocument captionsFile;
    WebVttDocument chaptersFile;
};

// A damaged file gives one problem ("<path>" was not read: <reason>) and
// nothing from it: its list stays empty. A missing file is no problem.
struct LoadedAnnotations {
    QList<HotShot> hotShots;
    QList<HotSpot> hotSpots;
    QList<MovieCaption> captions;
    QStringList problems;
    KeptSideFiles kept;
};
LoadedAnnotations ReadMovieAnnotations(const QString& moviePath);

// The valid entries of the three lists.
struct AnnotationLists {
    std::span<const HotShot> hotShots;
    std::span<const HotSpot> hotSpots;
    std::span<const MovieCaption> captions;
};
AnnotationLists ListsOf(const AnnotationModel& model);
// Fills the model's arrays and sets the three counts (AnnotationsModified is left alone).
void PutIntoModel(const LoadedAnnotations& loaded, AnnotationModel& model);

struct SaveReport {
    QStringList errors;   // "Cannot save "<path>". <reason>": that file is as it was
    QStringList setAside; // new names of files moved aside before writing ("<path>.damaged", "-2", ...)
    bool ok() const { return errors.isEmpty(); }
};

// Saves each list to its file, each file on its own: written to a new file
// in the same folder, flushed, renamed over the old one and the folder
// flushed, so a crash leaves the old file or the new one.
// - A list that is empty removes its file if that was Read (a .vtt that
//   held blocks of another program keeps them, with no cues), and creates
//   nothing.
// - A Damaged file, a file that appeared since a read found none, and a
//   file changed or replaced since it was read are not ours to replace: it
//   is left as it is while its list is empty; otherwise it is first moved
//   aside to an unused "<name>.damaged" name, then the list written.
// - Times are written as read back: negative as 0, an end before its start
//   as the start; a WebVTT cue ends at least 1 ms (a chapter 10 ms) after
//   it starts. Caption times are rounded to the nearest millisecond
//   (halves up).
// `kept` is updated to the files as they now are.
SaveReport WriteMovieAnnotations(const QString& moviePath, const AnnotationLists& lists, KeptSideFiles& kept);

// The pieces of the above, for tests and tools.
QByteArray CaptionsFileBytes(std::span<const MovieCaption> captions, const WebVttDocument& kept);
QByteArray ChaptersFileBytes(std::span<const HotShot> hotShots, const WebVttDocument& kept);
QByteArray HotSpotsFileBytes(std::span<const HotSpot> hotSpots);

} // namespace vistrel
