// Help, about and the maker's links from the main window's items.
#include "app/ui/help/help_browser.h"
#include "app/ui/help/help_window.h"
#include "app/ui/help/help_windows.h"
#include "app/ui/help/links.h"
#include "browser/ui/input_form.h"
#include "main_form_fixture.h"

#include <QAction>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace vistrel::testing {
namespace {

TEST_F(MainFormTest, HelpItemsOpenTheirPagesAndClosingTheWindowClosesHelp) {
    // Without the compiled help file there is no page to open, so the test is skipped before a
    // window is made instead of being reported as a failure.
    if (!QFile::exists(ProgramFolderForHelp() + QStringLiteral("Vistrel.chm")))
        GTEST_SKIP() << "the compiled help file is not beside the test";
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // F1 works whatever the current folder is.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back right after the key
    // press, before an assertion can leave the test early.
    QDir::setCurrent(QDir::tempPath());
    QTest::keyClick(form.get(), Qt::Key_F1);
    QDir::setCurrent(before);
    ASSERT_EQ(OpenHelpWindows().size(), 1);
    EXPECT_TRUE(
        OpenHelpWindows().first()->browser()->source().toString().contains(QStringLiteral("Welcome.htm")));

    form->item(QStringLiteral("TBItem28"))->trigger();
    // Still one window: the second topic changes the page in the open help window instead of
    // adding another.
    ASSERT_EQ(OpenHelpWindows().size(), 1);
    EXPECT_TRUE(OpenHelpWindows().first()->browser()->source().toString().contains(
        QStringLiteral("Folder and files.htm")));

    form->close();
    // Events still waiting after the close are run first, so the list is read once the help
    // windows have had their chance to go.
    QCoreApplication::processEvents();
    EXPECT_TRUE(OpenHelpWindows().isEmpty());
}

// The password dialog's help button, as the running program sets it up.
TEST_F(MainFormTest, ThePasswordDialogsHelpButtonOpensTheWelcomePage) {
    if (!QFile::exists(ProgramFolderForHelp() + QStringLiteral("Vistrel.chm")))
        GTEST_SKIP() << "the compiled help file is not beside the test";
    auto form = makeForm();
    {
        // The dialog is destroyed at the end of this inner block, so the checks below also prove
        // that the help window outlives the dialog that opened it.
        TInputForm dialog;
        QTest::mouseClick(dialog.helpButton(), Qt::LeftButton);
    }
    ASSERT_EQ(OpenHelpWindows().size(), 1);
    EXPECT_TRUE(
        OpenHelpWindows().first()->browser()->source().toString().contains(QStringLiteral("Welcome.htm")));
    // Open help windows are counted across the whole process, so one left behind would upset the
    // count of one in another test.
    CloseHelpWindows(QString());
    QCoreApplication::processEvents();
}

TEST_F(MainFormTest, WebAndMailItemsOpenTheMakersAddresses) {
    QList<QUrl> opened;
    // Addresses go into a local list instead of starting a browser or mail program. The lambda
    // refers to that list, so the previous opener has to be back before the list goes away.
    const UrlOpener previous = SetUrlOpener([&](const QUrl& url) { opened << url; });
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (const char* item : {"TBItem14", "TBItem100", "TBItem94"})
        form->item(QString::fromLatin1(item))->trigger();
    form->item(QStringLiteral("TBItem13"))->trigger();
    QTest::mouseClick(form->control(QStringLiteral("Image2")), Qt::LeftButton);
    QTest::mouseClick(form->control(QStringLiteral("Image1")), Qt::LeftButton);
    SetUrlOpener(previous);
    // The list keeps the order of the clicks: three web items at 0 to 2, the mail item at 3, then
    // Image2 and Image1 at 4 and 5. Asserting the count first keeps the indexes below in range.
    ASSERT_EQ(opened.size(), 6);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://torvenna.example/vistrel")));
    EXPECT_EQ(opened[3], QUrl(QStringLiteral("mailto:vistrel@torvenna.example")));
    EXPECT_EQ(opened[4], opened[0]);
    EXPECT_EQ(opened[5], opened[0]);
}

TEST_F(MainFormTest, AboutOpensTheAboutBox) {
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QString caption;
    // The box is modal, so trigger() does not return until it closes. The timer is set beforehand
    // and fires inside the box's own event loop, where it reads the title and rejects the box. If
    // no dialog came up, the caption stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            box->reject();
        }
    });
    form->item(QStringLiteral("TBItem12"))->trigger();
    EXPECT_EQ(caption, QStringLiteral("About Torvenna Vistrel"));
}

} // namespace
} // namespace vistrel::testing
