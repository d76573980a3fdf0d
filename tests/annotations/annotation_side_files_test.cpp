/*
 * Checks how annotations are kept in three files beside a movie: captions and chapters as WebVTT
 * and hot spots as JSON. A read returns the lists, a problem text for each file it refused, and a
 * kept state recording what was found on disk. That state must be passed to the next save, which
 * uses it to decide whether a file may be replaced or removed or has to be moved aside, and then
 * updates it. The tests follow this cycle through real files in a temporary folder, covering exact
 * round trips, rounding, foreign content, damaged files and changes made by other programs.
 */
#include "annotation_test_support.h"
#include "annotations/core/annotation_side_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vistrel {
namespace {

// A file that cannot be opened gives a marker text, so that it cannot be mistaken for an empty one
// in a comparison.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns void because the fatal assertions need it. Such a failure leaves this helper only; the
// calling test is marked as failed but runs on.
void PutFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Includes hidden and special entries, so a leftover temporary file would show, and sorts by name
// so that the lists can be compared directly.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Gives each test its own folder. The movie is just a path and is never created, so the folder
// listings contain side files only.
class SideFilesTest : public ::testing::Test {
protected:
    // Has to stay first: the movie path and the three file names below are computed from it, and
    // it removes the folder when it is destroyed.
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("clip.mp4"));
    MovieSideFiles files = SideFilesOf(movie);

    // Passes the lists on as pointer and length views, which are valid for the duration of the
    // call. The kept state is changed in place, so consecutive saves with the same object build on
    // one another.
    SaveReport save(const QList<HotShot>& shots, const QList<HotSpot>& spots,
                    const QList<MovieCaption>& captions, KeptSideFiles& kept) {
        return WriteMovieAnnotations(movie,
                                     AnnotationLists{{shots.constData(), std::size_t(shots.size())},
                                                     {spots.constData(), std::size_t(spots.size())},
                                                     {captions.constData(), std::size_t(captions.size())}},
                                     kept);
    }
};

struct NameCase {
    const char* name;
    const char* movie;
    const char* base;
};

class SideFileNamesTest : public ::testing::TestWithParam<NameCase> {};

// Only the last extension is replaced: my.holiday.webm gives my.holiday.vtt. The three names share
// one base, so they list together with the movie.
TEST_P(SideFileNamesTest, SitBesideTheMovieUnderItsName) {
    const auto& c = GetParam();
    const QString base = QString::fromUtf8(c.base);
    const MovieSideFiles files = SideFilesOf(QString::fromUtf8(c.movie));
    EXPECT_EQ(files.captions, base + QStringLiteral(".vtt"));
    EXPECT_EQ(files.chapters, base + QStringLiteral(".chapters.vtt"));
    EXPECT_EQ(files.hotSpots, base + QStringLiteral(".hotspots.json"));
}

// DotInFolder makes sure the extension is looked for in the file name alone; a search over the
// whole path would cut "/d.x/clip" down to "/d".
INSTANTIATE_TEST_SUITE_P(Names, SideFileNamesTest,
                         ::testing::Values(NameCase{"Simple", "/d/clip.mp4", "/d/clip"},
                                           NameCase{"TwoDots", "/d/my.holiday.webm", "/d/my.holiday"},
                                           NameCase{"NoExtension", "/d/clip", "/d/clip"},
                                           NameCase{"DotInFolder", "/d.x/clip", "/d.x/clip"},
                                           NameCase{"NonAscii", "/d/Ærø – 日本.mkv", "/d/Ærø – 日本"},
                                           NameCase{"Relative", "clip.avi", "clip"}),
                         CaseName());

TEST_F(SideFilesTest, NoFilesIsNoProblem) {
    const LoadedAnnotations loaded = ReadMovieAnnotations(movie);
    EXPECT_TRUE(loaded.hotShots.isEmpty() && loaded.hotSpots.isEmpty() && loaded.captions.isEmpty());
    EXPECT_TRUE(loaded.problems.isEmpty());
    // A copy, because a save changes the state it is given.
    KeptSideFiles kept = loaded.kept;
    EXPECT_TRUE(save({}, {}, {}, kept).ok());
    // Empty lists with nothing on disk write nothing, not even files without entries.
    EXPECT_EQ(Entries(dir.path()), QStringList());
}

// Texts that WebVTT would misread if written raw: an arrow marks a timing line, a blank line ends
// a cue, "<" and "&" begin markup, and NOTE or STYLE begins a block of its own. The rest cover
// carriage returns, outer spaces, characters beyond 16 bits, a leading byte order mark and empty
// text.
const QList<QString> TrickyTexts = {
    QStringLiteral("plain"),
    QStringLiteral("a --> b"),
    QStringLiteral("<b>not bold</b> & &amp; > <"),
    QStringLiteral("a\n\nb"),
    QStringLiteral("\n"),
    QStringLiteral("x\n"),
    QStringLiteral("  spaced  "),
    QStringLiteral("cr\r\nlf\rcr"),
    QString::fromUtf16(u"Zoë 日本語 \U0001F600\U0001D11E"),
    QString::fromUtf16(u"\uFEFFbom"),
    QStringLiteral("NOTE\n\nSTYLE"),
    QString(),
};

