// Deleting means the desktop trash, and a trash that cannot take an item
// deletes nothing.
#include "browser/core/desktop_trash.h"
#include "browser/file_commands_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace vistrel {
namespace {

using testing::readFile;
using testing::ScopedEnv;
using testing::writeFile;

// The home folder and the data folder live in one temporary folder, so the
// item and the home trash share a volume; the data folder does not exist yet.
class DesktopTrashTest : public ::testing::Test {
protected:
    // Both variables must be set before MoveToTrash is called, or the tests would work on the real
    // home trash of whoever runs them.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        ASSERT_TRUE(QDir(root_).mkpath(QStringLiteral("home/pictures")));
        home_.emplace("HOME", QFile::encodeName(root_ + QStringLiteral("/home")));
        data_.emplace("XDG_DATA_HOME", QFile::encodeName(dataFolder()));
    }

    QString dataFolder() const { return root_ + QStringLiteral("/data"); }
    QString pictures() const { return root_ + QStringLiteral("/home/pictures"); }

    QTemporaryDir dir_;
    QString root_;
    // Optional because the values depend on root_, which is known only in SetUp. Members are
    // destroyed in reverse order, so both are gone before dir_ removes the folder they point to.
    std::optional<ScopedEnv> home_;
    std::optional<ScopedEnv> data_;
};

TEST_F(DesktopTrashTest, AFileGoesToTheHomeTrashWithItsInfo) {
    const QString file = pictures() + QStringLiteral("/cat.jpg");
    ASSERT_TRUE(writeFile(file, "cat"));

    const TrashOutcome outcome = MoveToTrash(file);

    ASSERT_TRUE(outcome.trashed) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_EQ(QFileInfo(outcome.trashPath).absolutePath(), dataFolder() + QStringLiteral("/Trash/files"));
    EXPECT_EQ(readFile(outcome.trashPath), QByteArray("cat"));
    EXPECT_FALSE(QFileInfo::exists(file));
    // The info file is named after the item's name in the trash, not its old one, because a trash
    // may rename an item whose name is already taken there.
    const auto info = readFile(dataFolder() + QStringLiteral("/Trash/info/") +
                               QFileInfo(outcome.trashPath).fileName() + QStringLiteral(".trashinfo"));
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->contains("[Trash Info]"));
    // The original path is stored percent-encoded with its slashes kept, hence the "/" passed as
    // the character to leave alone.
    EXPECT_TRUE(info->contains(QByteArray(QByteArray("Path=") + QUrl::toPercentEncoding(file, "/"))))
        << info->toStdString();
}

TEST_F(DesktopTrashTest, AFolderGoesToTheTrashWithWhatItHolds) {
    const QString folder = pictures() + QStringLiteral("/holiday");
    // A nested folder with a space in its name, so the check covers more than the top level of
    // what was moved.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/day 1")));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/day 1/beach.jpg"), "beach"));

    const TrashOutcome outcome = MoveToTrash(folder);

    ASSERT_TRUE(outcome.trashed) << outcome.error.toStdString();
    EXPECT_EQ(QFileInfo(outcome.trashPath).absolutePath(), dataFolder() + QStringLiteral("/Trash/files"));
    EXPECT_EQ(readFile(outcome.trashPath + QStringLiteral("/day 1/beach.jpg")), QByteArray("beach"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(DesktopTrashTest, AMissingFileIsAFailureThatSaysSo) {
    const TrashOutcome outcome = MoveToTrash(pictures() + QStringLiteral("/nothing.jpg"));
    EXPECT_FALSE(outcome.trashed);
    EXPECT_TRUE(outcome.trashPath.isEmpty());
    // The message quotes the bare file name, not the whole path. Only its start is compared,
    // because the reason that follows can vary.
    EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Cannot move \"nothing.jpg\" to the trash. ")))
        << outcome.error.toStdString();
}

