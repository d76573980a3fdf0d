/*
 * Stores a movie's captions, hot shots and hot spots in three files beside it and reads them back.
 * Loading reads each file with a size limit, parses it, and returns the entries together with a
 * KeptSideFiles that records each file's state, its stamp and the parts of the WebVTT files the
 * lists cannot hold. Saving turns the lists into bytes and passes each file through SaveSideFile,
 * which uses that record to decide whether a file on disk may be replaced, must be moved aside or
 * is left alone. The record from loading therefore has to be handed to the save, which updates it
 * for the next one.
 */
#include "annotations/core/annotation_side_files.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

// A millisecond is 10,000 units of 100 ns.
constexpr qint64 UnitsPerMs = 10000;
constexpr int HotSpotsVersion = 1;

QString Quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString NotRead(const QString& path, const QString& why) {
    return Quoted(path) + QLatin1String(" was not read: ") + why;
}

QString CannotSave(const QString& path, const QString& why) {
    return QStringLiteral("Cannot save %1. %2").arg(Quoted(path), why);
}

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

struct FileBytes {
    SideFileState state = SideFileState::Missing;
    QByteArray bytes;
    SideFileStamp stamp;
};

// Device and inode change when another file takes the path; size and nanosecond time change when
// the same file is rewritten. Comparing all four tells whether the file is still the one that was
// read.
SideFileStamp StampOf(const struct stat& info) {
    return {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// A path that cannot be examined yields the default stamp instead of an error.
SideFileStamp StampOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? StampOf(info) : SideFileStamp();
}

// Never opens what is not a regular file: a FIFO would block the read.
FileBytes ReadSideFile(const QString& path, QStringList& problems) {
    const QFileInfo info(path);
    // The default state is Missing, and no problem is reported: a movie without side files is the
    // normal case.
    if (!info.exists())
        return {};
    const auto damaged = [&](const QString& why) {
        problems << NotRead(path, why);
        return FileBytes{SideFileState::Damaged, {}, {}};
    };
    if (!info.isFile())
        return damaged(QStringLiteral("it is not a file"));
    if (info.size() > SideFileSizeLimit)
        return damaged(QStringLiteral("it is larger than %1 MB").arg(SideFileSizeLimit >> 20));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return damaged(file.errorString());
    // One byte more than the limit is requested because the file can grow after the size test
    // above. Getting that extra byte shows that it is too large, and memory use stays bounded.
    QByteArray bytes = file.read(SideFileSizeLimit + 1);
    if (bytes.size() > SideFileSizeLimit)
        return damaged(QStringLiteral("it is larger than %1 MB").arg(SideFileSizeLimit >> 20));
    if (file.error() != QFileDevice::NoError)
        return damaged(file.errorString());
    // The stamp comes from the open handle, not the path, so it describes the file whose bytes
    // were read even if another was renamed over it meanwhile.
    struct stat opened {};
    if (::fstat(file.handle(), &opened) != 0)
        return damaged(SystemError(errno));
    return {SideFileState::Read, bytes, StampOf(opened)};
}

// Gives a document only when state ends up as Read. A file that opens but does not parse is
// changed to Damaged, which makes a later save move it aside instead of overwriting it.
std::optional<WebVttDocument> ReadWebVttFile(const QString& path, qsizetype maxCues, SideFileState& state,
                                             SideFileStamp& stamp, QStringList& problems) {
    FileBytes file = ReadSideFile(path, problems);
    state = file.state;
    stamp = file.stamp;
    if (state != SideFileState::Read)
        return std::nullopt;
    QString problem;
    auto document = ParseWebVtt(file.bytes, maxCues, &problem);
    if (!document) {
        state = SideFileState::Damaged;
        problems << NotRead(path, problem);
    }
    return document;
}

// Integers only: 1.5, "1" and true are not times.
std::optional<qint64> IntegerOf(const QJsonValue& value) {
    // toInteger returns its argument when the value is no whole number, so two different defaults
    // expose the failure: 1.5 gives 0 and then 1, while 7 gives 7 both times.
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        return std::nullopt;
    return value.toInteger();
}

// One bad entry rejects the whole list, so a partly understood file is never taken as read and
// later replaced by fewer hot spots.
std::optional<QList<HotSpot>> HotSpotsFromJson(const QByteArray& bytes, QString* problem) {
    const auto fail = [problem](const QString& why) -> std::optional<QList<HotSpot>> {
        *problem = why;
        return std::nullopt;
    };
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("bad JSON at byte %1 (%2)").arg(error.offset).arg(error.errorString()));
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QLatin1String("hotSpots")).isArray())
        return fail(QStringLiteral("it holds no \"hotSpots\" list"));
    const auto version = IntegerOf(root.value(QLatin1String("version")));
    // A missing or non-integer version is an empty optional, which is unequal to the number and
    // fails here too.
    if (version != HotSpotsVersion)
        return fail(QStringLiteral("its version is not %1").arg(HotSpotsVersion));
    const QJsonArray entries = root.value(QLatin1String("hotSpots")).toArray();
    if (entries.size() > HotSpotCapacity)
        return fail(QStringLiteral("more than %1 hot spots").arg(HotSpotCapacity));
    QList<HotSpot> spots;
    spots.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Messages count from 1, so entries[0] is reported as "hot spot 1".
        const QString which = QStringLiteral("hot spot %1: ").arg(i + 1);
        // An entry or area of the wrong type becomes an empty object, and the tests for its
        // missing values below then report it.
        const QJsonObject entry = entries[i].toObject();
        const QJsonObject area = entry.value(QLatin1String("area")).toObject();
        const auto field = [](const QJsonObject& object, const char* name) {
            return IntegerOf(object.value(QLatin1String(name)));
        };
        const auto from = field(entry, "fromTime"), to = field(entry, "toTime");
        const auto playFrom = field(entry, "playFromTime"), playTo = field(entry, "playToTime");
        if (!from || !to || !playFrom || !playTo)
            return fail(which + QStringLiteral("its four times must be whole numbers"));
        if (*from < 0 || *to < 0 || *playFrom < 0 || *playTo < 0)
            return fail(which + QStringLiteral("a time is negative"));
        // Equal ends are allowed, so a span of zero length loads. HotSpotsFileBytes can write such
        // spans.
        if (*to < *from || *playTo < *playFrom)
            return fail(which + QStringLiteral("a time span ends before it begins"));
        const auto edge = [&](const char* name) -> std::optional<qint32> {
            // The range is tested on the 64-bit value, because narrowing first would turn an edge
            // too large for 32 bits into some other valid number.
            const auto value = field(area, name);
            if (!value || *value < std::numeric_limits<qint32>::min() ||
                *value > std::numeric_limits<qint32>::max())
                return std::nullopt;
            return qint32(*value);
        };
        const auto left = edge("left"), top = edge("top"), right = edge("right"), bottom = edge("bottom");
        if (!left || !top || !right || !bottom)
            return fail(which + QStringLiteral("its area needs four 32-bit whole numbers"));
        spots << HotSpot{*from, *to, *playFrom, *playTo, HotSpotArea{*left, *top, *right, *bottom}};
    }
    return spots;
}