TEST_F(SideFilesTest, EveryListComesBackAsWritten) {
    QList<MovieCaption> captions;
    QList<HotShot> shots;
    for (qsizetype i = 0; i < TrickyTexts.size(); ++i) {
        // The steps are whole milliseconds for captions and whole hundredths for hot shots, so
        // nothing is rounded and the lists can be compared exactly.
        captions << MovieCaption{TrickyTexts[i], i * 12340000, i * 12340000 + 9990000};
        shots << HotShot{TrickyTexts[i], i * 1234, i * 1234 + 5};
    }
    // 9007199254740993 is 2 to the 53rd plus one, the first whole number a double cannot hold. It
    // and the integer limits come back intact only if the JSON numbers are never passed through
    // floating point.
    const QList<HotSpot> spots = {
        HotSpot{0, 1, 2, 3, HotSpotArea{0, 0, 0, 0}},
        HotSpot{
            123456789012345, 123456789012346, 9007199254740993, std::numeric_limits<qint64>::max(),
            HotSpotArea{std::numeric_limits<qint32>::min(), -1, 1920, std::numeric_limits<qint32>::max()}},
    };
    // A fresh state stands for a movie whose side files have not been read, which is right for an
    // empty folder.
    KeptSideFiles kept;
    ASSERT_TRUE(save(shots, spots, captions, kept).ok());
    const LoadedAnnotations loaded = ReadMovieAnnotations(movie);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(loaded.captions, captions);
    EXPECT_EQ(loaded.hotShots, shots);
    EXPECT_EQ(loaded.hotSpots, spots);
    EXPECT_EQ(loaded.kept.captions, SideFileState::Read);
    EXPECT_EQ(loaded.kept.chapters, SideFileState::Read);
    EXPECT_EQ(loaded.kept.hotSpots, SideFileState::Read);
}

struct TimeCase {
    const char* name;
    // The four times are in units of 100 ns: what is written, and what a read should give back
    // after rounding to milliseconds.
    qint64 markIn;
    qint64 markOut;
    qint64 readIn;
    qint64 readOut;
};

class CaptionTimesTest : public ::testing::TestWithParam<TimeCase> {};

// Milliseconds on disk: rounded once, then stable.
TEST_P(CaptionTimesTest, RoundToMillisecondsOnceAndStayValid) {
    const auto& c = GetParam();
    const QList<MovieCaption> captions = {MovieCaption{QStringLiteral("t"), c.markIn, c.markOut}};
    const QByteArray first = CaptionsFileBytes(captions, {});
    QString problem;
    const auto document = ParseWebVtt(first, MovieCaptionCapacity, &problem);
    ASSERT_TRUE(document) << problem.toStdString();
    ASSERT_EQ(document->cues.size(), 1);
    // Cue times are in milliseconds, each worth 10'000 units of 100 ns.
    EXPECT_EQ(document->cues[0].startMs * 10000, c.readIn);
    EXPECT_EQ(document->cues[0].endMs * 10000, c.readOut);
    const QList<MovieCaption> reread = {MovieCaption{QStringLiteral("t"), c.readIn, c.readOut}};
    // Writes the rounded times again together with the parsed document. Identical bytes show that
    // repeated saves do not make a caption drift.
    EXPECT_EQ(CaptionsFileBytes(reread, *document), first);
}

// Halves round up: 25000 is 2.5 ms and becomes 3. A cue lasts at least one millisecond, so 10000
// and 14999, both 1 ms, end at 2, and a reversed cue starting at 5 ms ends at 6. Negative times
// become 0. Times too large are lowered so that the end is the WebVTT maximum and the start one
// millisecond before it.
INSTANTIATE_TEST_SUITE_P(Times, CaptionTimesTest,
                         ::testing::Values(TimeCase{"Exact", 10000, 20000, 10000, 20000},
                                           TimeCase{"BelowHalfDown", 14999, 25000, 10000, 30000},
                                           TimeCase{"HalfUp", 5000, 34999, 10000, 30000},
                                           TimeCase{"SameMillisecondGetsOne", 10000, 14999, 10000, 20000},
                                           TimeCase{"ReversedEndsOneAfter", 50000, 10000, 50000, 60000},
                                           TimeCase{"NegativeIsZero", -70000, -1, 0, 10000},
                                           TimeCase{"Largest", std::numeric_limits<qint64>::max(),
                                                    std::numeric_limits<qint64>::max(),
                                                    (WebVttMaxMs - 1) * 10000, WebVttMaxMs * 10000}),
                         CaseName());

