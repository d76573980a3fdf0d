// "Add a file": copying chosen pictures (and their notes) into a folder.
#include "browser/core/copy_files_in.h"
#include "browser/file_commands_test_support.h"
#include "browser/transfer_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {
namespace {

using testing::isRoot;
using testing::knownPictures;
using testing::readFile;
using testing::ScriptedPrompt;
using testing::writeFile;

// from/ holds the chosen files, to/ is the target folder.
class CopyFilesIntoTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without both
    // folders.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        ASSERT_TRUE(QDir(root_).mkpath(QStringLiteral("from")));
        ASSERT_TRUE(QDir(root_).mkpath(QStringLiteral("to")));
    }

    QString from(const QString& name) const { return root_ + QStringLiteral("/from/") + name; }
    QString to(const QString& name) const { return root_ + QStringLiteral("/to/") + name; }
    QString target() const { return root_ + QStringLiteral("/to"); }

    // Source files whose bytes are "new <name>".
    void makeSources(const QStringList& names) const {
        // ASSERT_TRUE leaves only this helper, not the calling test; the test still counts as
        // failed but goes on running. The macro also requires the helper to return void.
        for (const QString& name : names)
            ASSERT_TRUE(writeFile(from(name), "new " + name.toUtf8()));
    }
    // Target files whose bytes are "old <name>".
    void makeTargets(const QStringList& names) const {
        for (const QString& name : names)
            ASSERT_TRUE(writeFile(to(name), "old " + name.toUtf8()));
    }
    // Keeps the order of the names, which matters because questions and failures are expected in
    // the order of choice.
    QStringList sources(const QStringList& names) const {
        QStringList paths;
        for (const QString& name : names)
            paths << from(name);
        return paths;
    }

    // Shares its name with the folder getter above, but gives the bytes of one target file. An
    // empty optional never equals a byte array, so a comparison with the expected bytes fails if
    // there is nothing to compare.
    std::optional<QByteArray> target(const char* name) const { return readFile(to(QLatin1String(name))); }

    // Everything in the target folder, hidden files included.
    QStringList targetEntries() const {
        // Listing hidden entries as well makes a leftover temporary file with a leading dot show
        // up in the comparisons. The result is sorted by name, so expected lists must be sorted
        // too.
        return QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                        QDir::Name);
    }

    // Removes the whole tree when the fixture is destroyed.
    QTemporaryDir dir_;
    QString root_;
};