// Rounds to the nearest millisecond, halves upward: 14,999 units give 1 and 15,000 give 2. Testing
// the remainder instead of adding half first cannot overflow near the largest time. Negative times
// become 0.
qint64 UnitsToMs(qint64 units) {
    units = std::max<qint64>(units, 0);
    return std::min(units / UnitsPerMs + (units % UnitsPerMs >= UnitsPerMs / 2 ? 1 : 0), WebVttMaxMs);
}

qint64 HundredthsToMs(qint64 hundredths) {
    // Clamping comes before the multiplication so that a huge mark cannot overflow. 150 hundredths
    // give 1500 ms.
    return std::clamp<qint64>(hundredths, 0, WebVttMaxMs / 10) * 10;
}

// A caption or hot shot reduced to what a cue needs, with its times already in milliseconds, so
// that both lists can share BuildDocument.
struct CueOut {
    QString text;
    qint64 startMs = 0;
    qint64 endMs = 0;
};

// True when the file held something besides cues, such as text in its header line or blocks
// between cues. Such a file is still written when its list is empty, since removing it would lose
// that content.
bool HoldsForeignBlocks(const WebVttDocument& kept) {
    if ((!kept.header.isEmpty() && kept.header != QLatin1String("WEBVTT")) || !kept.leadingBlocks.isEmpty())
        return true;
    return std::any_of(kept.blocksAfter.cbegin(), kept.blocksAfter.cend(),
                       [](const QStringList& blocks) { return !blocks.isEmpty(); });
}

