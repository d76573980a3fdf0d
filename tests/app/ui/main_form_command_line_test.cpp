// Starting the main window on a path from the command line: the folder is
// selected, a picture is shown and selected, and the remembered picture stays
// away; a path that cannot be opened is reported and the start is as usual.
#include "app/core/command_line.h"
#include "browser/ui/file_list_view.h"
#include "browser/ui/folder_tree_view.h"
#include "main_form_fixture.h"
#include "viewer/core/picture_load_queue.h"

#include <QImage>
#include <QStatusBar>

namespace vistrel::testing {
namespace {

struct StartCase {
    const char* name;
    const char* given;  // relative to the temporary folder; empty: no path
    const char* folder; // the folder the tree selects
    const char* shown;  // the picture shown and selected; empty: the logo
    int shownWidth;     // 178 is the logo
    bool reported;      // a status bar message names the path
    const char* kept;   // the picture remembered at close
    bool homeKept;      // the home folder stays the tree's root
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

const StartCase Cases[] = {
    {"NoPath", "", "home/remembered", "home/remembered/a.png", 300, false, "home/remembered/a.png", true},
    {"PictureWithSpacesAndAccents", "home/Été photos/b ñ.png", "home/Été photos", "home/Été photos/b ñ.png",
     120, false, "home/Été photos/b ñ.png", true},
    {"Folder", "home/Été photos", "home/Été photos", "", 178, false, "home/remembered/a.png", true},
    {"PictureOutsideTheHomeFolder", "elsewhere/c.png", "elsewhere", "elsewhere/c.png", 64, false,
     "elsewhere/c.png", false},
    {"MissingPath", "home/gone.png", "home/remembered", "home/remembered/a.png", 300, true,
     "home/remembered/a.png", true},
    {"NotAPicture", "home/Été photos/list.txt", "home/remembered", "home/remembered/a.png", 300, true,
     "home/remembered/a.png", true},
};

class MainFormCommandLineTest : public MainFormTest, public ::testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        save(QStringLiteral("home/remembered/a.png"), 300, 200);
        save(QStringLiteral("home/Été photos/b ñ.png"), 120, 80);
        save(QStringLiteral("home/Été photos/d.png"), 20, 10);
        save(QStringLiteral("elsewhere/c.png"), 64, 48);
        QFile text(at(QStringLiteral("home/Été photos/list.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    }

    QString at(const QString& relative) const {
        return relative.isEmpty() ? QString() : dir.filePath(relative);
    }
    QString at(const char* relative) const { return at(QString::fromUtf8(relative)); }

    void save(const QString& relative, int width, int height) {
        QDir().mkpath(QFileInfo(at(relative)).path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(0, 90, 200));
        ASSERT_TRUE(image.save(at(relative)));
    }

    static void settle(TMainForm& form) {
        form.pictureLoads()->waitUntilIdle();
        QCoreApplication::processEvents();
    }
};

TEST_P(MainFormCommandLineTest, OpensTheGivenPathInsteadOfTheRememberedPicture) {
    const StartCase& c = GetParam();
    writeSettings(QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n"
                                 "\"CurrentViewFileName\"=\"%3\"\r\n")
                      .arg(at("home"), at("home/remembered"), at("home/remembered/a.png")));
    MainFormEnvironment env = environment();
    env.startPath = ResolveStartPath(QString::fromUtf8(c.given), dir.path());
    auto form = showBrowsed(env);
    for (int i = 0; i < 300 && (form->state().StartupRestore || form->sourceBitmap().Width() != c.shownWidth);
         ++i) {
        settle(*form);
        QTest::qWait(10);
    }

    EXPECT_EQ(form->folderTree()->selectedPath(), at(c.folder));
    EXPECT_EQ(form->fileList()->selectedPath(), at(c.shown));
    EXPECT_EQ(form->state().CurrentViewFileName, at(c.shown));
    EXPECT_EQ(form->sourceBitmap().Width(), c.shownWidth);
    EXPECT_FALSE(form->state().StartupRestore);
    const QString message = form->statusBar()->currentMessage();
    if (c.reported)
        EXPECT_TRUE(message.contains(at(c.given))) << message.toStdString();
    else
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(form->folderTree()->customRootPath(), c.homeKept ? at("home") : QString());

    form->close();
    EXPECT_TRUE(settingsText().contains(QStringLiteral("\"CurrentViewFileName\"=\"%1\"").arg(at(c.kept))))
        << settingsText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, MainFormCommandLineTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<StartCase>& p) {
                             return std::string(p.param.name);
                         });

// Without the remembered-picture option a given picture is still shown.
TEST_F(MainFormCommandLineTest, AGivenPictureIsShownAlsoWhenLastPicturesAreNotReopened) {
    writeSettings(QStringLiteral("\"LastSelectedPath\"=\"%1\"\r\n\"LoadLastImage\"=dword:00000000\r\n")
                      .arg(at("home/remembered")));
    MainFormEnvironment env = environment();
    env.startPath = ResolveStartPath(at("elsewhere/c.png"), dir.path());
    auto form = showBrowsed(env);
    // Under the sanitizers on a loaded machine the first load can take seconds.
    for (int i = 0; i < 1000 && form->sourceBitmap().Width() != 64; ++i) {
        settle(*form);
        QTest::qWait(10);
    }
    EXPECT_EQ(form->fileList()->selectedPath(), at("elsewhere/c.png"));
    EXPECT_EQ(form->sourceBitmap().Width(), 64);
}

} // namespace
} // namespace vistrel::testing
