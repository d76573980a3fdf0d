// Which folder and file commands a node of the folder tree allows.
#include "browser/core/file_commands_state.h"
#include "browser/file_commands_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

// GoogleTest looks this up through the namespace of the argument, a search that does not enter an
// unnamed namespace, so it has to stay outside the one below.
void PrintTo(const FolderCommandState& s, std::ostream* os) {
    *os << "{addFolder " << s.canAddFolder << ", rename " << s.canRenameFolder << ", delete "
        << s.canDeleteFolder << ", addFile " << s.canAddFile << "}";
}

// Needed by EXPECT_EQ. A field added to the state must be added here, in PrintTo and in pack and
// unpack, or a difference in it goes unseen.
bool operator==(const FolderCommandState& a, const FolderCommandState& b) {
    return a.canAddFolder == b.canAddFolder && a.canRenameFolder == b.canRenameFolder &&
           a.canDeleteFolder == b.canDeleteFolder && a.canAddFile == b.canAddFile;
}

namespace {

using testing::isRoot;
using testing::runAsUnprivileged;
using testing::ScopedEnv;

// These constants are filled by position: add folder, rename, delete, add file. Reordering the
// fields of the state would silently change their meaning.
constexpr FolderCommandState Nothing{};
constexpr FolderCommandState Everything{true, true, true, true};
constexpr FolderCommandState AddOnly{true, false, false, true};
// Adding needs write access to the folder itself, while renaming and deleting need it in the
// parent. So readonly (0555) inside parent (0777) gives this value, and inner (0777) inside closed
// (0555) gives AddOnly.
constexpr FolderCommandState RenameAndDeleteOnly{false, true, true, false};

// Who looks at the folder: the test process, a user who is not root (the
// test process itself when it is not root), or root alone (skipped else).
enum class Viewer { Self, User, RootOnly };

struct Row {
    const char* name;
    QString path; // below the fixture's folder, or absolute when it starts with "/"
    bool isTop = false;
    bool isComputer = false;
    QString home; // below the fixture's folder; empty keeps $HOME
    Viewer viewer = Viewer::Self;
    FolderCommandState expected;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The fixture's folder, readable by every user:
//   parent/ (0777)  plain/ (0777) with inner/, readonly/ (0555), closed/ (0555) with inner/ (0777),
//                   a file, link -> plain, home-link -> ../home
//   home/
//   sticky/ (1777, root's)  theirs/ (uid 4242), mine/ (the unprivileged user's)
class FolderCommandsTest : public ::testing::TestWithParam<Row> {
protected:
    // Everything is created first and the modes are set afterwards, because without root nothing
    // could be put into closed once it is 0555.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        QDir d(root_);
        ASSERT_TRUE(d.mkpath(QStringLiteral("parent/plain/inner")));
        ASSERT_TRUE(d.mkpath(QStringLiteral("parent/closed/inner")));
        ASSERT_TRUE(d.mkpath(QStringLiteral("parent/readonly")));
        ASSERT_TRUE(d.mkpath(QStringLiteral("home")));
        ASSERT_TRUE(d.mkpath(QStringLiteral("sticky/theirs")));
        ASSERT_TRUE(d.mkpath(QStringLiteral("sticky/mine")));
        ASSERT_TRUE(testing::writeFile(root_ + QStringLiteral("/parent/file"), "x"));
        ASSERT_TRUE(
            QFile::link(root_ + QStringLiteral("/parent/plain"), root_ + QStringLiteral("/parent/link")));
        ASSERT_TRUE(
            QFile::link(root_ + QStringLiteral("/home"), root_ + QStringLiteral("/parent/home-link")));
        // QTemporaryDir makes its folder accessible to the owner alone, which would shut the
        // unprivileged user out of everything below it.
        ASSERT_EQ(::chmod(QFile::encodeName(root_).constData(), 0755), 0);
        // chmod ignores the umask, whereas the folders made by mkpath may have lost their write
        // bits for others.
        for (const char* folder : {"/parent", "/parent/plain", "/parent/closed/inner"})
            ASSERT_EQ(::chmod(QFile::encodeName(root_ + QLatin1String(folder)).constData(), 0777), 0);
        for (const char* folder : {"/parent/readonly", "/parent/closed"})
            ASSERT_EQ(::chmod(QFile::encodeName(root_ + QLatin1String(folder)).constData(), 0555), 0);
        // The leading 1 is the sticky bit: everyone may add entries, but only the owner of an
        // entry, the owner of the folder or root may rename or delete it.
        ASSERT_EQ(::chmod(QFile::encodeName(root_ + QStringLiteral("/sticky")).constData(), 01777), 0);
        // Only root can give folders away. Otherwise both belong to the test's own user; rows that
        // need a foreign owner are skipped then, and "RootMayTakeAnyFolderFromAStickyFolder" still
        // holds because the user owns the folder.
        if (isRoot()) {
            ASSERT_EQ(
                ::chown(QFile::encodeName(root_ + QStringLiteral("/sticky/theirs")).constData(), 4242, 4242),
                0);
            ASSERT_EQ(::chown(QFile::encodeName(root_ + QStringLiteral("/sticky/mine")).constData(),
                              testing::UnprivilegedUid, testing::UnprivilegedUid),
                      0);
        }
    }

