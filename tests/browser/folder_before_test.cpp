// The folder the tree selects after a folder is deleted: the node just
// before it in the tree's order.
#include "browser/core/folder_before.h"
#include "browser/file_commands_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vistrel {
namespace {

using testing::isRoot;
using testing::writeFile;

struct Link {
    QString name;   // below the top folder
    QString target; // below the top folder; may be "" for the top itself
};

// One tree to build and the node expected before `folder`. The folders are made with mkpath, so
// "a/a1/x" also makes a and a/a1.
struct BeforeRow {
    const char* name;
    QStringList folders; // made below the top folder
    QStringList files;
    QList<Link> links;
    QString folder;       // below the top folder; "" is the top itself
    const char* expected; // below the top folder; "" the top; nullptr: none
};

// GoogleTest finds this by its name and argument type and prints the row's name in messages
// instead of its raw bytes.
void PrintTo(const BeforeRow& row, std::ostream* os) {
    *os << row.name;
}

// The top is a folder inside the temporary one rather than the temporary folder itself, so that
// "../elsewhere" names a place outside the top that still lies within the test's own space.
class FolderBeforeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        top_ = dir_.path() + QStringLiteral("/top");
        ASSERT_TRUE(QDir().mkpath(top_));
    }

    // An empty name gives the top without a slash at its end, so results can be compared as plain
    // strings.
    QString at(const QString& relative) const { return relative.isEmpty() ? top_ : top_ + u'/' + relative; }

    QTemporaryDir dir_;
    QString top_;
};

class FolderBeforeTableTest : public FolderBeforeTest, public ::testing::WithParamInterface<BeforeRow> {};

TEST_P(FolderBeforeTableTest, IsTheNodeTheTreeShowsBefore) {
    const BeforeRow& row = GetParam();
    // Folders come first because the files and links are placed inside them.
    for (const QString& folder : row.folders)
        ASSERT_TRUE(QDir().mkpath(at(folder)));
    for (const QString& file : row.files)
        ASSERT_TRUE(writeFile(at(file), "x"));
    for (const Link& link : row.links)
        ASSERT_TRUE(QFile::link(at(link.target), at(link.name)));

    const QString before = FolderBefore(at(row.folder), top_, FolderNameOrder());

    // nullptr stands for an empty result, while "" becomes the path of the top; the two must not
    // be mixed up.
    EXPECT_EQ(before, row.expected ? at(QLatin1String(row.expected)) : QString()) << before.toStdString();
}

// `levels` counts the folders below "a": deepChain(2) is "a/d/d".
std::string deepChain(int levels) {
    std::string path = "a";
    for (int i = 0; i < levels; ++i)
        path += "/d";
    return path;
}

// The table's rows keep bare pointers into Chain64, so these strings have to live as long as the
// tests run.
const std::string Chain70 = deepChain(70);
const std::string Chain64 = deepChain(64);

// In the first row the node before b starts at its sibling a, then follows the last sub-folder
// each time: a2, deep, z. In the link loop row a/zz leads back to the top, so entering it would go
// round without end. In the deep row the chain has 70 levels below a, and the answer is the folder
// 64 levels down.
INSTANTIATE_TEST_SUITE_P(
    Trees, FolderBeforeTableTest,
    ::testing::Values(
        BeforeRow{"DeepestLastSubFolderOfThePreviousSibling",
                  {"a/a1/x", "a/a2/deep/y", "a/a2/deep/z", "b"},
                  {},
                  {},
                  "b",
                  "a/a2/deep/z"},
        BeforeRow{"PreviousSiblingWithoutSubFolders", {"a", "b"}, {}, {}, "b", "a"},
        BeforeRow{"FirstOfItsLevelGivesTheParent", {"a/a1", "a/a2", "b"}, {}, {}, "a/a1", "a"},
        BeforeRow{"FirstBelowTheTopGivesTheTop", {"a/a1", "b"}, {}, {}, "a", ""},
        BeforeRow{"DigitsCountAsNumbers", {"Day 2/x", "day 3", "Day 10"}, {}, {}, "Day 10", "day 3"},
        BeforeRow{"CaseIsIgnored", {"apple/x", "Banana"}, {}, {}, "Banana", "apple/x"},
        BeforeRow{"HiddenFoldersAreListed", {".hidden", "b"}, {}, {}, "b", ".hidden"},
        BeforeRow{"FilesAreNoFolders", {"a", "c"}, {"b.jpg", "a/z.jpg"}, {}, "c", "a"},
        BeforeRow{"TheDeletedFolderNeedNotExistAnyMore", {"a", "c"}, {}, {}, "b", "a"},
        BeforeRow{"LinkToAFolderIsListedButNotEntered", {"a/sub", "c"}, {}, {{"b-link", "a"}}, "c", "b-link"},
        BeforeRow{"LinkLoopAsTheLastSubFolderEndsTheDescent", {"a/a1", "b"}, {}, {{"a/zz", ""}}, "b", "a/zz"},
        BeforeRow{"LinkToAFileIsNoFolder", {"a", "c"}, {"file"}, {{"b-link", "file"}}, "c", "a"},
        BeforeRow{"DescentStopsAfterSixtyFourLevels", {Chain70.c_str(), "b"}, {}, {}, "b", Chain64.c_str()},
        BeforeRow{"TopNode", {"a"}, {}, {}, "", nullptr},
        BeforeRow{"OutsideTheTop", {"a"}, {}, {}, "../elsewhere", nullptr}),
    [](const ::testing::TestParamInfo<BeforeRow>& p) { return std::string(p.param.name); });

