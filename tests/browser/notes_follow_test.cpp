// A picture's note follows it when it is renamed, moved or trashed, unless
// another picture of its folder shares the note.
#include "browser/core/notes_follow.h"
#include "browser/file_commands_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace vistrel {
namespace {

using testing::readFile;
using testing::ScopedEnv;
using testing::writeFile;

// The table is a local that ends with this call, so the returned predicate must not refer back to
// it.
IsPicture knownPictures() {
    MediaKindRows table;
    FillMediaKindTable(table);
    return PicturesOf(table);
}

// Gives each test a fresh temporary folder. Since make writes a file's own name into it, the bytes
// found after a rename tell which file ended up there: a dog.jpg holding "cat.jpg" is the renamed
// cat.
class NotesFollowTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test works with an empty
    // root_.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
    }

    QString at(const QString& name) const { return root_ + u'/' + name; }

    // Files whose bytes are their names, and folders for names ending in "/".
    void make(const QStringList& names) const {
        for (const QString& name : names) {
            if (name.endsWith(u'/'))
                ASSERT_TRUE(QDir().mkpath(at(name)));
            else
                ASSERT_TRUE(writeFile(at(name), name.toUtf8()));
        }
    }

    // Each named file holds its original bytes.
    void expectUntouched(const QStringList& names) const {
        for (const QString& name : names)
            EXPECT_EQ(readFile(at(name)), std::optional<QByteArray>(name.toUtf8())) << name.toStdString();
    }

    QTemporaryDir dir_;
    QString root_;
};

// One case for NoteToMoveWith. The names are relative to the test folder; files goes to make, so a
// trailing "/" there stands for a folder.
struct MoveRow {
    const char* name;
    QStringList files;
    QString picture;
    QString destination;
    QString note; // empty: the note stays
};

// GoogleTest finds this overload by the type's namespace and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const MoveRow& row, std::ostream* os) {
    *os << row.name;
}

// WithParamInterface adds GetParam to the existing fixture, so the parameterized cases keep the
// temporary folder and its helpers.
class NoteToMoveWithTest : public NotesFollowTest, public ::testing::WithParamInterface<MoveRow> {};