TEST_F(CopyFilesIntoTest, CopiesPicturesWithTheirNotesPermissionsAndTimes) {
    makeSources({"cat.jpg", "cat.nfo", "dog.png"});
    // A file created with the common umask of 022 gets 0644, so 0640 on the copy shows that the
    // permissions were carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(from(QStringLiteral("dog.png"))).constData(), 0640), 0);
    // A whole number of seconds far in the past: a copy that kept its own creation time could not
    // match it, and no fraction can be lost on the way.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        // setFileTime needs an open file. The block closes it again before the copy starts, so
        // that nothing touches the time afterwards.
        QFile dog(from(QStringLiteral("dog.png")));
        ASSERT_TRUE(dog.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dog.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    ScriptedPrompt prompt;

    // cat.nfo is not among the chosen files; it has to come along because it belongs to cat.jpg.
    const CopyReport report =
        CopyFilesInto(sources({"cat.jpg", "dog.png"}), target(), prompt, knownPictures());

    // Three files arrive but the count is 2, since notes are not counted.
    EXPECT_EQ(report.copied, 2);
    EXPECT_EQ(report.skipped, 0);
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(report.failures.isEmpty());
    EXPECT_TRUE(report.summary().isEmpty());
    EXPECT_EQ(targetEntries(), (QStringList{"cat.jpg", "cat.nfo", "dog.png"}));
    EXPECT_EQ(target("cat.jpg"), QByteArray("new cat.jpg"));
    EXPECT_EQ(target("cat.nfo"), QByteArray("new cat.nfo"));
    EXPECT_EQ(target("dog.png"), QByteArray("new dog.png"));
    EXPECT_EQ(QFileInfo(to(QStringLiteral("dog.png"))).permissions(),
              QFileInfo(from(QStringLiteral("dog.png"))).permissions());
    EXPECT_EQ(QFileInfo(to(QStringLiteral("dog.png"))).lastModified(), modified);
    EXPECT_EQ(target("cat.jpg"), readFile(from(QStringLiteral("cat.jpg"))));
}

// Enough files to flush them as a batch rather than one by one.
TEST_F(CopyFilesIntoTest, ManyFilesAllArriveWhole) {
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("picture %1.jpg").arg(i);
    makeSources(names);
    // 3 << 20 is 3 MiB, large enough that a copy made in smaller pieces needs several of them.
    QByteArray big(3 << 20, '\0');
    // The added i / 4096 makes neighbouring 4096-byte blocks differ: byte 0 is 0, while byte 4096
    // is 28672 + 1, which is 1 modulo 256. Without it each such block would be the same, and a
    // repeated or swapped one would go unnoticed.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    ASSERT_TRUE(writeFile(from(QStringLiteral("big.tif")), big));
    // Added only after makeSources has run, which would otherwise write its short text under this
    // name as well.
    names << QStringLiteral("big.tif");
    ScriptedPrompt prompt;

    const CopyReport report = CopyFilesInto(sources(names), target(), prompt, knownPictures());

    EXPECT_EQ(report.copied, names.size());
    EXPECT_TRUE(report.failures.isEmpty()) << report.summary().toStdString();
    QStringList expected = names;
    // Plain text order puts "picture 10.jpg" before "picture 2.jpg", so the order in which the
    // names were made does not match the listing.
    expected.sort();
    EXPECT_EQ(targetEntries(), expected);
    for (const QString& name : names)
        EXPECT_EQ(readFile(to(name)), readFile(from(name))) << name.toStdString();
}

// One scenario of name clashes: what lies in both folders, what is chosen, what the user answers,
// and what must be true afterwards. The rows below fill it by position, so a new or moved field
// means changing each of them.
struct ClashRow {
    const char* name;
    QStringList files;  // in the source folder
    QStringList chosen; // of those
    QStringList existing;
    // Holds one answer for each expected question; the rows in which nothing may be asked leave it
    // empty.
    std::deque<ClashAnswer> answers;
    // Names of the clashing files in the order of the questions, notes included.
    QStringList asked;
    QStringList replaced; // hold the new bytes afterwards; other existing ones the old
    QStringList added;    // were not there and now hold the new bytes
    // Counts pictures only. In "NoteClashAskedToo" the note is skipped, yet the row expects 1
    // copied and 0 skipped.
    int copied;
    // Leaves out files that a cancel cut off: in "CancelKeepsWhatWasCopied" a.jpg is copied, the
    // question about b.jpg is cancelled and c.jpg is never reached, which gives 1 copied and 0
    // skipped.
    int skipped;
    bool cancelled;
};

// GoogleTest finds this through the namespace of its argument and prints the row's name in
// messages instead of its raw bytes.
void PrintTo(const ClashRow& row, std::ostream* os) {
    *os << row.name;
}

// The fixture is already a ::testing::Test, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CopyClashTest : public CopyFilesIntoTest, public ::testing::WithParamInterface<ClashRow> {};

// Runs one row and then checks the questions, the counts and the bytes of each file. With
// "ReplaceAllAsksOnce", a.jpg raises the only question, b.jpg has no clash, and c.jpg is replaced
// on the strength of the first answer, so 3 files are copied after one question.
TEST_P(CopyClashTest, NeverReplacesWithoutAsking) {
    const ClashRow& row = GetParam();
    makeSources(row.files);
    makeTargets(row.existing);
    ScriptedPrompt prompt(row.answers);

    const CopyReport report = CopyFilesInto(sources(row.chosen), target(), prompt, knownPictures());

    EXPECT_EQ(prompt.asked, row.asked);
    EXPECT_EQ(report.copied, row.copied);
    EXPECT_EQ(report.skipped, row.skipped);
    EXPECT_EQ(report.cancelled, row.cancelled);
    EXPECT_TRUE(report.failures.isEmpty()) << report.summary().toStdString();
    // Built from existing plus added names, so the final listing check also catches a file that
    // should not be there, such as a note copied after a cancel.
    QStringList expected;
    for (const QString& name : row.existing) {
        // The "new " and "old " prefixes written by makeSources and makeTargets tell which side a
        // file's bytes came from, even though both files have the same name.
        const QByteArray bytes = (row.replaced.contains(name) ? "new " : "old ") + name.toUtf8();
        EXPECT_EQ(readFile(to(name)), bytes) << name.toStdString();
        expected << name;
    }
    for (const QString& name : row.added) {
        EXPECT_EQ(readFile(to(name)), "new " + name.toUtf8()) << name.toStdString();
        expected << name;
    }
    expected.sort();
    EXPECT_EQ(targetEntries(), expected);
}

using A = ClashAnswer;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Answers, CopyClashTest,
    ::testing::Values(
        //       name
        //       files in the source folder / chosen / existing in the target
        //       answers / asked / replaced / added / copied, skipped, cancelled
        ClashRow{"Replace",
                 {"a.jpg"}, {"a.jpg"}, {"a.jpg"},
                 {A::Replace}, {"a.jpg"}, {"a.jpg"}, {}, 1, 0, false},
        ClashRow{"Skip",
                 {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}, {"a.jpg"},
                 {A::Skip}, {"a.jpg"}, {}, {"b.jpg"}, 1, 1, false},
        ClashRow{"ReplaceAllAsksOnce",
                 {"a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "c.jpg"},
                 {A::ReplaceAll}, {"a.jpg"}, {"a.jpg", "c.jpg"}, {"b.jpg"}, 3, 0, false},
        ClashRow{"CancelKeepsWhatWasCopied",
                 {"a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "b.jpg", "c.jpg"}, {"b.jpg"},
                 {A::Cancel}, {"b.jpg"}, {}, {"a.jpg"}, 1, 0, true},
        ClashRow{"NoteClashAskedToo",
                 {"cat.jpg", "cat.nfo"}, {"cat.jpg"}, {"cat.nfo"},
                 {A::Skip}, {"cat.nfo"}, {}, {"cat.jpg"}, 1, 0, false},
        ClashRow{"NoteReplacedOnRequest",
                 {"cat.jpg", "cat.nfo"}, {"cat.jpg"}, {"cat.nfo"},
                 {A::Replace}, {"cat.nfo"}, {"cat.nfo"}, {"cat.jpg"}, 1, 0, false},
        ClashRow{"ReplaceAllCoversNotes",
                 {"cat.jpg", "cat.nfo"}, {"cat.jpg"}, {"cat.jpg", "cat.nfo"},
                 {A::ReplaceAll}, {"cat.jpg"}, {"cat.jpg", "cat.nfo"}, {}, 1, 0, false},
        ClashRow{"CancelAtTheNoteKeepsThePicture",
                 {"cat.jpg", "cat.nfo", "dog.jpg"}, {"cat.jpg", "dog.jpg"}, {"cat.nfo"},
                 {A::Cancel}, {"cat.nfo"}, {}, {"cat.jpg"}, 1, 0, true},
        // cat.jpg and cat.png share cat.nfo: the target's note may be the
        // other picture's, so it stays, unasked.
        ClashRow{"SharedNoteNeverReplaces",
                 {"cat.jpg", "cat.png", "cat.nfo"}, {"cat.jpg"}, {"cat.nfo"},
                 {}, {}, {}, {"cat.jpg"}, 1, 0, false},
        ClashRow{"SharedNoteCopiedWhereThereIsNone",
                 {"cat.jpg", "cat.png", "cat.nfo"}, {"cat.jpg"}, {},
                 {}, {}, {}, {"cat.jpg", "cat.nfo"}, 1, 0, false}),
    [](const ::testing::TestParamInfo<ClashRow>& p) { return std::string(p.param.name); });
// clang-format on

TEST_F(CopyFilesIntoTest, ASharedNoteCopiedForOnePictureIsNotAskedAboutForTheOther) {
    // Copying cat.jpg brings cat.nfo along, so the note is already in the target when cat.png is
    // handled. It came from this same run, and no question may be asked about it.
    makeSources({"cat.jpg", "cat.png", "cat.nfo"});
    ScriptedPrompt prompt;
    const CopyReport report =
        CopyFilesInto(sources({"cat.jpg", "cat.png"}), target(), prompt, knownPictures());
    EXPECT_EQ(report.copied, 2);
    EXPECT_TRUE(report.failures.isEmpty()) << report.summary().toStdString();
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(targetEntries(), (QStringList{"cat.jpg", "cat.nfo", "cat.png"}));
}

TEST_F(CopyFilesIntoTest, AFileFromTheTargetFolderItselfIsSkipped) {
    makeTargets({"a.jpg", "a.nfo"});
    // The link gives the target folder a second spelling. Comparing path texts would take
    // alias/a.jpg for a different file, and copying it would mean writing a file over itself.
    ASSERT_TRUE(QFile::link(target(), root_ + QStringLiteral("/alias")));
    ScriptedPrompt prompt;

    const CopyReport report =
        CopyFilesInto({to(QStringLiteral("a.jpg")), root_ + QStringLiteral("/alias/a.jpg")}, target(), prompt,
                      knownPictures());

    // Both spellings count as skipped, not as failures, and the prompt is not used.
    EXPECT_EQ(report.skipped, 2);
    EXPECT_EQ(report.copied, 0);
    EXPECT_TRUE(report.failures.isEmpty());
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(target("a.jpg"), QByteArray("old a.jpg"));
    EXPECT_EQ(targetEntries(), (QStringList{"a.jpg", "a.nfo"}));
}

TEST_F(CopyFilesIntoTest, FilesThatCannotBeReadAreReportedOnceAtTheEnd) {
    // locked.jpg is written in any case but chosen only when the test does not run as root.
    makeSources({"good.jpg", "locked.jpg"});
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a copy
    // that opened it like an ordinary file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(from(QStringLiteral("pipe.jpg"))).constData(), 0644), 0);
    QStringList chosen = sources({"missing.jpg", "pipe.jpg", "good.jpg"});
    QStringList failing = {"missing.jpg", "pipe.jpg"};
    // Root can read a file of mode 0, so for root this file would be copied and not fail.
    if (!isRoot()) {
        ASSERT_EQ(::chmod(QFile::encodeName(from(QStringLiteral("locked.jpg"))).constData(), 0), 0);
        chosen << from(QStringLiteral("locked.jpg"));
        failing << QStringLiteral("locked.jpg");
    }
    // A character device outside the source folder; the report names it by its file name, "null".
    chosen << QStringLiteral("/dev/null");
    failing << QStringLiteral("null");
    ScriptedPrompt prompt;

    const CopyReport report = CopyFilesInto(chosen, target(), prompt, knownPictures());

    // good.jpg stands after two failing files, so the count shows that a failure does not end the
    // run.
    EXPECT_EQ(report.copied, 1);
    // Fatal because the loop below indexes failures by the length of the expected list.
    ASSERT_EQ(report.failures.size(), failing.size()) << report.summary().toStdString();
    for (qsizetype i = 0; i < failing.size(); ++i)
        EXPECT_TRUE(report.failures[i].startsWith(failing[i] + QStringLiteral(": ")))
            << report.failures[i].toStdString();
    // The total counts the chosen files, not only the failing ones: without root that is "4 of 5
    // files", and with root, where locked.jpg is left out, "3 of 4 files".
    EXPECT_EQ(report.summary(),
              QStringLiteral("%1 of %2 files could not be copied:\n").arg(failing.size()).arg(chosen.size()) +
                  report.failures.join(u'\n'));
    EXPECT_EQ(targetEntries(), QStringList{"good.jpg"});
    ::chmod(QFile::encodeName(from(QStringLiteral("locked.jpg"))).constData(), 0644);
}

// Reading /proc/self/mem from its start fails in the middle of the copy: the
// old file must survive and no temporary file may stay.
TEST_F(CopyFilesIntoTest, AFailedCopyOverAnExistingFileKeepsTheOldOne) {
    makeTargets({"mem"});
    // The existing file causes a clash first, so the answer must be Replace for the copy to be
    // tried at all.
    ScriptedPrompt prompt({ClashAnswer::Replace});

    const CopyReport report =
        CopyFilesInto({QStringLiteral("/proc/self/mem")}, target(), prompt, knownPictures());

    EXPECT_EQ(report.copied, 0);
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_TRUE(report.failures[0].startsWith(QStringLiteral("mem: "))) << report.failures[0].toStdString();
    EXPECT_EQ(target("mem"), QByteArray("old mem"));
    EXPECT_EQ(targetEntries(), QStringList{"mem"});
}

TEST_F(CopyFilesIntoTest, AFolderOfTheSameNameInTheTargetIsAFailure) {
    makeSources({"a.jpg"});
    // The inner folder makes a.jpg a folder with content, and its survival at the end shows that
    // the folder was not cleared away to make room for the picture.
    ASSERT_TRUE(QDir().mkpath(to(QStringLiteral("a.jpg/inner"))));
    ScriptedPrompt prompt;

    const CopyReport report = CopyFilesInto(sources({"a.jpg"}), target(), prompt, knownPictures());

    EXPECT_EQ(report.copied, 0);
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_TRUE(report.failures[0].startsWith(QStringLiteral("a.jpg: ")));
    EXPECT_TRUE(QFileInfo::exists(to(QStringLiteral("a.jpg/inner"))));
}

TEST_F(CopyFilesIntoTest, ATargetThatCannotTakeFilesFailsEveryFile) {
    makeSources({"a.jpg", "b.jpg"});
    ScriptedPrompt prompt;

    // /proc is an existing folder in which not even root can create ordinary files, so the test
    // works the same for each user.
    const CopyReport report =
        CopyFilesInto(sources({"a.jpg", "b.jpg"}), QStringLiteral("/proc"), prompt, knownPictures());

    EXPECT_EQ(report.copied, 0);
    EXPECT_EQ(report.failures.size(), 2);
    EXPECT_TRUE(report.summary().startsWith(QStringLiteral("2 of 2 files could not be copied:\na.jpg: ")));
}

TEST_F(CopyFilesIntoTest, AFileChosenTwiceIsAskedAboutTheSecondTime) {
    makeSources({"a.jpg"});
    // The first a.jpg arrives without a question. The second one then meets it as an existing file
    // and takes this answer, which gives 1 copied and 1 skipped. A picture from the same run is
    // thus asked about, unlike a shared note.
    ScriptedPrompt prompt({ClashAnswer::Skip});

    const CopyReport report = CopyFilesInto(sources({"a.jpg", "a.jpg"}), target(), prompt, knownPictures());

    EXPECT_EQ(report.copied, 1);
    EXPECT_EQ(report.skipped, 1);
    EXPECT_EQ(prompt.asked, QStringList{"a.jpg"});
    EXPECT_EQ(targetEntries(), QStringList{"a.jpg"});
}

} // namespace
} // namespace vistrel