// The cues over what the file held; see KeptSideFiles for what a cue keeps.
WebVttDocument BuildDocument(const QList<CueOut>& cues, qint64 minLengthMs, const WebVttDocument& kept) {
    WebVttDocument document;
    document.header = kept.header;
    document.leadingBlocks = kept.leadingBlocks;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const CueOut& out = cues[i];
        WebVttCue cue;
        // The start is held back far enough from the largest time to leave room for the minimum
        // length.
        cue.startMs = std::min(out.startMs, WebVttMaxMs - minLengthMs);
        // Lengthens cues that are too short or reversed: with a minimum of 1, a start and end of
        // 5000 become 5000 and 5001.
        cue.endMs = std::max(out.endMs, cue.startMs + minLengthMs);
        cue.payload = EncodeCueText(out.text);
        if (i < kept.cues.size()) {
            const WebVttCue& was = kept.cues[i];
            // Old and new cues are paired by position and count as the same only when both times
            // agree. A caption passes this unless edited, because its time converts back exactly:
            // 1234 ms is loaded as 12,340,000 units and returns as 1234.
            if (was.startMs == out.startMs && was.endMs == out.endMs) {
                cue.identifier = was.identifier;
                cue.settings = was.settings;
                // The stored text was cut on loading, so the old payload is cut the same way
                // before comparing. An untouched long caption thus keeps its full payload in the
                // file instead of being shortened by a save.
                if (CutAnnotationText(DecodeCueText(was.payload)) == out.text)
                    cue.payload = was.payload;
            }
        }
        document.cues << cue;
        document.blocksAfter << (i < kept.blocksAfter.size() ? kept.blocksAfter[i] : QStringList());
    }
    // Blocks after cues that are gone stay, at the end.
    QStringList& tail = document.cues.isEmpty() ? document.leadingBlocks : document.blocksAfter.last();
    for (qsizetype i = cues.size(); i < kept.blocksAfter.size(); ++i)
        tail << kept.blocksAfter[i];
    return document;
}

void SyncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // Flushing the folder is a best effort: if it cannot be opened, nothing is reported and the
    // save still counts as done.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// QSaveFile writes a new file beside the target, flushes it to disk and
// renames it over the target; the rename lasts once the folder is flushed too.
bool WriteDurably(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Comparing the written length catches a short write before commit. On failure the old file at
    // the path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    SyncFolderOf(path);
    return true;
}

// Renames without ever replacing: "<path>.damaged", else "-2", "-3", ...
QString SetAside(const QString& path, QString* error) {
    const QByteArray from = QFile::encodeName(path);
    // The names tried are ".damaged", ".damaged-2" and so on up to "-1000". Only a name already in
    // use leads to the next one; any other error ends the search.
    for (int n = 1; n <= 1000; ++n) {
        QString name = path + QLatin1String(".damaged");
        if (n > 1)
            name += QStringLiteral("-%1").arg(n);
        const QByteArray to = QFile::encodeName(name);
        int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // No RENAME_NOREPLACE on this file system: a link never replaces either.
            result = ::link(from.constData(), to.constData());
            // The link leaves the file under two names until the old one is removed. If that
            // removal fails, the new name is taken away again, so a failure leaves the file where
            // it was.
            if (result == 0 && ::unlink(from.constData()) != 0) {
                // The second unlink may change errno, so the first error is saved and put back for
                // the test and message below.
                const int unlinkError = errno;
                ::unlink(to.constData());
                errno = unlinkError;
                result = -1;
            }
        }
        if (result == 0) {
            // The new name lies in the same folder, so a single flush covers both the old and the
            // new entry.
            SyncFolderOf(path);
            return name;
        }
        if (errno != EEXIST) {
            *error = SystemError(errno);
            return {};
        }
    }
    *error = SystemError(EEXIST);
    return {};
}

// exists() follows links and is false for one that points nowhere. Counting the link itself means
// that it is moved aside rather than written over.
bool IsThere(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One file of a save; see WriteMovieAnnotations for the rules.
void SaveSideFile(const QString& path, bool hasContent, const QByteArray& bytes, SideFileState& state,
                  SideFileStamp& stamp, SaveReport& report) {
    const bool there = IsThere(path);
    // A file changed since it was read or last written loses its Read state. It is then neither
    // removed for an empty list nor overwritten for a full one, but left in place or set aside
    // below.
    if (there && state == SideFileState::Read && StampOf(path) != stamp)
        state = SideFileState::Missing; // somebody else's now
    if (!hasContent) {
        // With nothing to store, a damaged or foreign file stays untouched; only a file known from
        // the last read or save is removed.
        if (state != SideFileState::Read)
            return;
        if (there && !QFile::remove(path)) {
            // The state stays Read after a failed removal, so the next save tries again.
            report.errors << CannotSave(path, QStringLiteral("It could not be removed."));
            return;
        }
        if (there)
            SyncFolderOf(path);
        state = SideFileState::Missing;
        stamp = {};
        return;
    }
    // Whatever occupies the path without being known as ours is kept under another name first. If
    // that fails the save stops here, before anything is overwritten.
    if (there && state != SideFileState::Read) {
        QString error;
        const QString name = SetAside(path, &error);
        if (name.isEmpty()) {
            report.errors << CannotSave(path,
                                        QStringLiteral("The file there could not be moved aside: ") + error);
            return;
        }
        report.setAside << name;
        // Recorded before writing, because the path is now empty: if the write fails, the state
        // must not still describe the file that was moved.
        state = SideFileState::Missing;
    }
    QString error;
    if (!WriteDurably(path, bytes, &error)) {
        report.errors << CannotSave(path, error);
        return;
    }
    state = SideFileState::Read;
    // The write put a new file at the path, so its stamp is taken afresh. With the old stamp, the
    // next save would take our own file for a changed one and set it aside.
    stamp = StampOf(path);
}

} // namespace

