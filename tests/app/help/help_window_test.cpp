#include "app/ui/help/help_windows.h"

#include "app/core/help/help_address.h"
#include "app/ui/help/help_browser.h"
#include "app/ui/help/help_window.h"
#include "app/ui/help/links.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

const QString BuiltHelpFile = QStringLiteral(VISTREL_BIN_DIR "/Vistrel.chm");

// Each test starts and ends with no help window.
class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QFile::exists(BuiltHelpFile)); }
    void TearDown() override {
        CloseHelpWindows(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(OpenHelpWindows().isEmpty());
    }

    static HelpWindow* onlyWindow() {
        const QList<HelpWindow*> open = OpenHelpWindows();
        return open.size() == 1 ? open.front() : nullptr;
    }
    static QString shownPath(HelpWindow* window) { return window->browser()->source().path(); }
    static QString shownText(HelpWindow* window) { return window->browser()->toPlainText(); }

    // Clicks the link whose text is linkText, as a user would.
    static void clickLink(HelpBrowser* browser, const QString& linkText) {
        const QTextCursor found = browser->document()->find(linkText);
        ASSERT_FALSE(found.isNull()) << linkText.toStdString();
        QTextCursor middle = found;
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        browser->setTextCursor(middle);
        browser->ensureCursorVisible();
        const QPoint at = browser->cursorRect(middle).center();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(HelpWindowTest, ProgramFolderIsTheProgramsNotTheCurrentOne) {
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    ShowHelpTopic(QString());
    QDir::setCurrent(before);
    EXPECT_EQ(ProgramFolderForHelp(), QCoreApplication::applicationDirPath() + u'/');
    HelpWindow* window = onlyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QFileInfo(window->chmFile()).canonicalFilePath(), QFileInfo(BuiltHelpFile).canonicalFilePath());
}

TEST_F(HelpWindowTest, EmptyTopicShowsWelcome) {
    ShowHelpTopic(QString());
    HelpWindow* window = onlyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vistrel Help"));
    EXPECT_EQ(window->objectName(), QStringLiteral("HelpWindow"));
    EXPECT_EQ(shownPath(window), QStringLiteral("/Welcome.htm"));
    EXPECT_TRUE(shownText(window).contains(QStringLiteral("Welcome to Vistrel")));
}

TEST_F(HelpWindowTest, FollowsALinkToAnotherPageAndBack) {
    ShowHelpTopic(QString());
    HelpWindow* window = onlyWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    clickLink(window->browser(), QStringLiteral("Folders and files"));
    EXPECT_EQ(shownPath(window), QStringLiteral("/Using Vistrel/Folder and files.htm"));
    EXPECT_TRUE(shownText(window).contains(QStringLiteral("The home folder")));

    // A relative link upwards, from the sub-folder back to the welcome page.
    clickLink(window->browser(), QStringLiteral("Vistrel Help"));
    EXPECT_EQ(shownPath(window), QStringLiteral("/Welcome.htm"));

    QAction* back = window->findChild<QAction*>(QStringLiteral("HelpBack"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_EQ(shownPath(window), QStringLiteral("/Using Vistrel/Folder and files.htm"));
}

TEST_F(HelpWindowTest, HeaderBarTopicOpensTheFolderAndFilesPageInTheSameWindow) {
    ShowHelpTopic(QString());
    HelpWindow* first = onlyWindow();
    ASSERT_NE(first, nullptr);
    ShowHelpTopic(QString(FoldersAndFilesTopic));
    EXPECT_EQ(onlyWindow(), first);
    EXPECT_EQ(shownPath(first), QStringLiteral("/Using Vistrel/Folder and files.htm"));
    EXPECT_TRUE(first->isVisible());
}

TEST_F(HelpWindowTest, PagesGetTheirStyleSheetAndPictures) {
    ShowHelpTopic(QStringLiteral("Using Vistrel\\Window layouts.htm"));
    HelpWindow* window = onlyWindow();
    ASSERT_NE(window, nullptr);
    HelpBrowser* browser = window->browser();
    const QVariant css =
        browser->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("../vistrel.css")));
    EXPECT_TRUE(css.toString().contains(QStringLiteral("font-family")));
    const QVariant png =
        browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("../images/layouts.png")));
    const QImage picture = QImage::fromData(png.toByteArray());
    EXPECT_EQ(picture.size(), QSize(360, 120));
    // The document itself asked for the picture and got it.
    const QVariant inDocument = browser->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("vistrel-help:/images/layouts.png")));
    EXPECT_TRUE(inDocument.isValid());
}