// Without a data folder Qt 6.4 moves the item under the working folder and
// calls that a success; the item must come back.
TEST_F(DesktopTrashTest, ADataFolderThatCannotBeMadeDeletesNothing) {
    // An ordinary file in the place of a parent folder: nothing can be created below it, not even
    // by root, whereas missing permissions would not stop root.
    ASSERT_TRUE(writeFile(root_ + QStringLiteral("/not-a-folder"), "x"));
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(root_ + QStringLiteral("/not-a-folder/data")));
    ASSERT_TRUE(QDir().mkpath(root_ + QStringLiteral("/work")));
    // Makes a folder of the test's own the working folder, so that anything left behind by a stray
    // move lands where the last two checks look for it.
    testing::ScopedCurrentFolder work(root_ + QStringLiteral("/work"));
    const QString file = pictures() + QStringLiteral("/cat.jpg");
    ASSERT_TRUE(writeFile(file, "cat"));

    const TrashOutcome outcome = MoveToTrash(file);

    EXPECT_FALSE(outcome.trashed);
    EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Cannot move \"cat.jpg\" to the trash. ")))
        << outcome.error.toStdString();
    EXPECT_EQ(readFile(file), QByteArray("cat"));
    EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/work/files/cat.jpg")));
    EXPECT_FALSE(QFileInfo::exists(root_ + QStringLiteral("/work/info/cat.jpg.trashinfo")));
}

// Where the move itself claims to have put the item.
struct MoverRow {
    const char* name;
    QString movedTo; // below the fixture's folder; empty: the move fails
    bool accepted;
};

void PrintTo(const MoverRow& row, std::ostream* os) {
    *os << row.name;
}

// Inherits the temporary home and data folders, so the places in the rows are real paths below
// root_.
class TrashPlaceTest : public DesktopTrashTest, public ::testing::WithParamInterface<MoverRow> {};

// A move that reports success is accepted only when the item lies directly in a files folder of a
// real trash. "data/Trash/files/cat.jpg" passes, while "data/Trash/files/deeper/cat.jpg" is one
// level too deep. "home/.Trash-0/files/cat.jpg" has the name of a volume's trash, but such a trash
// belongs at the top of a volume and home is only a folder.
TEST_P(TrashPlaceTest, OnlyATrashFilesFolderCounts) {
    const MoverRow& row = GetParam();
    const QString file = pictures() + QStringLiteral("/cat.jpg");
    ASSERT_TRUE(writeFile(file, "cat"));
    const QString target = root_ + u'/' + row.movedTo;
    // Stands in for the desktop's own move. It really renames the file and truthfully reports
    // where it went, so the verdict depends on how MoveToTrash judges newPath.
    const TrashMover mover = [&](const QString& path) {
        TrashMove move;
        // Leaves the move unmarked as done and gives only a reason, which must turn up at the end
        // of the error text.
        if (row.movedTo.isEmpty()) {
            move.reason = QStringLiteral("The trash is full.");
            return move;
        }
        // A rename does not create missing folders, so the parent has to be made first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        move.moved = QFile::rename(path, target);
        move.newPath = target;
        return move;
    };

    const TrashOutcome outcome = MoveToTrash(file, mover);

    EXPECT_EQ(outcome.trashed, row.accepted) << outcome.error.toStdString();
    if (row.accepted) {
        EXPECT_EQ(outcome.trashPath, target);
        EXPECT_FALSE(QFileInfo::exists(file));
    } else {
        EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Cannot move \"cat.jpg\" to the trash. ")));
        // For the refused places the file had already been moved away, so finding its bytes here
        // shows that it was brought back.
        EXPECT_EQ(readFile(file), QByteArray("cat"));
    }
    // With an empty movedTo, target is only root_ with a slash, which exists anyway, so the check
    // that nothing is left there applies only to the other refused rows.
    if (row.movedTo.isEmpty()) {
        EXPECT_TRUE(outcome.error.endsWith(QStringLiteral("The trash is full.")));
    } else if (!row.accepted) {
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, TrashPlaceTest,
    ::testing::Values(
        MoverRow{"HomeTrash", QStringLiteral("data/Trash/files/cat.jpg"), true},
        MoverRow{"HomeTrashInfoFolder", QStringLiteral("data/Trash/info/cat.jpg"), false},
        MoverRow{"BelowTheHomeTrashFiles", QStringLiteral("data/Trash/files/deeper/cat.jpg"), false},
        MoverRow{"WorkingFolder", QStringLiteral("work/files/cat.jpg"), false},
        MoverRow{"FolderNamedLikeAVolumeTrash", QStringLiteral("home/.Trash-0/files/cat.jpg"), false},
        MoverRow{"MoveFailed", QString(), false}),
    [](const ::testing::TestParamInfo<MoverRow>& p) { return std::string(p.param.name); });

} // namespace
} // namespace vistrel