// A hundredth is 10 ms, so 12345 is written as 00:02:03.450. Equal or reversed marks end one
// hundredth after the start, as in 500 to 100, which becomes 5.000 to 5.010. The negative start
// becomes 0.
TEST(HotShotTimes, HundredthsAreExactAndAChapterIsNeverEmpty) {
    const QList<HotShot> shots = {
        HotShot{QStringLiteral("a"), 0, 1}, HotShot{QStringLiteral("b"), 12345, 12345},
        HotShot{QStringLiteral("c"), 500, 100}, HotShot{QStringLiteral("d"), -5, 360000}};
    const QByteArray bytes = ChaptersFileBytes(shots, {});
    EXPECT_EQ(bytes, QByteArray("WEBVTT\n\n00:00:00.000 --> 00:00:00.010\na\n\n"
                                "00:02:03.450 --> 00:02:03.460\nb\n\n"
                                "00:00:05.000 --> 00:00:05.010\nc\n\n"
                                "00:00:00.000 --> 01:00:00.000\nd\n"));
}

TEST_F(SideFilesTest, ForeignChaptersRoundToHundredths) {
    // Times from other programs may fall between hundredths: 4 ms rounds to 0 and 5 ms up to 1,
    // while 1015 ms is 101.5 hundredths and becomes 102.
    PutFile(files.chapters, "WEBVTT\n\n00:00.004 --> 00:00.005\none\n\n00:01.015 --> 00:01.999\ntwo\n");
    const LoadedAnnotations loaded = ReadMovieAnnotations(movie);
    EXPECT_EQ(loaded.hotShots, (QList<HotShot>{HotShot{QStringLiteral("one"), 0, 1},
                                               HotShot{QStringLiteral("two"), 102, 200}}));
}

// Holds what an annotation has no field for: header text, a style block, notes, cue identifiers,
// settings and markup inside the text. The times are in the full form with hours, the form the
// writer uses, so an unchanged file can match byte for byte.
const QByteArray ForeignCaptions =
    "WEBVTT - from a subtitle editor\n\n"
    "STYLE\n::cue(.yellow) { color: yellow }\n\n"
    "NOTE made by hand\n\n"
    "one\n00:00:01.000 --> 00:00:02.000 align:start line:0\n<c.yellow>First</c> &amp; more\n\n"
    "NOTE after one\n\n"
    "two\n00:00:03.000 --> 00:00:04.000 position:20%\nSecond\n\n"
    "00:00:05.000 --> 00:00:06.000 line:-1\nThird\n";

TEST_F(SideFilesTest, AForeignCaptionFileKeepsItsBlocksAndCueExtras) {
    PutFile(files.captions, ForeignCaptions);
    LoadedAnnotations loaded = ReadMovieAnnotations(movie);
    ASSERT_TRUE(loaded.problems.isEmpty());
    ASSERT_EQ(loaded.captions.size(), 3);
    // The text has its tags removed and its escapes decoded; the cue as written in the file has to
    // be remembered elsewhere.
    EXPECT_EQ(loaded.captions[0].Text, QStringLiteral("First & more"));

    // Unchanged, it is written back byte for byte but for the time format.
    KeptSideFiles kept = loaded.kept;
    ASSERT_TRUE(save({}, {}, loaded.captions, kept).ok());
    // The colour tag survives because the first cue's text is unchanged, so its original form is
    // written instead of a newly escaped one.
    EXPECT_EQ(FileBytes(files.captions), ForeignCaptions);

    // A renamed cue keeps its identifier and settings; an added one has none.
    QList<MovieCaption> captions = loaded.captions;
    // This text has to be escaped anew, as "&lt;2&gt;". The identifier "two" and the position
    // setting stay, since they belong to the cue and not to its text.
    captions[1].Text = QStringLiteral("Renamed <2>");
    captions << MovieCaption{QStringLiteral("Added"), 70000000, 80000000};
    ASSERT_TRUE(save({}, {}, captions, kept).ok());
    EXPECT_EQ(
        FileBytes(files.captions),
        QByteArray("WEBVTT - from a subtitle editor\n\n"
                   "STYLE\n::cue(.yellow) { color: yellow }\n\n"
                   "NOTE made by hand\n\n"
                   "one\n00:00:01.000 --> 00:00:02.000 align:start line:0\n<c.yellow>First</c> &amp; more\n\n"
                   "NOTE after one\n\n"
                   "two\n00:00:03.000 --> 00:00:04.000 position:20%\nRenamed &lt;2&gt;\n\n"
                   "00:00:05.000 --> 00:00:06.000 line:-1\nThird\n\n"
                   "00:00:07.000 --> 00:00:08.000\nAdded\n"));
    // Besides the bytes, the lists have to agree: a read gives exactly what was saved.
    EXPECT_EQ(ReadMovieAnnotations(movie).captions, captions);

    // Cleared and added again: the new cues are not the old ones.
    const QList<MovieCaption> fresh = {MovieCaption{QStringLiteral("New"), 10000, 20000}};
    // The same state object is used again, so it still carries the blocks from the last save. The
    // one new cue takes its place before the second note and inherits no identifier or settings.
    ASSERT_TRUE(save({}, {}, fresh, kept).ok());
    EXPECT_EQ(FileBytes(files.captions), QByteArray("WEBVTT - from a subtitle editor\n\n"
                                                    "STYLE\n::cue(.yellow) { color: yellow }\n\n"
                                                    "NOTE made by hand\n\n"
                                                    "00:00:00.001 --> 00:00:00.002\nNew\n\n"
                                                    "NOTE after one\n"));

    // Cleared: the blocks stay, with no cues.
    ASSERT_TRUE(save({}, {}, {}, kept).ok());
    // Here an empty list does not remove the file, because the style and the notes would be lost
    // with it.
    EXPECT_EQ(FileBytes(files.captions), QByteArray("WEBVTT - from a subtitle editor\n\n"
                                                    "STYLE\n::cue(.yellow) { color: yellow }\n\n"
                                                    "NOTE made by hand\n\n"
                                                    "NOTE after one\n"));
}