// A lister that cannot read one folder, as a folder without read permission
// (which root reads all the same).
class FailingLister final : public FolderLister {
public:
    explicit FailingLister(QString unreadable) : unreadable_(std::move(unreadable)) {}
    std::optional<QStringList> listSubfolders(const QString& path) const override {
        // The paths are compared as strings, so the folder must be given in the same spelling that
        // FolderBefore builds while descending; at() gives that form.
        if (path == unreadable_)
            return std::nullopt;
        return DiskFolderLister().listSubfolders(path);
    }

private:
    QString unreadable_;
};

// If a/locked were read, the answer would be a/locked/inner. An unreadable folder is still a node
// of the tree, so it is the answer itself.
TEST_F(FolderBeforeTest, AFolderThatCannotBeReadEndsTheDescentThere) {
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("a/locked/inner"))));
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("b"))));
    const FailingLister lister(at(QStringLiteral("a/locked")));
    EXPECT_EQ(FolderBefore(at(QStringLiteral("b")), top_, FolderNameOrder(), lister),
              at(QStringLiteral("a/locked")));
}

TEST_F(FolderBeforeTest, AFolderWithoutReadPermissionEndsTheDescentThere) {
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("a/locked/inner"))));
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("b"))));
    // QTemporaryDir makes its folder for the owner alone. Another user has to be able to pass
    // through it, or the check would fail on the way to a/locked instead of at it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    const QByteArray locked = QFile::encodeName(at(QStringLiteral("a/locked")));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    // Gives a bool, which reaches the parent process as the int 1 or 0.
    const auto check = [&] {
        return FolderBefore(at(QStringLiteral("b")), top_, FolderNameOrder()) ==
               at(QStringLiteral("a/locked"));
    };
    // Mode 0 does not stop root, so for root the check runs in a child process under another user.
    // An empty optional means that the check did not run, and 0 that it ran and got another
    // folder.
    const std::optional<int> found =
        isRoot() ? testing::runAsUnprivileged(check) : std::optional<int>(check());
    ::chmod(locked.constData(), 0755);
    // The mode is restored before this first assertion, which may leave the test, so that the
    // temporary folder can be read again when it is removed.
    ASSERT_TRUE(found.has_value()) << "the check as an unprivileged user did not run";
    EXPECT_TRUE(*found);
}

// The siblings of a/b cannot be listed, so no previous one can be found and the search falls back
// to the parent.
TEST_F(FolderBeforeTest, AParentThatCannotBeReadGivesTheParent) {
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("a/b"))));
    const FailingLister lister(at(QStringLiteral("a")));
    EXPECT_EQ(FolderBefore(at(QStringLiteral("a/b")), top_, FolderNameOrder(), lister),
              at(QStringLiteral("a")));
}

// The folders below "/" differ between machines, so the test lists and sorts them itself with the
// same order it hands to FolderBefore. The first one has no sibling before it, which leaves the
// root, whose path is itself a slash.
TEST(FolderBefore, BelowTheFileSystemRoot) {
    // The first folder below "/" in the tree's order has "/" before it.
    QStringList names = DiskFolderLister().listSubfolders(QStringLiteral("/")).value_or(QStringList());
    // An unreadable root ends up here as well, as an empty list, before first() is called on it.
    ASSERT_FALSE(names.isEmpty());
    const FolderNameOrder order;
    order.sort(names);
    EXPECT_EQ(FolderBefore(QStringLiteral("/") + names.first(), QStringLiteral("/"), order),
              QStringLiteral("/"));
}

} // namespace
} // namespace vistrel