TEST_F(HelpWindowTest, NothingOutsideTheHelpFileIsLoaded) {
    ShowHelpTopic(QString());
    HelpWindow* window = onlyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->browser()
                     ->loadResource(QTextDocument::ImageResource,
                                    QUrl(QStringLiteral("https://torvenna.example/a.png")))
                     .isValid());
    EXPECT_FALSE(window->browser()
                     ->loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(BuiltHelpFile))
                     .isValid());
}

TEST_F(HelpWindowTest, WebLinksGoToTheDesktop) {
    QList<QUrl> opened;
    const UrlOpener previous = SetUrlOpener([&opened](const QUrl& url) { opened.append(url); });
    ShowHelpTopic(QString());
    HelpWindow* window = onlyWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->browser()->setHtml(QStringLiteral("<p><a href=\"https://torvenna.example/x\">site</a></p>"));
    clickLink(window->browser(), QStringLiteral("site"));
    SetUrlOpener(previous);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://torvenna.example/x")));
}

TEST_F(HelpWindowTest, MissingTopicShowsAPlainNoteAndHelpGoesOn) {
    ShowHelpTopic(QString());
    ShowHelpTopic(QStringLiteral("No such page.htm"));
    HelpWindow* window = onlyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(shownText(window).contains(QStringLiteral("not in the help file")));
    // The page shown before comes back, by topic and by Back.
    ShowHelpTopic(QString());
    EXPECT_TRUE(shownText(window).contains(QStringLiteral("Welcome to Vistrel")));
    window->browser()->backward();
    EXPECT_TRUE(shownText(window).contains(QStringLiteral("not in the help file")));
    window->browser()->backward();
    EXPECT_TRUE(shownText(window).contains(QStringLiteral("Welcome to Vistrel")));
}

TEST_F(HelpWindowTest, MissingHelpFileShowsNothing) {
    QTemporaryDir dir;
    const int before = QApplication::topLevelWidgets().size();
    EXPECT_EQ(DisplayHelpAddress(HelpFileAddress(dir.path() + u'/', QString())), nullptr);
    // A file of that name that is no help file.
    QFile fake(dir.filePath(QStringLiteral("Vistrel.chm")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a help file");
    fake.close();
    EXPECT_EQ(DisplayHelpAddress(HelpFileAddress(dir.path() + u'/', QString())), nullptr);
    EXPECT_TRUE(OpenHelpWindows().isEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HelpWindowTest, CloseHelpWindowsClosesEveryOne) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("Vistrel.chm"));
    ASSERT_TRUE(QFile::copy(BuiltHelpFile, copy));
    ShowHelpTopic(QString());
    ASSERT_NE(DisplayHelpAddress(HelpFileAddress(dir.path() + u'/', QString())), nullptr);
    const QList<HelpWindow*> open = OpenHelpWindows();
    ASSERT_EQ(open.size(), 2);
    QPointer<HelpWindow> first = open[0];
    QPointer<HelpWindow> second = open[1];

    CloseHelpWindows(QString());
    EXPECT_TRUE(OpenHelpWindows().isEmpty());
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());

    // Help opens again afterwards, in a new window.
    ShowHelpTopic(QString());
    ASSERT_NE(onlyWindow(), nullptr);
    EXPECT_TRUE(onlyWindow()->isVisible());
}

TEST_F(HelpWindowTest, UserClosedWindowIsNotReused) {
    ShowHelpTopic(QString());
    QPointer<HelpWindow> first = onlyWindow();
    ASSERT_FALSE(first.isNull());
    first->close();
    ShowHelpTopic(QString());
    HelpWindow* second = onlyWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(second->isVisible());
}

} // namespace
} // namespace vistrel