TEST_P(NoteToMoveWithTest, DecidesWhetherTheNoteGoesAlong) {
    const MoveRow& row = GetParam();
    make(row.files);
    // Only the decision is tested: no rename takes place, and the destination file does not exist.
    // For "sub/cat.jpg" just its folder has been made.
    const std::optional<QString> note = NoteToMoveWith(at(row.picture), at(row.destination), knownPictures());
    // The empty note must be turned into nullopt before at() is used, because at() would make the
    // folder path with a trailing slash out of it.
    EXPECT_EQ(note, row.note.isEmpty() ? std::nullopt : std::optional<QString>(at(row.note)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteToMoveWithTest,
    ::testing::Values(
        MoveRow{"OwnNote", {"cat.jpg", "cat.nfo"}, "cat.jpg", "dog.jpg", "cat.nfo"},
        MoveRow{"IntoAnotherFolder", {"cat.jpg", "cat.nfo", "sub/"}, "cat.jpg", "sub/cat.jpg", "cat.nfo"},
        MoveRow{"SharedWithAnotherPicture", {"cat.jpg", "cat.png", "cat.nfo"}, "cat.jpg", "dog.jpg", ""},
        MoveRow{"SharedWithAPictureInCapitals", {"cat.jpg", "cat.PNG", "cat.nfo"}, "cat.jpg", "dog.jpg", ""},
        MoveRow{
            "SameBaseNameButNoPicture", {"cat.jpg", "cat.txt", "cat.nfo"}, "cat.jpg", "dog.jpg", "cat.nfo"},
        MoveRow{
            "SameBaseNameButAFolder", {"cat.jpg", "cat.png/", "cat.nfo"}, "cat.jpg", "dog.jpg", "cat.nfo"},
        MoveRow{
            "LongerNameIsNoSharer", {"cat.jpg", "cat.tar.png", "cat.nfo"}, "cat.jpg", "dog.jpg", "cat.nfo"},
        MoveRow{"NoNote", {"cat.jpg"}, "cat.jpg", "dog.jpg", ""},
        MoveRow{"NoteIsAFolder", {"cat.jpg", "cat.nfo/"}, "cat.jpg", "dog.jpg", ""},
        MoveRow{"OnlyTheExtensionChanges", {"cat.jpg", "cat.nfo"}, "cat.jpg", "cat.png", ""},
        MoveRow{"NotAPicture", {"readme.txt", "readme.nfo"}, "readme.txt", "notes.txt", ""}),
    [](const ::testing::TestParamInfo<MoveRow>& p) { return std::string(p.param.name); });

// Records each note it is asked about and gives a fixed answer. The callback holds this object's
// address, so the object must outlive it and stay in place; answer is read at the time of the
// call. By default it declines.
struct AnswerCounter {
    bool answer = false;
    QStringList asked;
    ReplaceNote callback() {
        return [this](const QString& note) {
            asked << note;
            return answer;
        };
    }
};

TEST_F(NotesFollowTest, RenameTakesTheNoteAlong) {
    make({"cat.jpg", "cat.nfo"});
    AnswerCounter replace;
    const RenameOutcome outcome = RenamePicture(at(QStringLiteral("cat.jpg")), QStringLiteral("dog.jpg"),
                                                knownPictures(), replace.callback());
    ASSERT_TRUE(outcome.renamed) << outcome.error.toStdString();
    EXPECT_EQ(outcome.newPath, at(QStringLiteral("dog.jpg")));
    EXPECT_TRUE(outcome.noteMoved);
    EXPECT_TRUE(outcome.noteError.isEmpty());
    EXPECT_EQ(readFile(at(QStringLiteral("dog.jpg"))), QByteArray("cat.jpg"));
    EXPECT_EQ(readFile(at(QStringLiteral("dog.nfo"))), QByteArray("cat.nfo"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("cat.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("cat.nfo"))));
    // There was no dog.nfo in the way, so the question must not come up.
    EXPECT_TRUE(replace.asked.isEmpty());
}

TEST_F(NotesFollowTest, RenameLeavesASharedNoteWithTheOtherPicture) {
    make({"cat.jpg", "cat.png", "cat.nfo"});
    AnswerCounter replace;
    const RenameOutcome outcome = RenamePicture(at(QStringLiteral("cat.jpg")), QStringLiteral("dog.jpg"),
                                                knownPictures(), replace.callback());
    ASSERT_TRUE(outcome.renamed);
    EXPECT_FALSE(outcome.noteMoved);
    // The note still serves cat.png, so it keeps both its name and its bytes while cat.jpg alone
    // becomes dog.jpg.
    expectUntouched({"cat.png", "cat.nfo"});
    EXPECT_EQ(readFile(at(QStringLiteral("dog.jpg"))), QByteArray("cat.jpg"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("dog.nfo"))));
}

// A picture in the way is refused outright, unlike a note in the way, which leads to a question.
TEST_F(NotesFollowTest, RenameOntoAnExistingNameIsRefusedAndKeepsBoth) {
    make({"cat.jpg", "cat.nfo", "dog.jpg"});
    AnswerCounter replace;
    const RenameOutcome outcome = RenamePicture(at(QStringLiteral("cat.jpg")), QStringLiteral("dog.jpg"),
                                                knownPictures(), replace.callback());
    EXPECT_FALSE(outcome.renamed);
    EXPECT_EQ(outcome.error,
              QStringLiteral("Cannot rename \"cat.jpg\": a file named \"dog.jpg\" exists already."));
    expectUntouched({"cat.jpg", "cat.nfo", "dog.jpg"});
    // Shows that the refusal comes before the note is touched: no dog.nfo may be left from a
    // rename that did not happen.
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("dog.nfo"))));
}

TEST_F(NotesFollowTest, RenameOntoAnExistingFolderIsRefused) {
    make({"cat.jpg", "dog.jpg/"});
    // An empty callback will do, since there is no note here that could clash with another.
    const RenameOutcome outcome =
        RenamePicture(at(QStringLiteral("cat.jpg")), QStringLiteral("dog.jpg"), knownPictures(), {});
    EXPECT_FALSE(outcome.renamed);
    expectUntouched({"cat.jpg"});
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("dog.jpg"))).isDir());
}

