// The transfer engine's moves: renames within a file system, copies then
// removals across file systems (simulated and real), notes going along.
#include "browser/core/transfer_engine.h"
#include "browser/transfer_test_support.h"

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {
namespace {

using testing::knownPictures;
using testing::makeTree;
using testing::namesOf;
using testing::readFile;
using testing::ScriptedPrompt;
using testing::snapshot;
using Tree = std::map<QString, QString>;

// How source and target lie: on one file system, on one but with a rename that reports EXDEV, or
// on two different ones.
enum class Across { No, Simulated, Real };

// Inode numbers are unique only within a device, so both have to match.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives the suffix of the test names, so the texts must differ and hold only letters, digits or
// underscores.
const char* nameOf(Across across) {
    switch (across) {
    case Across::No:
        return "WithinOneFileSystem";
    case Across::Simulated:
        return "AcrossSimulated";
    case Across::Real:
        return "AcrossReal";
    }
    return "";
}

// The sources in a temporary folder, the target in /dev/shm (tmpfs) when
// the move is really across file systems.
class MoveTest : public ::testing::TestWithParam<Across> {
protected:
    // For the real case the target needs a device of its own. If /dev/shm is missing, not writable
    // or on the same device as the sources, the test is skipped, since it would otherwise pass
    // without crossing anything.
    void SetUp() override {
        if (GetParam() == Across::Real) {
            other_.emplace(QStringLiteral("/dev/shm/vistrel-move-XXXXXX"));
            struct stat a {
            }, b{};
            if (!other_->isValid() || ::stat(QFile::encodeName(other_->path()).constData(), &a) != 0 ||
                ::stat(QFile::encodeName(dir_.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
                GTEST_SKIP() << "no second file system at /dev/shm";
        }
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("src")));
        target_ = (other_ ? other_->path() : dir_.path()) + QStringLiteral("/dst");
        ASSERT_TRUE(QDir().mkpath(target_));
    }
    QString src(const QString& name = QString()) const {
        return dir_.path() + QStringLiteral("/src/") + name;
    }
    QString dst(const QString& name = QString()) const { return target_ + QLatin1Char('/') + name; }

    // Only the simulated case replaces the rename; the other two use the engine's own. The lambda
    // holds this, so the options must not outlive the fixture.
    TransferOptions options() {
        TransferOptions o;
        if (GetParam() == Across::Simulated)
            o.rename = [this](const QString& from, const QString&, bool) {
                // Recorded so that a test can tell that the engine tried a rename before it fell
                // back on copying.
                renamesTried << QFileInfo(from).fileName();
                return EXDEV;
            };
        return o;
    }

    // The target is dst() without a name, a path with a trailing slash.
    CopyReport move(const QStringList& names, ClashPrompt& prompt, TransferOptions o) {
        QStringList paths;
        for (const QString& name : names)
            paths << src(name);
        return TransferFiles({paths, dst(), TransferKind::Move}, prompt, knownPictures(), o);
    }

    QTemporaryDir dir_;
    // Filled only in the real case, and removed with the fixture like dir_.
    std::optional<QTemporaryDir> other_;
    QString target_;
    QStringList renamesTried;
};

// A file whose source is gone must be whole in the target: checked at every
// progress report while the move runs.
TEST_P(MoveTest, SourcesGoOnlyOnceTheirCopiesAreWhole) {
    makeTree(src(), {"album/a.jpg", "album/a.nfo", "album/deep/b.png", "album/empty/", "album/l -> a.jpg",
                     "c.jpg", "c.nfo", "d.png"});
    // The pattern shifts by one from block to block: byte 0 is 0 and byte 4096 is 1, as 4096 * 7
    // has a low byte of 0. Swapped or repeated neighbouring blocks therefore change the contents.
    QByteArray big(3 << 20, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    ASSERT_TRUE(testing::writeFile(src(QStringLiteral("album/big.tif")), big));
    ASSERT_EQ(::chmod(QFile::encodeName(src(QStringLiteral("d.png"))).constData(), 0600), 0);
    const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(src(QStringLiteral("d.png"))).constData(), times, 0),
              0);
    // Taken before the move, as c.jpg is no longer at this path afterwards.
    struct stat original {};
    ASSERT_EQ(::stat(QFile::encodeName(src(QStringLiteral("c.jpg"))).constData(), &original), 0);
    const Tree before = snapshot(src());
    TransferOptions o = options();
    int checks = 0;
    o.progress = [&](qint64, qint64, const QString&) {
        ++checks;
        // Sources still in place are passed over, as their copies may be unfinished. For one that
        // is gone the target must hold the same bytes; a missing target reads as "?" and fails.
        for (const auto& [name, what] : before) {
            if (what.startsWith(QStringLiteral("file:")) && !QFileInfo::exists(src(name))) {
                // ASSERT returns from the lambda only, so the move itself goes on after a failure.
                ASSERT_EQ(QStringLiteral("file:") + QString::fromLatin1(readFile(dst(name)).value_or("?")),
                          what)
                    << name;
            }
        }
    };
    ScriptedPrompt prompt;

    const CopyReport report = move({"album", "c.jpg", "d.png"}, prompt, o);

    EXPECT_TRUE(report.failures.isEmpty()) << report.summary();
    // Without a single report the check above would have proved nothing.
    EXPECT_GT(checks, 0);
    EXPECT_EQ(snapshot(dst()), before); // c.nfo went with c.jpg
    EXPECT_EQ(snapshot(src()), Tree{});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dst(QStringLiteral("d.png"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    // A rename keeps the file itself; a copy makes a new one.
    ASSERT_EQ(::stat(QFile::encodeName(dst(QStringLiteral("c.jpg"))).constData(), &st), 0);
    // Equal device and inode mean the file was renamed. In the simulated case both sides share a
    // device, but the copy gets a new inode while the original still exists.
    EXPECT_EQ(sameFile(st, original), GetParam() == Across::No);
    if (GetParam() == Across::Simulated) {
        EXPECT_TRUE(renamesTried.contains(QStringLiteral("c.jpg")));
    }
}

// A folder that cannot all go stays with what could not; the rest goes.
TEST_P(MoveTest, AFolderStaysWhileAnythingInItStays) {
    makeTree(src(), {"album/a.jpg", "album/kept.jpg", "album/sub/b.jpg", "album/z.jpg"});
    // With album already in the target, the engine has to merge the folders and cannot just rename
    // the whole one.
    ASSERT_TRUE(QDir().mkpath(dst(QStringLiteral("album"))));
    ASSERT_TRUE(testing::writeFile(dst(QStringLiteral("album/kept.jpg")), "old"));
    ScriptedPrompt prompt({ClashAnswer::Skip});

    const CopyReport report = move({"album"}, prompt, options());

    EXPECT_EQ(prompt.asked, QStringList{"kept.jpg"});
    EXPECT_TRUE(report.failures.isEmpty()) << report.summary();
    // sub was emptied and is gone from the source; album stays, as the skipped kept.jpg is still
    // in it.
    EXPECT_EQ(namesOf(snapshot(src())), (QStringList{"album", "album/kept.jpg"}));
    EXPECT_EQ(snapshot(dst()), (Tree{{"album", "dir"},
                                     {"album/a.jpg", "file:bytes of album/a.jpg"},
                                     {"album/kept.jpg", "file:old"},
                                     {"album/sub", "dir"},
                                     {"album/sub/b.jpg", "file:bytes of album/sub/b.jpg"},
                                     {"album/z.jpg", "file:bytes of album/z.jpg"}}));
}

TEST_P(MoveTest, AFailureKeepsItsSourceAndItsFolder) {
    makeTree(src(), {"album/a.jpg", "album/z.jpg"});
    ASSERT_EQ(::mkfifo(QFile::encodeName(src(QStringLiteral("album/pipe"))).constData(), 0644), 0);
    ScriptedPrompt prompt;

    const CopyReport report = move({"album"}, prompt, options());

    // The target has no album here, so the folder moves in one step and its entries are not looked
    // at one by one.
    if (GetParam() == Across::No) {
        EXPECT_TRUE(report.failures.isEmpty()); // one rename takes the FIFO along
        return;
    }
    ASSERT_EQ(report.failures.size(), 1) << report.summary();
    EXPECT_TRUE(report.failures[0].startsWith(QStringLiteral("pipe: "))) << report.failures[0];
    // The count covers a.jpg, z.jpg and the pipe, of which the pipe alone fails.
    EXPECT_EQ(report.summary().section(u'\n', 0, 0), QStringLiteral("1 of 3 files could not be moved:"));
    EXPECT_EQ(namesOf(snapshot(src())), (QStringList{"album", "album/pipe"}));
    EXPECT_EQ(namesOf(snapshot(dst())), (QStringList{"album", "album/a.jpg", "album/z.jpg"}));
}

// One case of a picture and its .nfo note. The files in existing are put in the target first with
// the contents "old", so they can be told from moved ones.
struct NoteRow {
    const char* name;
    QStringList files;  // in the source folder
    // The note is usually left out here, as the engine is to find it by itself.
    QStringList chosen; // moved
    QStringList existing;
    std::deque<ClashAnswer> answers;
    QStringList asked;
    QStringList sourcesAfter;
    Tree targetAfter;
};

void PrintTo(const NoteRow& row, std::ostream* os) {
    *os << row.name;
}

const QString CatJpg = QStringLiteral("file:bytes of cat.jpg");
const QString CatNfo = QStringLiteral("file:bytes of cat.nfo");
const QString CatPng = QStringLiteral("file:bytes of cat.png");
const QString Old = QStringLiteral("file:old");

// Pairs each row with a plain and a simulated move, since notes have to follow in the same way
// whether files are renamed or copied.
class MoveNotesTest : public ::testing::TestWithParam<std::tuple<NoteRow, Across>> {};

TEST_P(MoveNotesTest, NotesGoWithTheirPictures) {
    const auto& [row, across] = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = dir.path() + QStringLiteral("/src");
    const QString to = dir.path() + QStringLiteral("/dst");
    makeTree(from, row.files);
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString& name : row.existing)
        ASSERT_TRUE(testing::writeFile(to + QLatin1Char('/') + name, "old"));
    TransferOptions o;
    if (across == Across::Simulated)
        o.rename = [](const QString&, const QString&, bool) { return EXDEV; };
    // The order of the chosen names is kept: with the note listed before its picture, the engine
    // must not ask about the note it has just moved.
    QStringList paths;
    for (const QString& name : row.chosen)
        paths << from + QLatin1Char('/') + name;
    ScriptedPrompt prompt(row.answers);

    const CopyReport report = TransferFiles({paths, to, TransferKind::Move}, prompt, knownPictures(), o);

    EXPECT_TRUE(report.failures.isEmpty()) << report.summary();
    EXPECT_EQ(prompt.asked, row.asked);
    // A note stays behind when its picture was skipped, or when another picture still needs it:
    // cat.nfo belongs to cat.png too, so moving cat.jpg leaves it.
    EXPECT_EQ(namesOf(snapshot(from)), row.sourcesAfter);
    EXPECT_EQ(snapshot(to), row.targetAfter);
}

using A = ClashAnswer;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveNotesTest,
    ::testing::Combine(::testing::Values(
        NoteRow{"NoteFollows", {"cat.jpg", "cat.nfo"}, {"cat.jpg"}, {}, {}, {}, {},
                {{"cat.jpg", CatJpg}, {"cat.nfo", CatNfo}}},
        NoteRow{"ChosenNoteIsNotAskedAbout", {"cat.jpg", "cat.nfo"}, {"cat.nfo", "cat.jpg"}, {}, {}, {}, {},
                {{"cat.jpg", CatJpg}, {"cat.nfo", CatNfo}}},
        NoteRow{"SharedNoteStays", {"cat.jpg", "cat.png", "cat.nfo"}, {"cat.jpg"}, {}, {}, {},
                {"cat.nfo", "cat.png"}, {{"cat.jpg", CatJpg}}},
        NoteRow{"NoteClashSkipped", {"cat.jpg", "cat.nfo"}, {"cat.jpg"}, {"cat.nfo"}, {A::Skip}, {"cat.nfo"},
                {"cat.nfo"}, {{"cat.jpg", CatJpg}, {"cat.nfo", Old}}},
        NoteRow{"NoteClashReplaced", {"cat.jpg", "cat.nfo"}, {"cat.jpg"}, {"cat.nfo"}, {A::Replace},
                {"cat.nfo"}, {}, {{"cat.jpg", CatJpg}, {"cat.nfo", CatNfo}}},
        NoteRow{"SkippedPictureKeepsItsNote", {"cat.jpg", "cat.nfo"}, {"cat.jpg"}, {"cat.jpg"}, {A::Skip},
                {"cat.jpg"}, {"cat.jpg", "cat.nfo"}, {{"cat.jpg", Old}}}),
        ::testing::Values(Across::No, Across::Simulated)),
    [](const ::testing::TestParamInfo<std::tuple<NoteRow, Across>>& p) {
        // Joins both parts, as in NoteFollowsWithinOneFileSystem; the row name alone would occur
        // twice.
        return std::string(std::get<0>(p.param).name) + nameOf(std::get<1>(p.param));
    });

INSTANTIATE_TEST_SUITE_P(FileSystems, MoveTest,
                         ::testing::Values(Across::No, Across::Simulated, Across::Real),
                         [](const ::testing::TestParamInfo<Across>& p) { return std::string(nameOf(p.param)); });
// clang-format on

TEST(MoveWithinOneFileSystem, RenamesRatherThanCopies) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeTree(dir.path(), {"src/a.jpg", "src/album/b.jpg", "dst/"});
    struct stat file {
    }, folder{};
    // The inodes are noted before the move, while the source paths still exist.
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + QStringLiteral("/src/a.jpg")).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + QStringLiteral("/src/album")).constData(), &folder), 0);
    ScriptedPrompt prompt;

    const CopyReport report =
        TransferFiles({{dir.path() + QStringLiteral("/src/a.jpg"), dir.path() + QStringLiteral("/src/album")},
                       dir.path() + QStringLiteral("/dst"),
                       TransferKind::Move},
                      prompt, knownPictures());

    EXPECT_TRUE(report.failures.isEmpty()) << report.summary();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + QStringLiteral("/dst/a.jpg")).constData(), &st), 0);
    // Everything lies in one temporary folder, so the inode alone tells. A copy would have another
    // one, being made while the source still holds its own.
    EXPECT_EQ(st.st_ino, file.st_ino);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + QStringLiteral("/dst/album")).constData(), &st), 0);
    // The same holds for the folder: it was renamed whole and not created anew and filled.
    EXPECT_EQ(st.st_ino, folder.st_ino);
}