TEST_F(SideFilesTest, AnEmptiedListRemovesTheFileItWasReadFrom) {
    KeptSideFiles kept;
    const QList<HotShot> shots = {HotShot{QStringLiteral("s"), 1, 2}};
    const QList<HotSpot> spots = {HotSpot{1, 2, 3, 4, {}}};
    const QList<MovieCaption> captions = {MovieCaption{QStringLiteral("c"), 0, 10000}};
    ASSERT_TRUE(save(shots, spots, captions, kept).ok());
    EXPECT_EQ(Entries(dir.path()),
              QStringList({QStringLiteral("clip.chapters.vtt"), QStringLiteral("clip.hotspots.json"),
                           QStringLiteral("clip.vtt")}));

    // Reads the folder anew, so the removal rests on what was found on disk and not on the state
    // left by the first save.
    KeptSideFiles reread = ReadMovieAnnotations(movie).kept;
    ASSERT_TRUE(save(shots, {}, {}, reread).ok());
    EXPECT_EQ(Entries(dir.path()), QStringList({QStringLiteral("clip.chapters.vtt")}));
    // The removal is recorded at once. A file that appears there later would thus count as
    // somebody else's.
    EXPECT_EQ(reread.captions, SideFileState::Missing);
    EXPECT_EQ(reread.hotSpots, SideFileState::Missing);
}

TEST_F(SideFilesTest, AFileThatAppearedSinceTheReadIsMovedAsideNotReplaced) {
    KeptSideFiles kept = ReadMovieAnnotations(movie).kept; // nothing there yet
    PutFile(files.hotSpots, "written by somebody else");
    PutFile(files.captions, "WEBVTT\n\n00:01.000 --> 00:02.000\ntheirs\n");
    // Nothing needs writing, so the unknown files are left where they are.
    const SaveReport emptySave = save({}, {}, {}, kept);
    EXPECT_TRUE(emptySave.ok());
    EXPECT_EQ(FileBytes(files.hotSpots), QByteArray("written by somebody else"));

    const SaveReport report = save({}, {HotSpot{}}, {MovieCaption{QStringLiteral("ours"), 0, 10000}}, kept);
    EXPECT_TRUE(report.ok()) << report.errors.join(QLatin1Char('\n')).toStdString();
    // The old file moves before the new one is written. The suffix does not mean that it could not
    // be read: the caption file here is valid WebVTT. The paths are listed with captions before
    // hot spots.
    EXPECT_EQ(report.setAside, QStringList({files.captions + QStringLiteral(".damaged"),
                                            files.hotSpots + QStringLiteral(".damaged")}));
    EXPECT_EQ(FileBytes(files.hotSpots + QStringLiteral(".damaged")), QByteArray("written by somebody else"));
    EXPECT_EQ(ReadMovieAnnotations(movie).hotSpots, QList<HotSpot>({HotSpot{}}));
}

