// The transfer engine: copies and links, clashes, refusals, cancel, failures.
#include "browser/core/transfer_engine.h"
#include "browser/transfer_test_support.h"

#include <QDateTime>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {
namespace {

using testing::knownPictures;
using testing::makeTree;
using testing::readFile;
using testing::ScriptedPrompt;
using testing::snapshot;
using testing::writeFile;
using Tree = std::map<QString, QString>;

// src/ holds the sources, dst/ is the target folder.
class TransferTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on both folders
    // being there.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        ASSERT_TRUE(QDir(root_).mkpath(QStringLiteral("src")));
        ASSERT_TRUE(QDir(root_).mkpath(QStringLiteral("dst")));
    }
    // Without a name this gives the folder itself with a trailing slash, as dst() does.
    QString src(const QString& name = QString()) const { return root_ + QStringLiteral("/src/") + name; }
    QString dst(const QString& name = QString()) const { return root_ + QStringLiteral("/dst/") + name; }
    QStringList sources(const QStringList& names) const {
        QStringList paths;
        for (const QString& name : names)
            paths << src(name);
        return paths;
    }
    // The names are taken relative to src/. The prompt is the caller's, so a test can look
    // afterwards at what was asked.
    CopyReport run(TransferKind kind, const QStringList& names, ClashPrompt& prompt,
                   const TransferOptions& options = {}) {
        return TransferFiles({sources(names), dst(), kind}, prompt, knownPictures(), options);
    }

    // Deletes the whole tree when the fixture is destroyed, which is after each test.
    QTemporaryDir dir_;
    QString root_;
};

TEST_F(TransferTest, CopiesFoldersRecursivelyWithLinksAsLinks) {
    makeTree(src(), {"album/a.jpg", "album/a.nfo", "album/deep/b.png", "album/empty/", "album/rel -> a.jpg",
                     "album/abs -> /etc/hostname", "album/dangling -> nowhere", "album/to-deep -> deep",
                     "single.jpg"});
    ScriptedPrompt prompt;

    const CopyReport report = run(TransferKind::Copy, {"album", "single.jpg"}, prompt);

    EXPECT_TRUE(report.failures.isEmpty()) << report.summary();
    // Files and links count, folders do not: a.jpg, a.nfo, b.png, the four links and single.jpg
    // make 8. The dangling link counts like the others, as its target is not needed to copy it.
    EXPECT_EQ(report.copied, 8);
    EXPECT_EQ(snapshot(dst()), snapshot(src()));
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(TransferTest, KeepsPermissionsAndTimesOfFilesFoldersAndLinks) {
    makeTree(src(), {"album/a.jpg", "album/l -> a.jpg"});
    const QByteArray folder = QFile::encodeName(src(QStringLiteral("album")));
    const QByteArray file = folder + "/a.jpg";
    const QByteArray link = folder + "/l";
    // Modes 0604 and 0751 are unlike what a usual umask leaves on new files and folders (0644 and
    // 0755 with umask 022), so a copy that forgot the mode would show.
    ASSERT_EQ(::chmod(file.constData(), 0604), 0);
    // The first entry is the access time, the second the modification time. Only the second is
    // checked below.
    const timespec fileTimes[2] = {{1000000000, 0}, {1100000000, 123456789}};
    const timespec linkTimes[2] = {{1000000000, 0}, {1200000000, 0}};
    const timespec folderTimes[2] = {{1000000000, 0}, {1300000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), fileTimes, 0), 0);
    // Without AT_SYMLINK_NOFOLLOW this would change the times of a.jpg instead of the link's own.
    ASSERT_EQ(::utimensat(AT_FDCWD, link.constData(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0751), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.constData(), folderTimes, 0), 0);
    ScriptedPrompt prompt;

    const CopyReport report = run(TransferKind::Copy, {"album"}, prompt);

    ASSERT_TRUE(report.failures.isEmpty()) << report.summary();
    struct stat st {};
    // lstat looks at the entry itself; stat would follow the copied link and report on a.jpg.
    ASSERT_EQ(::lstat(QFile::encodeName(dst(QStringLiteral("album/a.jpg"))).constData(), &st), 0);
    // The mask drops the file type bits, which st_mode holds next to the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    ASSERT_EQ(::lstat(QFile::encodeName(dst(QStringLiteral("album/l"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    ASSERT_EQ(::lstat(QFile::encodeName(dst(QStringLiteral("album"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    // Creating entries in a folder updates its modification time, so this holds only if the engine
    // sets the folder's time after filling it.
    EXPECT_EQ(st.st_mtim.tv_sec, 1300000000);
}