MovieSideFiles SideFilesOf(const QString& moviePath) {
    // A dot counts only after the last slash: "/m/clip.mp4" gives "/m/clip.vtt", while "/m.x/clip"
    // has no extension and gives "/m.x/clip.vtt".
    const qsizetype slash = moviePath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = moviePath.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? moviePath.left(dot) : moviePath;
    return {base + QLatin1String(".vtt"), base + QLatin1String(".chapters.vtt"),
            base + QLatin1String(".hotspots.json")};
}

// The three files are read independently, so a damaged one leaves its own list empty and adds a
// problem while the other two still load.
LoadedAnnotations ReadMovieAnnotations(const QString& moviePath) {
    const MovieSideFiles files = SideFilesOf(moviePath);
    LoadedAnnotations loaded;
    KeptSideFiles& kept = loaded.kept;

    if (auto document = ReadWebVttFile(files.captions, MovieCaptionCapacity, kept.captions,
                                       kept.captionsStamp, loaded.problems)) {
        for (const WebVttCue& cue : document->cues)
            loaded.captions << MovieCaption{CutAnnotationText(DecodeCueText(cue.payload)),
                                            cue.startMs * UnitsPerMs, cue.endMs * UnitsPerMs};
        kept.captionsFile = *document;
    }
    if (auto document = ReadWebVttFile(files.chapters, HotShotCapacity, kept.chapters, kept.chaptersStamp,
                                       loaded.problems)) {
        // Adding 5 rounds to the nearest hundredth: 1234 ms becomes 123 and 1235 ms becomes 124.
        for (const WebVttCue& cue : document->cues)
            loaded.hotShots << HotShot{CutAnnotationText(DecodeCueText(cue.payload)), (cue.startMs + 5) / 10,
                                       (cue.endMs + 5) / 10};
        kept.chaptersFile = *document;
    }
    FileBytes hotSpots = ReadSideFile(files.hotSpots, loaded.problems);
    kept.hotSpots = hotSpots.state;
    kept.hotSpotsStamp = hotSpots.stamp;
    if (hotSpots.state == SideFileState::Read) {
        QString problem;
        if (auto spots = HotSpotsFromJson(hotSpots.bytes, &problem)) {
            loaded.hotSpots = *spots;
        } else {
            // The bytes were readable but not understood, so the state is lowered from Read to
            // keep a later save from replacing the file as if its content were known.
            kept.hotSpots = SideFileState::Damaged;
            loaded.problems << NotRead(files.hotSpots, problem);
        }
    }
    return loaded;
}

// The spans point into the model's arrays and copy nothing, so they must be used while the model
// exists and before its entries or counts change.
AnnotationLists ListsOf(const AnnotationModel& model) {
    return {std::span<const HotShot>(model.HotShots.data(), std::size_t(model.HotShotRows())),
            std::span<const HotSpot>(model.HotSpots.data(), std::size_t(model.HotSpotRows())),
            std::span<const MovieCaption>(model.MovieCaptions.data(), std::size_t(model.MovieCaptionRows()))};
}

// Replaces all three lists, even with empty ones, and leaves AnnotationsModified alone. Item
// models showing these lists need resetRows() afterwards, since the counts change without their
// knowledge.
void PutIntoModel(const LoadedAnnotations& loaded, AnnotationModel& model) {
    const auto copy = [](const auto& from, auto& to) {
        const auto n = std::min(std::size_t(from.size()), to.size());
        std::copy_n(from.cbegin(), n, to.begin());
        return qint32(n);
    };
    // The fields object is const, but its members are references, so assigning through them
    // changes the window's counts.
    const AnnotationFields& fields = model.fields();
    fields.HotShotCount = copy(loaded.hotShots, model.HotShots);
    fields.HotSpotCount = copy(loaded.hotSpots, model.HotSpots);
    fields.MovieCaptionCount = copy(loaded.captions, model.MovieCaptions);
}