TEST_F(SideFilesTest, AFileChangedOrReplacedSinceTheReadIsMovedAsideNotReplaced) {
    KeptSideFiles kept;
    ASSERT_TRUE(save({HotShot{QStringLiteral("a"), 1, 2}}, {HotSpot{}},
                     {MovieCaption{QStringLiteral("b"), 0, 10000}}, kept)
                    .ok());
    KeptSideFiles reread = ReadMovieAnnotations(movie).kept;
    // Another program adds a cue in place, and replaces the chapters by a new file of the same size.
    const QByteArray theirCaptions = FileBytes(files.captions) + "\n00:00:05.000 --> 00:00:06.000\ntheirs\n";
    {
        QFile file(files.captions);
        // Appending keeps the same file and changes its content and size, the first of two ways in
        // which another program may alter it.
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_TRUE(file.write("\n00:00:05.000 --> 00:00:06.000\ntheirs\n"));
    }
    // Replacing one letter by another keeps the size equal, so a check of the size alone would
    // miss this change.
    const QByteArray theirChapters = QByteArray(FileBytes(files.chapters)).replace('a', 'z');
    PutFile(files.chapters + QStringLiteral(".new"), theirChapters);
    // The rename brings in a different file under the old name instead of rewriting the file that
    // was read.
    ASSERT_TRUE(QFile::rename(files.chapters, files.chapters + QStringLiteral(".old")));
    ASSERT_TRUE(QFile::rename(files.chapters + QStringLiteral(".new"), files.chapters));

    // Emptied lists do not remove them; the hot spots, unchanged, go.
    ASSERT_TRUE(save({}, {}, {}, reread).ok());
    EXPECT_EQ(FileBytes(files.captions), theirCaptions);
    EXPECT_EQ(FileBytes(files.chapters), theirChapters);
    // The hot spots file is still the one that was read, so the emptied list removes it as usual.
    EXPECT_FALSE(QFileInfo::exists(files.hotSpots));

    // Now there is something to write, so both altered files make way, each keeping the other
    // program's content. The lists left empty need no file.
    const SaveReport report =
        save({HotShot{QStringLiteral("c"), 1, 2}}, {}, {MovieCaption{QStringLiteral("d"), 0, 10000}}, reread);
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.setAside, QStringList({files.captions + QStringLiteral(".damaged"),
                                            files.chapters + QStringLiteral(".damaged")}));
    EXPECT_EQ(FileBytes(files.captions + QStringLiteral(".damaged")), theirCaptions);
    EXPECT_EQ(FileBytes(files.chapters + QStringLiteral(".damaged")), theirChapters);

    // Our own save is ours: the next one replaces it.
    const SaveReport next =
        save({HotShot{QStringLiteral("e"), 1, 2}}, {}, {MovieCaption{QStringLiteral("f"), 0, 10000}}, reread);
    // The save recorded the files it had just written, so the following one replaces them without
    // moving anything aside.
    EXPECT_TRUE(next.ok() && next.setAside.isEmpty());
    EXPECT_EQ(ReadMovieAnnotations(movie).captions.value(0).Text, QStringLiteral("f"));
}

enum class Kind { Captions, Chapters, HotSpots };

struct DamagedCase {
    const char* name;
    Kind kind;
    // A byte array with its own length, since one of the cases contains zero bytes.
    QByteArray bytes;
    // The part of the message after the quoted path and "was not read: ".
    const char* problem;
};

// Builds a valid file with the given number of cues, so that the count is the one reason to refuse
// it.
QByteArray ManyCues(int count) {
    QByteArray bytes = "WEBVTT\n";
    for (int i = 0; i < count; ++i)
        bytes += "\n00:00.000 --> 00:01.000\nx\n";
    return bytes;
}

QByteArray SpotsJson(const QByteArray& entry) {
    return R"({"version": 1, "timeUnit": "100ns", "hotSpots": [)" + entry + "]}";
}

// The four times are different digits, so that replacing "2," or "4," in a case changes exactly
// one field. The same holds for "left" and "9}", each of which occurs once.
const QByteArray GoodSpot =
    R"({"fromTime": 1, "toTime": 2, "playFromTime": 3, "playToTime": 4, "area": {"left": 0, "top": 0, "right": 9, "bottom": 9}})";

// Joins the folder fixture with the parameter interface, so one test body runs for each of the
// three kinds of file.
class DamagedSideFileTest : public SideFilesTest, public ::testing::WithParamInterface<DamagedCase> {
protected:
    QString path() const {
        const Kind kind = GetParam().kind;
        return kind == Kind::Captions   ? files.captions
               : kind == Kind::Chapters ? files.chapters
                                        : files.hotSpots;
    }
};