// Folders present on both sides merge without a question; only files that exist on both sides are
// asked about.
TEST_F(TransferTest, AFolderMergesIntoAnExistingOneAskingPerFile) {
    makeTree(src(), {"album/a.jpg", "album/b.jpg", "album/sub/c.jpg"});
    makeTree(dst(), {"album/b.jpg", "album/mine.jpg", "album/sub/c.jpg"});
    // makeTree gives files of the same relative name the same contents on both sides. Other bytes
    // are needed here to tell a replaced file from a kept one.
    ASSERT_TRUE(writeFile(dst(QStringLiteral("album/b.jpg")), "old b"));
    ASSERT_TRUE(writeFile(dst(QStringLiteral("album/sub/c.jpg")), "old c"));
    ScriptedPrompt prompt({ClashAnswer::Replace, ClashAnswer::Skip});

    const CopyReport report = run(TransferKind::Copy, {"album"}, prompt);

    EXPECT_EQ(prompt.asked, (QStringList{"b.jpg", "c.jpg"}));
    // a.jpg is new and b.jpg is replaced, which makes 2; c.jpg is the one skipped.
    EXPECT_EQ(report.copied, 2);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(snapshot(dst()), (Tree{{"album", "dir"},
                                     {"album/a.jpg", "file:bytes of album/a.jpg"},
                                     {"album/b.jpg", "file:bytes of album/b.jpg"},
                                     {"album/mine.jpg", "file:bytes of album/mine.jpg"},
                                     {"album/sub", "dir"},
                                     {"album/sub/c.jpg", "file:old c"}}));
}

// One clash case: the kind of transfer, the scripted answers, and what is expected of the
// questions, both folders and the cancelled flag.
struct ClashRow {
    const char* name;
    TransferKind kind;
    // Used up in order, one for each question; after ReplaceAll no further answer is needed.
    std::deque<ClashAnswer> answers;
    QStringList asked;
    Tree target;        // afterwards
    QStringList remain; // in the source folder afterwards
    bool cancelled;
};

// GoogleTest finds this by its argument type, so it must stay in the namespace of the row. Without
// it a failing row would be printed as raw bytes.
void PrintTo(const ClashRow& row, std::ostream* os) {
    *os << row.name;
}

class TransferClashTest : public TransferTest, public ::testing::WithParamInterface<ClashRow> {};