// The target exists here too, but it is the picture itself, so this counts as a success and not as
// a name already taken.
TEST_F(NotesFollowTest, RenameToTheSameNameChangesNothing) {
    make({"cat.jpg", "cat.nfo"});
    const RenameOutcome outcome =
        RenamePicture(at(QStringLiteral("cat.jpg")), QStringLiteral("cat.jpg"), knownPictures(), {});
    EXPECT_TRUE(outcome.renamed);
    EXPECT_TRUE(outcome.error.isEmpty());
    expectUntouched({"cat.jpg", "cat.nfo"});
}

TEST_F(NotesFollowTest, RenameOfAMissingPictureFails) {
    const RenameOutcome outcome =
        RenamePicture(at(QStringLiteral("cat.jpg")), QStringLiteral("dog.jpg"), knownPictures(), {});
    EXPECT_FALSE(outcome.renamed);
    // Only the start of the message is compared; what follows the full stop is left open and
    // printed on failure.
    EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Cannot rename \"cat.jpg\" to \"dog.jpg\". ")))
        << outcome.error.toStdString();
}

struct BadNameRow {
    const char* name;
    QString newName;
    QString error;
};

void PrintTo(const BadNameRow& row, std::ostream* os) {
    *os << row.name;
}

class BadNameTest : public NotesFollowTest, public ::testing::WithParamInterface<BadNameRow> {};

TEST_P(BadNameTest, IsRefusedWithItsReasonAndNothingMoves) {
    // The folder sub exists, so "sub/dog.jpg" would be a usable path. The slash itself must be the
    // reason for the refusal, not a missing folder.
    make({"cat.jpg", "cat.nfo", "sub/"});
    const RenameOutcome outcome =
        RenamePicture(at(QStringLiteral("cat.jpg")), GetParam().newName, knownPictures(), {});
    EXPECT_FALSE(outcome.renamed);
    EXPECT_EQ(outcome.error, GetParam().error);
    expectUntouched({"cat.jpg", "cat.nfo"});
    // Hidden entries are listed as well, so a stray file under an unexpected name would show up.
    // The expected order relies on QDir sorting by name by default.
    EXPECT_EQ(QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("cat.jpg"), QStringLiteral("cat.nfo"), QStringLiteral("sub")}));
    EXPECT_TRUE(QDir(at(QStringLiteral("sub"))).isEmpty());
}

// The null character sits in the middle of the name, after "dog". Passed on as a C string, the
// name would end there and the file would be called "dog", so it has to be refused beforehand.
INSTANTIATE_TEST_SUITE_P(
    Names, BadNameTest,
    ::testing::Values(
        BadNameRow{"Empty", QString(), QStringLiteral("A file name cannot be empty.")},
        BadNameRow{"Slash", QStringLiteral("sub/dog.jpg"),
                   QStringLiteral("A file name cannot contain \"/\".")},
        BadNameRow{"Dot", QStringLiteral("."), QStringLiteral("\".\" cannot be used as a file name.")},
        BadNameRow{"DotDot", QStringLiteral(".."), QStringLiteral("\"..\" cannot be used as a file name.")},
        BadNameRow{"NullCharacter", QStringLiteral("dog") + QChar(0) + QStringLiteral(".jpg"),
                   QStringLiteral("A file name cannot contain a null character.")}),
    [](const ::testing::TestParamInfo<BadNameRow>& p) { return std::string(p.param.name); });

// "dog.nfo" exists without a dog picture: renaming cat.jpg to dog.jpg asks.
struct ClashRow {
    const char* name;
    bool replace;
};

void PrintTo(const ClashRow& row, std::ostream* os) {
    *os << row.name;
}

class NoteClashTest : public NotesFollowTest, public ::testing::WithParamInterface<ClashRow> {};