// Notes on copy: the picture's own note goes along, a clash with it asked.
TEST(CopyNotes, NotesGoWithTheirPicturesAndStayAtTheSource) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The contents name the path from the top folder, so the two dog.nfo files already differ and
    // need no rewriting.
    makeTree(dir.path(), {"src/cat.jpg", "src/cat.nfo", "src/dog.png", "src/dog.nfo", "dst/dog.nfo"});
    ScriptedPrompt prompt({ClashAnswer::Skip});

    const CopyReport report = TransferFiles(
        {{dir.path() + QStringLiteral("/src/cat.jpg"), dir.path() + QStringLiteral("/src/dog.png")},
         dir.path() + QStringLiteral("/dst"),
         TransferKind::Copy},
        prompt, knownPictures());

    // The two pictures count, the cat.nfo that came along does not.
    EXPECT_EQ(report.copied, 2);
    // The question is about a note that was not chosen itself. Skipping it keeps the target's
    // dog.nfo, while dog.png is copied all the same.
    EXPECT_EQ(prompt.asked, QStringList{"dog.nfo"});
    EXPECT_EQ(snapshot(dir.path() + QStringLiteral("/dst")),
              (Tree{{"cat.jpg", "file:bytes of src/cat.jpg"},
                    {"cat.nfo", "file:bytes of src/cat.nfo"},
                    {"dog.nfo", "file:bytes of dst/dog.nfo"},
                    {"dog.png", "file:bytes of src/dog.png"}}));
    EXPECT_EQ(namesOf(snapshot(dir.path() + QStringLiteral("/src"))),
              (QStringList{"cat.jpg", "cat.nfo", "dog.nfo", "dog.png"}));
}

} // namespace
} // namespace vistrel