// a.jpg and c.jpg clash, b.jpg and d.jpg do not; they go in that order.
TEST_P(TransferClashTest, AsksBeforeReplacing) {
    const ClashRow& row = GetParam();
    makeTree(src(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ASSERT_TRUE(writeFile(dst(QStringLiteral("a.jpg")), "old a"));
    ASSERT_TRUE(writeFile(dst(QStringLiteral("c.jpg")), "old c"));
    ScriptedPrompt prompt(row.answers);

    const CopyReport report = run(row.kind, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, prompt);

    EXPECT_EQ(prompt.asked, row.asked);
    EXPECT_EQ(report.cancelled, row.cancelled);
    // A skipped file or a cancelled run is not a failure.
    EXPECT_TRUE(report.failures.isEmpty()) << report.summary();
    EXPECT_EQ(snapshot(dst()), row.target);
    // A copy leaves all four names. A move leaves what was skipped or not reached: in MoveCancel
    // a.jpg is replaced and b.jpg moved, then the question about c.jpg is cancelled, so c.jpg and
    // d.jpg remain.
    EXPECT_EQ(testing::namesOf(snapshot(src())), row.remain);
}

// The form in which snapshot() gives a file: "file:" and its contents. The New values are what
// makeTree writes for the sources, the Old ones what the test put in the target.
const QString NewA = QStringLiteral("file:bytes of a.jpg");
const QString NewB = QStringLiteral("file:bytes of b.jpg");
const QString NewC = QStringLiteral("file:bytes of c.jpg");
const QString NewD = QStringLiteral("file:bytes of d.jpg");
const QString OldA = QStringLiteral("file:old a");
const QString OldC = QStringLiteral("file:old c");

using A = ClashAnswer;
using K = TransferKind;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Answers, TransferClashTest,
    ::testing::Values(
        ClashRow{"CopyReplace", K::Copy, {A::Replace, A::Replace}, {"a.jpg", "c.jpg"},
                 {{"a.jpg", NewA}, {"b.jpg", NewB}, {"c.jpg", NewC}, {"d.jpg", NewD}},
                 {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, false},
        ClashRow{"CopySkip", K::Copy, {A::Skip, A::Skip}, {"a.jpg", "c.jpg"},
                 {{"a.jpg", OldA}, {"b.jpg", NewB}, {"c.jpg", OldC}, {"d.jpg", NewD}},
                 {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, false},
        ClashRow{"CopyReplaceAllAsksOnce", K::Copy, {A::ReplaceAll}, {"a.jpg"},
                 {{"a.jpg", NewA}, {"b.jpg", NewB}, {"c.jpg", NewC}, {"d.jpg", NewD}},
                 {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, false},
        ClashRow{"CopyCancelKeepsWhatIsDone", K::Copy, {A::Skip, A::Cancel}, {"a.jpg", "c.jpg"},
                 {{"a.jpg", OldA}, {"b.jpg", NewB}, {"c.jpg", OldC}},
                 {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, true},
        ClashRow{"MoveReplace", K::Move, {A::Replace, A::Replace}, {"a.jpg", "c.jpg"},
                 {{"a.jpg", NewA}, {"b.jpg", NewB}, {"c.jpg", NewC}, {"d.jpg", NewD}},
                 {}, false},
        ClashRow{"MoveSkipLeavesTheSource", K::Move, {A::Skip, A::Replace}, {"a.jpg", "c.jpg"},
                 {{"a.jpg", OldA}, {"b.jpg", NewB}, {"c.jpg", NewC}, {"d.jpg", NewD}},
                 {"a.jpg"}, false},
        ClashRow{"MoveReplaceAll", K::Move, {A::ReplaceAll}, {"a.jpg"},
                 {{"a.jpg", NewA}, {"b.jpg", NewB}, {"c.jpg", NewC}, {"d.jpg", NewD}},
                 {}, false},
        ClashRow{"MoveCancel", K::Move, {A::Replace, A::Cancel}, {"a.jpg", "c.jpg"},
                 {{"a.jpg", NewA}, {"b.jpg", NewB}, {"c.jpg", OldC}},
                 {"c.jpg", "d.jpg"}, true}),
    [](const ::testing::TestParamInfo<ClashRow>& p) { return std::string(p.param.name); });
// clang-format on

TEST_F(TransferTest, LinksPointAtTheAbsoluteSourcesAndClashesAreAsked) {
    makeTree(src(), {"a.jpg", "b.jpg", "album/c.jpg"});
    ASSERT_TRUE(writeFile(dst(QStringLiteral("b.jpg")), "old b"));
    ScriptedPrompt prompt({ClashAnswer::Skip});

    const CopyReport report = run(TransferKind::Link, {"a.jpg", "b.jpg", "album"}, prompt);

    EXPECT_EQ(prompt.asked, QStringList{"b.jpg"});
    // The folder becomes a single link and is not walked, so a.jpg and album make 2.
    EXPECT_EQ(report.copied, 2);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(snapshot(dst()), (Tree{{"a.jpg", "link:" + src(QStringLiteral("a.jpg"))},
                                     {"album", "link:" + src(QStringLiteral("album"))},
                                     {"b.jpg", "file:old b"}}));
    EXPECT_EQ(testing::namesOf(snapshot(src())), (QStringList{"a.jpg", "album", "album/c.jpg", "b.jpg"}));
}

// One job and whether it must be refused. Paths may go through the alias link, so comparing them
// as plain text is not enough.
struct RefusalRow {
    const char* name;
    QStringList sources; // under the test folder
    const char* target;
    bool refused;
};

void PrintTo(const RefusalRow& row, std::ostream* os) {
    *os << row.name;
}

class TransferRefusalTest : public TransferTest, public ::testing::WithParamInterface<RefusalRow> {};

// The tree: src/album/sub/, src/album2/, src/a.jpg, alias -> src/album.
TEST_P(TransferRefusalTest, NeverOntoItselfOrIntoItsOwnSubFolder) {
    const RefusalRow& row = GetParam();
    // album2 is there because its path begins with that of album: a check by text prefix alone
    // would wrongly refuse album into album2. The alias leads to the same folders by another path,
    // so alias/sub and src/album/sub are one folder.
    makeTree(root_, {"src/album/sub/x.jpg", "src/album2/", "src/a.jpg", "alias -> src/album"});
    QStringList paths;
    for (const QString& source : row.sources)
        paths << root_ + QLatin1Char('/') + source;
    const QString target = root_ + QLatin1Char('/') + QLatin1String(row.target);

    // The check is asked on its own first, then the engine has to come to the same result for the
    // job.
    EXPECT_EQ(TransferRefused(paths, target), row.refused);
    const Tree before = snapshot(root_);
    // Only a refused job is run twice: an accepted copy changes the tree.
    for (const TransferKind kind : {TransferKind::Copy, TransferKind::Move, TransferKind::Link}) {
        ScriptedPrompt prompt;
        const CopyReport report = TransferFiles({paths, target, kind}, prompt, knownPictures());
        EXPECT_EQ(report.refused, row.refused);
        // One kind is enough for an accepted job; the loop ends before the unchanged tree is
        // demanded.
        if (!row.refused)
            break;
        // A refusal comes before any work: even with one good source among the bad ones, nothing
        // is created or removed.
        EXPECT_EQ(snapshot(root_), before);
        EXPECT_FALSE(report.summary().isEmpty());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferRefusalTest,
    ::testing::Values(
        RefusalRow{"FolderOntoItself", {"src/album"}, "src/album", true},
        RefusalRow{"FolderIntoItsSubFolder", {"src/album"}, "src/album/sub", true},
        RefusalRow{"FolderIntoItsSubFolderThroughALink", {"src/album"}, "alias/sub", true},
        RefusalRow{"LinkedFolderIntoItsOwnSubFolder", {"alias/sub"}, "src/album/sub", true},
        RefusalRow{"FileOntoItsOwnFolder", {"src/a.jpg"}, "src", true},
        RefusalRow{"FileOntoItsOwnFolderThroughALink", {"alias/sub/x.jpg"}, "src/album/sub", true},
        RefusalRow{"OneBadSourceRefusesAll", {"src/a.jpg", "src/album"}, "src/album/sub", true},
        RefusalRow{"FolderIntoASiblingWithALongerName", {"src/album"}, "src/album2", false},
        RefusalRow{"FolderIntoItsParentsParent", {"src/album/sub"}, "src", false},
        RefusalRow{"ALinkToAFolderIntoThatFolder", {"alias"}, "src/album", false}),
    [](const ::testing::TestParamInfo<RefusalRow>& p) { return std::string(p.param.name); });
// clang-format on

// 200 MB, cancelled from the progress report half way: no partial file, the
// sources as they were.
TEST_F(TransferTest, CancelLeavesNoPartialFileAndEverySource) {
    QByteArray big(200 << 20, '\0');
    // Marks the start of each 4096-byte block with the low byte of its number, so the block at
    // 4096 starts with 1. The final comparison is then against more than plain zeros.
    for (qsizetype i = 0; i < big.size(); i += 4096)
        big[i] = char(i >> 12);
    ASSERT_TRUE(writeFile(src(QStringLiteral("big.tif")), big));
    makeTree(src(), {"after.jpg"});
    const Tree before = snapshot(src());
    // Both rounds use the same sources and target, which works only because a cancelled run leaves
    // the first as they were and the second empty.
    for (const TransferKind kind : {TransferKind::Copy, TransferKind::Move}) {
        std::atomic<bool> cancel{false};
        qint64 lastDone = 0;
        TransferOptions options;
        options.cancel = &cancel;
        options.progress = [&](qint64 done, qint64 total, const QString& current) {
            // The total covers both files from the first report on: 209715200 bytes and the 18 of
            // after.jpg. sizeof counts the closing zero, hence the minus 1.
            EXPECT_EQ(total, big.size() + qint64(sizeof "bytes of after.jpg") - 1);
            // after.jpg must never be reported, as the cancel comes while big.tif is still being
            // copied.
            EXPECT_EQ(current, QStringLiteral("big.tif"));
            lastDone = done;
            if (done > total / 2)
                cancel = true;
        };
        // Across file systems a move copies; the rename says so.
        options.rename = [](const QString&, const QString&, bool) { return EXDEV; };
        ScriptedPrompt prompt;

        const CopyReport report = run(kind, {"big.tif", "after.jpg"}, prompt, options);

        EXPECT_TRUE(report.cancelled);
        EXPECT_TRUE(report.failures.isEmpty()) << report.summary();
        // The engine has to look at the flag within a file; if it looked only between files,
        // big.tif would be finished first.
        EXPECT_LT(lastDone, big.size());
        // An empty target also rules out a leftover temporary file.
        EXPECT_EQ(snapshot(dst()), Tree{});
        EXPECT_EQ(readFile(src(QStringLiteral("big.tif"))), big);
        EXPECT_EQ(testing::namesOf(snapshot(src())), testing::namesOf(before));
    }
}

// A FIFO and a file that fails half way (/proc/self/mem) in the middle of a
// folder: the rest arrives, each failure is reported once, no temporary file
// stays and every source is kept.
TEST_F(TransferTest, AFailureInTheMiddleKeepsTheSourcesAndIsReported) {
    makeTree(src(), {"album/a.jpg", "album/z.jpg", "album/mem -> /proc/self/mem"});
    // Opening a FIFO for reading blocks until a writer comes, so an engine that treated it as a
    // plain file would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(src(QStringLiteral("album/pipe.jpg"))).constData(), 0644), 0);
    const Tree before = snapshot(src());
    ScriptedPrompt prompt;

    // Calls the engine directly, as run() would put src/ in front of the /proc path.
    const CopyReport copy = TransferFiles(
        {{src(QStringLiteral("album")), QStringLiteral("/proc/self/mem")}, dst(), TransferKind::Copy}, prompt,
        knownPictures());

    // Inside the album mem is a link and is copied as one without reading its target. Chosen
    // directly, /proc/self/mem is read as a file and fails.
    EXPECT_EQ(copy.copied, 3); // a.jpg, the link, z.jpg
    ASSERT_EQ(copy.failures.size(), 2) << copy.summary();
    EXPECT_TRUE(copy.failures[0].startsWith(QStringLiteral("pipe.jpg: "))) << copy.failures[0];
    EXPECT_TRUE(copy.failures[1].startsWith(QStringLiteral("mem: "))) << copy.failures[1];
    // The 5 are the 3 copied and the 2 failed ones; the failures follow in the order they came up.
    EXPECT_TRUE(copy.summary().startsWith(QStringLiteral("2 of 5 files could not be copied:\npipe.jpg: ")))
        << copy.summary();
    EXPECT_EQ(testing::namesOf(snapshot(dst())),
              (QStringList{"album", "album/a.jpg", "album/mem", "album/z.jpg"}));
    EXPECT_EQ(snapshot(src()), before);
}

} // namespace
} // namespace vistrel