TEST_P(DamagedSideFileTest, IsReportedAndNeverLostBySaves) {
    const auto& c = GetParam();
    PutFile(path(), c.bytes);
    // Puts a good chapters file beside the damaged one, to show that one refused file does not
    // stop the others from being read. When the chapters are the damaged file it goes to an
    // unrelated name, as it would otherwise overwrite the case.
    PutFile(files.chapters + (c.kind == Kind::Chapters ? QStringLiteral(".other") : QString()),
            "WEBVTT\n\n00:01.000 --> 00:02.000\nshot\n");
    LoadedAnnotations loaded = ReadMovieAnnotations(movie);
    ASSERT_EQ(loaded.problems.size(), 1);
    EXPECT_EQ(loaded.problems[0], QString(QLatin1Char('"') + path() + QStringLiteral("\" was not read: ") +
                                          QString::fromUtf8(c.problem)));
    EXPECT_TRUE(loaded.captions.isEmpty());
    EXPECT_TRUE(loaded.hotSpots.isEmpty());
    EXPECT_EQ(loaded.hotShots.size(), c.kind == Kind::Chapters ? 0 : 1);

    // Saving empty lists leaves it as it is.
    KeptSideFiles kept = loaded.kept;
    // The good chapters file is removed by this save, since it was read and its list is now empty.
    // That is why the later save has a single file to move aside.
    ASSERT_TRUE(save({}, {}, {}, kept).ok());
    EXPECT_EQ(FileBytes(path()), c.bytes);

    // Saving something moves it aside first, under a name not yet taken.
    PutFile(path() + QStringLiteral(".damaged"), "an older one");
    const SaveReport report = save({HotShot{QStringLiteral("n"), 1, 2}}, {HotSpot{}},
                                   {MovieCaption{QStringLiteral("n"), 0, 10000}}, kept);
    EXPECT_TRUE(report.ok()) << report.errors.join(QLatin1Char('\n')).toStdString();
    // The name ending in ".damaged" is taken, so the next free number is used and the older file
    // is not overwritten.
    EXPECT_EQ(report.setAside, QStringList({path() + QStringLiteral(".damaged-2")}));
    EXPECT_EQ(FileBytes(path() + QStringLiteral(".damaged-2")), c.bytes);
    EXPECT_EQ(FileBytes(path() + QStringLiteral(".damaged")), QByteArray("an older one"));
    // The three new files have to be readable on their own, with no trace of the damage.
    const LoadedAnnotations after = ReadMovieAnnotations(movie);
    EXPECT_TRUE(after.problems.isEmpty()) << after.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after.hotSpots.size(), 1);
}

// Each case spoils one thing. JsonTruncated loses its last three bytes and leaves the spot's
// object open. JsonReversedTimes has a good first spot, so the message has to name the second,
// whose play span runs from 3 to 2. JsonAreaTooWide uses 2147483648, one above the largest signed
// 32-bit number. The cases with too many entries go one over the capacity. The binary case gives
// its length, or the bytes would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSideFileTest,
    ::testing::Values(
        DamagedCase{"CaptionsTruncated", Kind::Captions, "WEBVTT\n\n00:00:01.000 --> 00:0",
                    "line 3: bad cue times"},
        DamagedCase{"CaptionsBinary", Kind::Captions, QByteArray("\x89PNG\r\n\x1A\n\0\0", 10),
                    "it holds binary data"},
        DamagedCase{"CaptionsReversed", Kind::Captions, "WEBVTT\n\n00:05.000 --> 00:04.000\nx\n",
                    "line 3: the cue ends before it begins"},
        DamagedCase{"CaptionsTooMany", Kind::Captions, ManyCues(MovieCaptionCapacity + 1),
                    "more than 1025 cues"},
        DamagedCase{"ChaptersTooMany", Kind::Chapters, ManyCues(HotShotCapacity + 1), "more than 256 cues"},
        DamagedCase{"ChaptersSubrip", Kind::Chapters, "1\n00:00:01,000 --> 00:00:02,000\nx\n",
                    "it does not begin with WEBVTT"},
        DamagedCase{"JsonTruncated", Kind::HotSpots, SpotsJson(GoodSpot).chopped(3),
                    "bad JSON at byte 168 (unterminated object)"},
        DamagedCase{"JsonNotAnObject", Kind::HotSpots, "[1, 2]", "it holds no \"hotSpots\" list"},
        DamagedCase{"JsonNewerVersion", Kind::HotSpots, R"({"version": 2, "hotSpots": []})",
                    "its version is not 1"},
        DamagedCase{"JsonTimeAsText", Kind::HotSpots, SpotsJson(QByteArray(GoodSpot).replace("1,", "\"1\",")),
                    "hot spot 1: its four times must be whole numbers"},
        DamagedCase{"JsonFractionalTime", Kind::HotSpots,
                    SpotsJson(QByteArray(GoodSpot).replace("2,", "2.5,")),
                    "hot spot 1: its four times must be whole numbers"},
        DamagedCase{"JsonNegativeTime", Kind::HotSpots, SpotsJson(QByteArray(GoodSpot).replace("3,", "-3,")),
                    "hot spot 1: a time is negative"},
        DamagedCase{"JsonReversedTimes", Kind::HotSpots,
                    SpotsJson(GoodSpot + "," + QByteArray(GoodSpot).replace("4,", "2,")),
                    "hot spot 2: a time span ends before it begins"},
        DamagedCase{"JsonAreaMissing", Kind::HotSpots, SpotsJson(QByteArray(GoodSpot).replace("left", "lft")),
                    "hot spot 1: its area needs four 32-bit whole numbers"},
        DamagedCase{"JsonAreaTooWide", Kind::HotSpots,
                    SpotsJson(QByteArray(GoodSpot).replace("9}", "2147483648}")),
                    "hot spot 1: its area needs four 32-bit whole numbers"},
        DamagedCase{"JsonTooMany", Kind::HotSpots,
                    SpotsJson(QByteArray(GoodSpot + ",").repeated(HotSpotCapacity) + GoodSpot),
                    "more than 1025 hot spots"},
        DamagedCase{"JsonDeep", Kind::HotSpots, QByteArray(5000, '[') + QByteArray(5000, ']'),
                    "bad JSON at byte 1025 (too deeply nested document)"}),
    CaseName());

