// Reading a folder's files for the file list, and what changed between two
// readings of it.
#include "browser/core/folder_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace vistrel {
namespace {

// Sorts the names by character code, so the tests do not depend on the order in which the folder
// is read.
QStringList NamesOf(const std::vector<FolderFile>& files) {
    QStringList names;
    for (const FolderFile& file : files)
        names << file.name;
    names.sort();
    return names;
}

// Starts with an empty folder; each test writes the files it needs.
class FolderFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void write(const QString& name, int bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    }
    QTemporaryDir dir;
};

TEST_F(FolderFilesTest, ListsRegularFilesAndLinksToThemWithSizeAndTimeOnly) {
    write(QStringLiteral("a.jpg"), 3000);
    write(QStringLiteral(".hidden.png"), 7);
    // The name has to come back unchanged from the file system's encoding. It sorts last because
    // its first letter lies beyond the ASCII range.
    write(QStringLiteral("Ünïcode ñame.jpg"), 1);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("a.jpg")), dir.filePath(QStringLiteral("link.jpg"))));
    // A link is judged by its target: this one leads to a folder, the next to nothing and the
    // third to a device, so none of them is listed despite the .jpg ending.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("folder.jpg")), dir.filePath(QStringLiteral("dirlink.jpg"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.jpg")), dir.filePath(QStringLiteral("broken.jpg"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("device.jpg"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);

    const std::optional<std::vector<FolderFile>> files = ListFolderFiles(dir.path());
    // Stops here if the folder could not be read, since the lines below look into the result.
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(NamesOf(*files), (QStringList{QStringLiteral(".hidden.png"), QStringLiteral("a.jpg"),
                                           QStringLiteral("link.jpg"), QStringLiteral("Ünïcode ñame.jpg")}));
    const auto link = std::find_if(files->begin(), files->end(),
                                   [](const FolderFile& f) { return f.name == QLatin1String("link.jpg"); });
    ASSERT_NE(link, files->end());
    EXPECT_EQ(link->size, 3000); // the target's
    // The expected time is read from a.jpg itself and not from the link, and has to agree to the
    // millisecond.
    const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("a.jpg"))).lastModified();
    EXPECT_EQ(link->modifiedMs, modified.toMSecsSinceEpoch());
}

TEST_F(FolderFilesTest, SendsTheFirstRowsOnceAheadOfTheRest) {
    // The sizes run from 0 to 9, so an empty file has to be listed as well.
    for (int i = 0; i < 10; ++i)
        write(QStringLiteral("%1.png").arg(i), i);
    struct Case {
        int firstCount;
        int calls;
        std::size_t firstSize;
    };
    // With ten files, a count of 4 gives one call with 4 rows, and 10 gives one call with the
    // whole list. 11 is not reached and 0 asks for no early rows, so neither makes a call.
    for (const Case c : {Case{4, 1, 4}, Case{10, 1, 10}, Case{11, 0, 0}, Case{0, 0, 0}}) {
        int calls = 0;
        std::size_t firstSize = 0;
        const auto files = ListFolderFiles(dir.path(), c.firstCount, [&](const std::vector<FolderFile>& first) {
            ++calls;
            firstSize = first.size();
        });
        ASSERT_TRUE(files.has_value());
        // The result holds the early rows too, so a caller that has already shown them must not
        // add the two together.
        EXPECT_EQ(files->size(), 10u);
        EXPECT_EQ(calls, c.calls) << c.firstCount;
        EXPECT_EQ(firstSize, c.firstSize) << c.firstCount;
    }
}

TEST_F(FolderFilesTest, AFolderThatCannotBeReadGivesNothing) {
    // No value means that reading failed; an empty folder is a different case. A path that leads
    // to a file fails the same way as a missing one.
    EXPECT_FALSE(ListFolderFiles(dir.filePath(QStringLiteral("missing"))).has_value());
    write(QStringLiteral("file.jpg"), 1);
    EXPECT_FALSE(ListFolderFiles(dir.filePath(QStringLiteral("file.jpg"))).has_value());
}

// Files are matched by name; size and time then tell whether a matched file has changed.
TEST(CompareFolderFiles, FindsWhatCameWentAndChangedByName) {
    const FolderFile a{QStringLiteral("a.jpg"), 10, 1000};
    const FolderFile b{QStringLiteral("b.jpg"), 20, 2000};
    const FolderFile c{QStringLiteral("c.jpg"), 30, 3000};
    const FolderFile bLarger{QStringLiteral("b.jpg"), 21, 2000};
    const FolderFile bTouched{QStringLiteral("b.jpg"), 20, 2500};
    const FolderFile d{QStringLiteral("d.jpg"), 40, 4000};

    EXPECT_TRUE(CompareFolderFiles({a, b, c}, {c, b, a}).isEmpty()); // order is no change

    // c.jpg is gone, d.jpg is new, and b.jpg went from 20 to 21 bytes with its time unchanged.
    // a.jpg is the same on both sides and appears nowhere. A changed file is reported with its new
    // values.
    FolderFilesChange change = CompareFolderFiles({a, b, c}, {bLarger, d, a});
    EXPECT_EQ(change.removed, std::vector<QString>{QStringLiteral("c.jpg")});
    EXPECT_EQ(change.added, std::vector<FolderFile>{d});
    EXPECT_EQ(change.changed, std::vector<FolderFile>{bLarger});

    // The size stays 20 and just the time moves from 2000 to 2500, which is enough to count as a
    // change.
    change = CompareFolderFiles({b}, {bTouched});
    EXPECT_EQ(change.changed, std::vector<FolderFile>{bTouched});
    EXPECT_TRUE(change.added.empty() && change.removed.empty());

    // With an empty first reading every file counts as added, and with an empty second one as
    // removed.
    change = CompareFolderFiles({}, {a, b});
    EXPECT_EQ(change.added.size(), 2u);
    change = CompareFolderFiles({a, b}, {});
    EXPECT_EQ(change.removed.size(), 2u);
    // Names differing in case are different files.
    change = CompareFolderFiles({a}, {FolderFile{QStringLiteral("A.jpg"), 10, 1000}});
    // Size and time are equal here, so a comparison that ignored case would find no change at all.
    EXPECT_EQ(change.removed.size(), 1u);
    EXPECT_EQ(change.added.size(), 1u);
}

} // namespace
} // namespace vistrel