    // Gives the owner write access again before dir_ is destroyed; without it, a user who is not
    // root could not remove closed/inner and the tree would stay behind.
    void TearDown() override {
        for (const char* folder : {"/parent/readonly", "/parent/closed"})
            ::chmod(QFile::encodeName(root_ + QLatin1String(folder)).constData(), 0755);
    }

    QString full(const QString& path) const {
        return path.startsWith(QLatin1Char('/')) ? path : root_ + u'/' + path;
    }

    QTemporaryDir dir_;
    QString root_;
};

// Turns the answer into a single int, the form in which runAsUnprivileged hands it back. AddOnly
// becomes 1 + 8 = 9, RenameAndDeleteOnly 2 + 4 = 6 and Everything 15.
int pack(const FolderCommandState& s) {
    return int(s.canAddFolder) | int(s.canRenameFolder) << 1 | int(s.canDeleteFolder) << 2 |
           int(s.canAddFile) << 3;
}

// Reverses pack and must use the same bit for each field: 9 gives back add folder and add file.
FolderCommandState unpack(int bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

TEST_P(FolderCommandsTest, AllowsWhatTheFolderPermits) {
    const Row& row = GetParam();
    if (row.viewer == Viewer::RootOnly && !isRoot())
        GTEST_SKIP() << "needs root to give a folder to another user";
    // Declared at this level so that the changed HOME still holds when evaluate runs below; rows
    // without a home leave the variable alone.
    std::optional<ScopedEnv> home;
    if (!row.home.isEmpty())
        home.emplace("HOME", QFile::encodeName(full(row.home)));
    const QString path = full(row.path);
    // Only absolute rows such as /proc are skipped when absent. A missing path below the fixture's
    // folder is a case of its own and must be evaluated.
    if (row.path.startsWith(QLatin1Char('/')) && !QFileInfo::exists(path))
        GTEST_SKIP() << path.toStdString() << " is not on this system";

    const auto evaluate = [&] { return pack(FolderCommandsFor(path, row.isTop, row.isComputer)); };
    std::optional<int> bits;
    // The switch of user is needed only for root; a process without root already is the ordinary
    // user that the row asks for.
    if (row.viewer != Viewer::Self && isRoot())
        bits = runAsUnprivileged(evaluate);
    else
        bits = evaluate();
    // Nothing packs to 0, so the optional is what tells a check that did not run from one that
    // allowed nothing.
    ASSERT_TRUE(bits.has_value()) << "the check as an unprivileged user did not run";
    // Unpacked again so that a failure prints the four named flags and not a bare number.
    EXPECT_EQ(unpack(*bits), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderCommandsTest,
    ::testing::Values(
        Row{"PlainFolder", QStringLiteral("parent/plain"), false, false, {}, Viewer::User, Everything},
        Row{"PlainFolderAsItsProcess",
            QStringLiteral("parent/plain"),
            false,
            false,
            {},
            Viewer::Self,
            Everything},
        Row{"ReadOnlyFolderInAWritableParent",
            QStringLiteral("parent/readonly"),
            false,
            false,
            {},
            Viewer::User,
            RenameAndDeleteOnly},
        Row{"FolderInAFolderTheUserCannotWrite",
            QStringLiteral("parent/closed/inner"),
            false,
            false,
            {},
            Viewer::User,
            AddOnly},
        Row{"TopNode", QStringLiteral("parent/plain"), true, false, {}, Viewer::User, AddOnly},
        Row{"HomeFolder", QStringLiteral("home"), false, false, QStringLiteral("home"), Viewer::Self,
            AddOnly},
        Row{"HomeFolderNamedThroughALink", QStringLiteral("home"), false, false,
            QStringLiteral("parent/home-link"), Viewer::Self, AddOnly},
        Row{"FolderHoldingTheHomeFolder", QStringLiteral("parent/plain"), false, false,
            QStringLiteral("parent/plain/inner"), Viewer::Self, AddOnly},
        Row{"LinkToTheHomeFolderMayGo", QStringLiteral("parent/home-link"), false, false,
            QStringLiteral("home"), Viewer::Self, Everything},
        Row{"LinkToAFolder", QStringLiteral("parent/link"), false, false, {}, Viewer::User, Everything},
        Row{"ProcMountPoint", QStringLiteral("/proc"), false, false, {}, Viewer::Self, Nothing},
        Row{"SysMountPoint", QStringLiteral("/sys"), false, false, {}, Viewer::Self, Nothing},
        Row{"FileSystemRoot", QStringLiteral("/"), false, false, {}, Viewer::User, Nothing},
        Row{"OtherUsersFolderInAStickyFolder",
            QStringLiteral("sticky/theirs"),
            false,
            false,
            {},
            Viewer::RootOnly,
            Nothing},
        Row{"OwnFolderInAStickyFolder",
            QStringLiteral("sticky/mine"),
            false,
            false,
            {},
            Viewer::RootOnly,
            Everything},
        Row{"RootMayTakeAnyFolderFromAStickyFolder",
            QStringLiteral("sticky/theirs"),
            false,
            false,
            {},
            Viewer::Self,
            Everything},
        Row{"MissingPath", QStringLiteral("parent/missing"), false, false, {}, Viewer::Self, Nothing},
        Row{"File", QStringLiteral("parent/file"), false, false, {}, Viewer::Self, Nothing},
        Row{"Computer", QStringLiteral("/"), true, true, {}, Viewer::Self, Nothing}),
    [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

} // namespace
} // namespace vistrel