TEST_P(NoteClashTest, AsksBeforeReplacingANoteAndRenamesThePictureEitherWay) {
    make({"cat.jpg", "cat.nfo", "dog.nfo"});
    AnswerCounter replace;
    // Must be set before RenamePicture runs, as the callback reads it when asked.
    replace.answer = GetParam().replace;
    const RenameOutcome outcome = RenamePicture(at(QStringLiteral("cat.jpg")), QStringLiteral("dog.jpg"),
                                                knownPictures(), replace.callback());
    ASSERT_TRUE(outcome.renamed);
    // Asked exactly once, and with the full path of the note that would be lost, not of the one
    // that is moving.
    EXPECT_EQ(replace.asked, QStringList{at(QStringLiteral("dog.nfo"))});
    EXPECT_EQ(readFile(at(QStringLiteral("dog.jpg"))), QByteArray("cat.jpg"));
    EXPECT_EQ(outcome.noteMoved, GetParam().replace);
    EXPECT_TRUE(outcome.noteError.isEmpty());
    if (GetParam().replace) {
        EXPECT_EQ(readFile(at(QStringLiteral("dog.nfo"))), QByteArray("cat.nfo"));
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("cat.nfo"))));
    } else {
        // After declining, cat.nfo stays behind under its old name although its picture is now
        // dog.jpg. That is the user's choice, so noteError stays empty above.
        expectUntouched({"cat.nfo", "dog.nfo"});
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, NoteClashTest,
                         ::testing::Values(ClashRow{"Replaced", true}, ClashRow{"Declined", false}),
                         [](const ::testing::TestParamInfo<ClashRow>& p) {
                             return std::string(p.param.name);
                         });

// Points HOME and XDG_DATA_HOME into the temporary folder, so that the tests fill a trash of their
// own and not the one of the user running them.
class TrashPictureTest : public NotesFollowTest {
protected:
    void SetUp() override {
        // Has to come first: it sets root_, and with root_ still empty the two variables would
        // name paths outside the temporary folder.
        NotesFollowTest::SetUp();
        home_.emplace("HOME", QFile::encodeName(root_));
        data_.emplace("XDG_DATA_HOME", QFile::encodeName(root_ + QStringLiteral("/data")));
    }

    // Follows the desktop trash layout, where the data folder's Trash/files holds the trashed
    // items. The name is unchanged as long as the trash has no item of that name.
    QString trashed(const QString& name) const { return root_ + QStringLiteral("/data/Trash/files/") + name; }

    // Optional because the values depend on root_, which is known only in SetUp. As members of the
    // derived class they are destroyed before the base's dir_, and so before the folder they name
    // is removed.
    std::optional<ScopedEnv> home_;
    std::optional<ScopedEnv> data_;
};

TEST_F(TrashPictureTest, TheNoteGoesToTheTrashWithItsPicture) {
    make({"cat.jpg", "cat.nfo", "dog.jpg"});
    const TrashPictureOutcome outcome = TrashPicture(at(QStringLiteral("cat.jpg")), knownPictures());
    ASSERT_TRUE(outcome.picture.trashed) << outcome.picture.error.toStdString();
    // note is dereferenced below, so the test must stop here if it has no value.
    ASSERT_TRUE(outcome.note.has_value());
    ASSERT_TRUE(outcome.note->trashed) << outcome.note->error.toStdString();
    EXPECT_EQ(outcome.picture.trashPath, trashed(QStringLiteral("cat.jpg")));
    EXPECT_EQ(outcome.note->trashPath, trashed(QStringLiteral("cat.nfo")));
    EXPECT_EQ(readFile(trashed(QStringLiteral("cat.nfo"))), QByteArray("cat.nfo"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("cat.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("cat.nfo"))));
    expectUntouched({"dog.jpg"});
}

TEST_F(TrashPictureTest, ASharedNoteStays) {
    make({"cat.jpg", "cat.png", "cat.nfo"});
    const TrashPictureOutcome outcome = TrashPicture(at(QStringLiteral("cat.jpg")), knownPictures());
    ASSERT_TRUE(outcome.picture.trashed);
    // No value means that trashing the note was not tried at all; a failed try would have a value
    // whose trashed is false.
    EXPECT_FALSE(outcome.note.has_value());
    expectUntouched({"cat.png", "cat.nfo"});
}

TEST_F(TrashPictureTest, WhenThePictureCannotGoItsNoteStaysToo) {
    // Only the note is made, so trashing cat.jpg fails for want of a file. The note must then not
    // go to the trash by itself.
    make({"cat.nfo"});
    const TrashPictureOutcome outcome = TrashPicture(at(QStringLiteral("cat.jpg")), knownPictures());
    EXPECT_FALSE(outcome.picture.trashed);
    EXPECT_FALSE(outcome.note.has_value());
    expectUntouched({"cat.nfo"});
}

} // namespace
} // namespace vistrel