TEST_F(SideFilesTest, AHugeFileIsRefusedUnreadAndKept) {
    {
        // Lives in a block of its own, so the file is closed and has its full size before it is
        // read.
        QFile file(files.captions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("WEBVTT\n\n"));
        ASSERT_TRUE(file.resize(SideFileSizeLimit + 1)); // sparse: no 16 MB written
    }
    LoadedAnnotations loaded = ReadMovieAnnotations(movie);
    EXPECT_EQ(loaded.problems, QStringList({QLatin1Char('"') + files.captions +
                                            QStringLiteral("\" was not read: it is larger than 16 MB")}));
    ASSERT_TRUE(save({}, {}, {}, loaded.kept).ok());
    // The captions list is empty, but the refused file has to stay in place at its full size.
    EXPECT_EQ(QFileInfo(files.captions).size(), SideFileSizeLimit + 1);
}

TEST_F(SideFilesTest, AFifoIsNotOpened) {
    // Opening a named pipe for reading waits until somebody writes to it, so a reader that tried
    // would hang this test. The type has to be checked before the file is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(files.hotSpots).constData(), 0600), 0);
    const LoadedAnnotations loaded = ReadMovieAnnotations(movie);
    EXPECT_EQ(loaded.problems, QStringList({QLatin1Char('"') + files.hotSpots +
                                            QStringLiteral("\" was not read: it is not a file")}));
}

TEST_F(SideFilesTest, ASaveLeavesOnlyTheSideFilesBehind) {
    KeptSideFiles kept;
    // The first round creates the files and the next two replace them with the same state. A
    // temporary file or a moved-aside copy left by any round would show in the listing.
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(save({HotShot{QStringLiteral("a"), round, round + 1}}, {HotSpot{round, round, 0, 0, {}}},
                         {MovieCaption{QStringLiteral("b"), 0, 10000}}, kept)
                        .ok());
    EXPECT_EQ(Entries(dir.path()),
              QStringList({QStringLiteral("clip.chapters.vtt"), QStringLiteral("clip.hotspots.json"),
                           QStringLiteral("clip.vtt")}));
}

// Run in a child: root ignores folder permissions, so the child drops them.
TEST_F(SideFilesTest, AnUnwritableFolderGivesErrorsAndLeavesTheOldFiles) {
    KeptSideFiles kept;
    ASSERT_TRUE(save({HotShot{QStringLiteral("old"), 1, 2}}, {HotSpot{}},
                     {MovieCaption{QStringLiteral("old"), 0, 10000}}, kept)
                    .ok());
    const QByteArray captions = FileBytes(files.captions);
    const QByteArray chapters = FileBytes(files.chapters);
    const QByteArray spots = FileBytes(files.hotSpots);
    // Without write permission on the folder, no file in it can be created, renamed or removed,
    // though the files themselves stay readable.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped before the user, because once the user is no longer root the group
        // cannot be changed. Exit code 3 tells a failure here apart from a wrong report, which
        // gives 1.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        // Three errors are expected from two kinds of work: captions and chapters cannot be
        // replaced, and the hot spots file cannot be removed for its emptied list. The child
        // leaves by _exit, so it does not run destructors and delete the folder the parent still
        // needs.
        const SaveReport report = save({HotShot{QStringLiteral("new"), 1, 2}}, {},
                                       {MovieCaption{QStringLiteral("new"), 0, 10000}}, kept);
        const bool expected = report.errors.size() == 3 && report.setAside.isEmpty() &&
                              report.errors[0].startsWith(QStringLiteral("Cannot save \"") + files.captions);
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    // Waits for the child before the permissions are restored below; otherwise its save could
    // succeed. They have to be restored so that the temporary folder can be deleted at the end.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(FileBytes(files.captions), captions);
    EXPECT_EQ(FileBytes(files.chapters), chapters);
    EXPECT_EQ(FileBytes(files.hotSpots), spots);
    // No half-written temporary file was left beside the three old ones.
    EXPECT_EQ(Entries(dir.path()).size(), 3);
}

