// Reads the help file the build compiled into the program folder.
#include "app/core/help/chm_file.h"
#include "app/core/help/help_address.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

// The folder is fixed at compile time, so these tests need a finished build of the help file at
// that place.
const QString BuiltHelpFile = QStringLiteral(VISTREL_BIN_DIR "/Vistrel.chm");

// Paths as the archive lists them, with a leading slash and forward slashes. A page that is
// renamed in the help has to be renamed here.
const char* const Pages[] = {
    "/Welcome.htm",
    "/Using Vistrel/Starting Vistrel.htm",
    "/Using Vistrel/Folder and files.htm",
    "/Using Vistrel/Viewing and zooming.htm",
    "/Using Vistrel/Notes.htm",
    "/Using Vistrel/Movies and sounds.htm",
    "/Using Vistrel/Protected folders.htm",
    "/Using Vistrel/Window layouts.htm",
    "/Using Vistrel/Settings.htm",
};

class BuiltChmTest : public ::testing::Test {
protected:
    // Each test opens the file anew, so a test may move or close chm without touching the others.
    // If opening fails, the body is skipped.
    void SetUp() override { ASSERT_TRUE(chm.open(BuiltHelpFile)) << BuiltHelpFile.toStdString(); }
    ChmFile chm;
};

TEST_F(BuiltChmTest, HoldsEveryPageWithItsText) {
    const QStringList files = chm.files();
    for (const char* page : Pages) {
        const QString path = QString::fromUtf8(page);
        EXPECT_TRUE(files.contains(path)) << page;
        const std::optional<QByteArray> html = chm.read(path);
        // A fatal check, because the next lines dereference html.
        ASSERT_TRUE(html.has_value()) << page;
        EXPECT_TRUE(html->contains("<h1>")) << page;
        EXPECT_TRUE(html->contains("vistrel.css")) << page;
    }
    EXPECT_TRUE(files.contains(QStringLiteral("/vistrel.css")));
    EXPECT_TRUE(files.contains(QStringLiteral("/images/layouts.png")));
    // The script that lies with the images must not be packed into the help file.
    EXPECT_FALSE(files.contains(QStringLiteral("/images/make-layouts.py")));
}

TEST_F(BuiltChmTest, WelcomeIsTheWelcomePage) {
    const std::optional<QByteArray> html = chm.read(QString(WelcomeTopic));
    ASSERT_TRUE(html.has_value());
    EXPECT_TRUE(html->contains("Welcome to Vistrel"));
}

TEST_F(BuiltChmTest, FolderAndFilesTopicIsFoundThroughItsBackslashAddress) {
    // The slash is added because HelpFileAddress expects the folder to end in one. The topic's
    // backslash survives in the address and becomes a slash in ParseHelpAddress, so PathInside is
    // "/Using Vistrel/Folder and files.htm".
    const std::optional<HelpAddress> address =
        ParseHelpAddress(HelpFileAddress(QStringLiteral(VISTREL_BIN_DIR "/"), QString(FoldersAndFilesTopic)));
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->ChmFile, BuiltHelpFile);
    ASSERT_TRUE(chm.contains(address->PathInside));
    const std::optional<QByteArray> html = chm.read(address->PathInside);
    ASSERT_TRUE(html.has_value());
    EXPECT_TRUE(html->contains("The home folder"));
    // The backslash form works directly as well.
    EXPECT_TRUE(chm.contains(QString(FoldersAndFilesTopic)));
}

TEST_F(BuiltChmTest, ReadsThePictureWhole) {
    // No leading slash here: read() has to accept this form as well as the one files() lists.
    const std::optional<QByteArray> png = chm.read(QStringLiteral("images/layouts.png"));
    ASSERT_TRUE(png.has_value());
    QFile source(QStringLiteral(VISTREL_SOURCE_DIR "/help/images/layouts.png"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Compares every byte with the source picture, so a short or wrongly unpacked read shows up
    // even where the size is right.
    EXPECT_EQ(*png, source.readAll());
}

TEST_F(BuiltChmTest, MissingObjectGivesNothing) {
    EXPECT_FALSE(chm.contains(QStringLiteral("/No such page.htm")));
    EXPECT_FALSE(chm.read(QStringLiteral("/No such page.htm")).has_value());
}

TEST_F(BuiltChmTest, ObjectsAboveTheCapAreRefused) {
    const std::optional<QByteArray> whole = chm.read(QString(WelcomeTopic));
    ASSERT_TRUE(whole.has_value());
    // The cap is inclusive. For a page of 500 bytes a cap of 499 gives nothing, while 500 gives
    // the page.
    EXPECT_FALSE(chm.read(QString(WelcomeTopic), whole->size() - 1).has_value());
    EXPECT_TRUE(chm.read(QString(WelcomeTopic), whole->size()).has_value());
}

// The open file passes to the new object and the old one must report itself closed. Asking chm
// after the move is deliberate. Once moved is closed, lookups find nothing.
TEST_F(BuiltChmTest, MovesKeepTheOpenFile) {
    ChmFile moved(std::move(chm));
    EXPECT_FALSE(chm.isOpen());
    EXPECT_TRUE(moved.isOpen());
    EXPECT_EQ(moved.fileName(), BuiltHelpFile);
    EXPECT_TRUE(moved.contains(QString(WelcomeTopic)));
    moved.close();
    EXPECT_FALSE(moved.contains(QString(WelcomeTopic)));
}

TEST(ChmFileTest, MissingFileGivesNothing) {
    ChmFile chm;
    EXPECT_FALSE(chm.open(QStringLiteral("/nonexistent/Vistrel.chm")));
    EXPECT_FALSE(chm.isOpen());
    EXPECT_FALSE(chm.read(QString(WelcomeTopic)).has_value());
    EXPECT_TRUE(chm.files().isEmpty());
    // An empty name has to fail just like a path that doesn't exist.
    EXPECT_FALSE(chm.open(QString()));
}

// Name and length look plausible, so the refusal has to come from the content.
TEST(ChmFileTest, NotAHelpFileGivesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vistrel.chm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Writes are buffered; closing puts them on disk before ChmFile reads the path.
    file.close();
    ChmFile chm;
    EXPECT_FALSE(chm.open(path));
    EXPECT_FALSE(chm.read(QString(WelcomeTopic)).has_value());
}

// A cut file may fail to open, fail to read, or still give the page if the missing part isn't
// needed. What it must not do is give bytes that differ from the whole file's.
TEST(ChmFileTest, TruncatedFileNeverGivesWrongBytes) {
    QFile built(BuiltHelpFile);
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const QByteArray whole = built.readAll();
    ChmFile good(BuiltHelpFile);
    const std::optional<QByteArray> welcome = good.read(QString(WelcomeTopic));
    ASSERT_TRUE(welcome.has_value());

    QTemporaryDir dir;
    // The casts give all the list's elements one type, which the loop needs to deduce it. The
    // sizes run from an empty file to one that lacks just its last byte.
    for (qsizetype size :
         {qsizetype(0), qsizetype(16), qsizetype(100), qsizetype(600), whole.size() / 2, whole.size() - 1}) {
        const QString path = dir.filePath(QStringLiteral("cut-%1.chm").arg(size));
        QFile cut(path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.left(size));
        cut.close();
        ChmFile chm(path);
        const std::optional<QByteArray> read = chm.read(QString(WelcomeTopic));
        // No value is an accepted outcome, so nothing is checked in that case.
        if (read.has_value()) {
            EXPECT_EQ(*read, *welcome) << "cut at " << size;
        }
    }
}

} // namespace
} // namespace vistrel