QByteArray CaptionsFileBytes(std::span<const MovieCaption> captions, const WebVttDocument& kept) {
    QList<CueOut> cues;
    for (const MovieCaption& caption : captions)
        cues << CueOut{caption.Text, UnitsToMs(caption.MarkIn), UnitsToMs(caption.MarkOut)};
    // One millisecond is the shortest cue written for a caption, so one with equal marks still
    // gets an end after its start.
    return SerializeWebVtt(BuildDocument(cues, 1, kept));
}

QByteArray ChaptersFileBytes(std::span<const HotShot> hotShots, const WebVttDocument& kept) {
    QList<CueOut> cues;
    for (const HotShot& shot : hotShots)
        cues << CueOut{shot.Name, HundredthsToMs(shot.MarkIn), HundredthsToMs(shot.MarkOut)};
    // Ten milliseconds are one hundredth, the smallest length a hot shot can hold. With 1 ms, a
    // cue from 5000 to 5001 would load as 500 to 500 and lose its length.
    return SerializeWebVtt(BuildDocument(cues, 10, kept));
}

QByteArray HotSpotsFileBytes(std::span<const HotSpot> hotSpots) {
    QJsonArray entries;
    for (const HotSpot& spot : hotSpots) {
        // Times are brought into the form HotSpotsFromJson accepts, or one odd entry would make
        // the whole file unreadable on the next load. A span from -5 to -9 is written as 0 to 0,
        // and one from 80 to 50 as 80 to 80.
        const qint64 from = std::max<qint64>(spot.FromTime, 0);
        const qint64 playFrom = std::max<qint64>(spot.PlayFromTime, 0);
        QJsonObject area{{QLatin1String("left"), spot.Area.Left},
                         {QLatin1String("top"), spot.Area.Top},
                         {QLatin1String("right"), spot.Area.Right},
                         {QLatin1String("bottom"), spot.Area.Bottom}};
        entries.append(QJsonObject{{QLatin1String("fromTime"), from},
                                   {QLatin1String("toTime"), std::max(spot.ToTime, from)},
                                   {QLatin1String("playFromTime"), playFrom},
                                   {QLatin1String("playToTime"), std::max(spot.PlayToTime, playFrom)},
                                   {QLatin1String("area"), area}});
    }
    const QJsonObject root{{QLatin1String("version"), HotSpotsVersion},
                           {QLatin1String("timeUnit"), QLatin1String("100ns")},
                           {QLatin1String("hotSpots"), entries}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Failures are collected in the report and do not stop the save, so one file that cannot be
// written does not hold back the others.
SaveReport WriteMovieAnnotations(const QString& moviePath, const AnnotationLists& lists,
                                 KeptSideFiles& kept) {
    const MovieSideFiles files = SideFilesOf(moviePath);
    SaveReport report;
    // An empty list may still need its file for kept blocks, so content is decided by both. Hot
    // spots have no such blocks, and their file depends on the list alone.
    const bool captions = !lists.captions.empty() || HoldsForeignBlocks(kept.captionsFile);
    SaveSideFile(files.captions, captions,
                 captions ? CaptionsFileBytes(lists.captions, kept.captionsFile) : QByteArray(),
                 kept.captions, kept.captionsStamp, report);
    const bool chapters = !lists.hotShots.empty() || HoldsForeignBlocks(kept.chaptersFile);
    SaveSideFile(files.chapters, chapters,
                 chapters ? ChaptersFileBytes(lists.hotShots, kept.chaptersFile) : QByteArray(),
                 kept.chapters, kept.chaptersStamp, report);
    const bool hotSpots = !lists.hotSpots.empty();
    SaveSideFile(files.hotSpots, hotSpots, hotSpots ? HotSpotsFileBytes(lists.hotSpots) : QByteArray(),
                 kept.hotSpots, kept.hotSpotsStamp, report);
    // A removed or set-aside file's blocks are no longer anybody's.
    if (kept.captions != SideFileState::Read)
        kept.captionsFile = {};
    // Without this, blocks from a file that is gone would count as content at the next save and
    // bring it back.
    if (kept.chapters != SideFileState::Read)
        kept.chaptersFile = {};
    return report;
}

} // namespace vistrel