// The cues as Debian's python3-webvtt reads them, or nothing when it is not installed.
std::optional<QJsonArray> IndependentlyParsed(const QString& path) {
    const QString script = QStringLiteral(VISTREL_SOURCE_DIR "/tools/check-webvtt/check_webvtt.py");
    // Tries the system interpreter first, since a python3 found earlier on the search path may
    // lack the distribution's packages.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess process;
        process.start(python, {script, path});
        // Covers an interpreter that could not be started as well as one that crashed. There is no
        // time limit.
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
            continue;
        // Taken to mean that this interpreter cannot run the check, so the next one is tried and
        // no failure is recorded.
        if (process.exitCode() == 2)
            continue;
        // Another exit code fails the test, yet the output is still returned so that the
        // comparisons can run. The script's result is an object with the file's path as its key.
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object().value(path).toArray();
    }
    return std::nullopt;
}

TEST_F(SideFilesTest, AnIndependentParserReadsOurCuesAsWeDo) {
    QList<MovieCaption> captions;
    QList<HotShot> shots;
    for (qsizetype i = 0; i < TrickyTexts.size(); ++i) {
        // Each cue starts an hour after the one before. The extra 1234 and 98765 units are 0.1234
        // and 9.8765 ms, so saving rounds them to 0 and 10 ms.
        captions << MovieCaption{TrickyTexts[i], i * 36000000000 + 1234, i * 36000000000 + 98765};
        shots << HotShot{TrickyTexts[i], i * 100, i * 100 + 99};
    }
    PutFile(files.captions, ForeignCaptions);
    KeptSideFiles kept = ReadMovieAnnotations(movie).kept;
    // The first foreign cue goes in front, so that the saved file has one cue with an identifier,
    // settings and markup before the ones written from scratch.
    captions.prepend(ReadMovieAnnotations(movie).captions.first());
    ASSERT_TRUE(save(shots, {}, captions, kept).ok());

    const auto captionCues = IndependentlyParsed(files.captions);
    const auto chapterCues = IndependentlyParsed(files.chapters);
    if (!captionCues || !chapterCues)
        GTEST_SKIP() << "python3-webvtt is not installed";
    // Read back because caption times were rounded on saving, so the parser is compared with the
    // rounded values. Hot shot times are exact, and the loop over them uses the original list.
    const LoadedAnnotations loaded = ReadMovieAnnotations(movie);
    ASSERT_EQ(captionCues->size(), captions.size());
    ASSERT_EQ(chapterCues->size(), shots.size());
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QJsonObject cue = captionCues->at(i).toObject();
        EXPECT_EQ(cue.value(QLatin1String("start")).toString(),
                  FormatWebVttTime(loaded.captions[i].MarkIn / 10000));
        EXPECT_EQ(cue.value(QLatin1String("end")).toString(),
                  FormatWebVttTime(loaded.captions[i].MarkOut / 10000));
        // Cue 0 kept its foreign markup, so its raw text differs from the plain text in the list;
        // its identifier is checked after the loop instead.
        if (i > 0) {
            EXPECT_EQ(cue.value(QLatin1String("text")).toString(), captions[i].Text) << i;
        }
    }
    EXPECT_EQ(captionCues->at(0).toObject().value(QLatin1String("identifier")).toString(),
              QStringLiteral("one"));
    for (qsizetype i = 0; i < shots.size(); ++i) {
        const QJsonObject cue = chapterCues->at(i).toObject();
        // Hundredths to milliseconds, whereas caption marks above are divided by 10'000 to get
        // there.
        EXPECT_EQ(cue.value(QLatin1String("start")).toString(), FormatWebVttTime(shots[i].MarkIn * 10));
        EXPECT_EQ(cue.value(QLatin1String("end")).toString(), FormatWebVttTime(shots[i].MarkOut * 10));
        EXPECT_EQ(cue.value(QLatin1String("text")).toString(), shots[i].Name) << i;
    }
}

TEST(PutIntoModel, FillsTheArraysAndCounts) {
    AnnotationWindowFields window;
    AnnotationModel model(window.bind());
    LoadedAnnotations loaded;
    loaded.hotShots = {HotShot{QStringLiteral("a"), 1, 2}, HotShot{QStringLiteral("b"), 3, 4}};
    loaded.captions = {MovieCaption{QStringLiteral("c"), 5, 6}};
    // Copies the records into the model's arrays and sets the counts in the bound window fields,
    // including 0 for the list that was not loaded.
    PutIntoModel(loaded, model);
    EXPECT_EQ(window.HotShotCount, 2);
    EXPECT_EQ(window.HotSpotCount, 0);
    EXPECT_EQ(window.MovieCaptionCount, 1);
    // Goes the opposite way and gives views that cover the counted records only, not the whole
    // arrays, so they compare equal to the short lists that were put in.
    const AnnotationLists lists = ListsOf(model);
    EXPECT_EQ(QList<HotShot>(lists.hotShots.begin(), lists.hotShots.end()), loaded.hotShots);
    EXPECT_EQ(QList<MovieCaption>(lists.captions.begin(), lists.captions.end()), loaded.captions);
    EXPECT_TRUE(lists.hotSpots.empty());
}

} // namespace
} // namespace vistrel
