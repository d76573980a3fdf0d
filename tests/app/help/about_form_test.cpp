/*
 * Checks the about box and the links with an opener that records addresses, so no browser or mail
 * program starts. SetUrlOpener hands back the opener it replaces, and each user of a recorder puts
 * that one back before the recorder's list goes away. Mouse events go to the native window, which
 * then picks the child under the point, so the tests cover the layout as well as the handlers.
 * That needs a shown box, as windowHandle() is null before the window exists.
 */
#include "app/ui/help/about_form.h"

#include "app/ui/help/links.h"
#include "browser/modal_answer.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Records what would be opened instead of starting a browser.
class AboutFormTest : public ::testing::Test {
protected:
    // The recorder captures this, so it must not stay installed longer than the fixture lives.
    void SetUp() override {
        previous = SetUrlOpener([this](const QUrl& url) { opened.append(url); });
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
    // GoogleTest calls this even after a fatal failure in SetUp or the test body, so the recorder
    // is removed then too.
    void TearDown() override { SetUrlOpener(previous); }

    QWidget* picture() { return box.findChild<QWidget*>(QStringLiteral("Image1")); }
    QWidget* link() { return box.findChild<QWidget*>(QStringLiteral("Shape1")); }

    UrlOpener previous;
    QList<QUrl> opened;
    TfAbout box;
};

TEST_F(AboutFormTest, LooksAsDesigned) {
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Torvenna Vistrel"));
    EXPECT_EQ(box.size(), QSize(341, 276));
    // Equal limits mean that the user can't resize the box.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    ASSERT_NE(picture(), nullptr);
    ASSERT_NE(link(), nullptr);
    EXPECT_EQ(picture()->geometry(), QRect(0, 0, 341, 276));
    // mapTo gives the position within the box even if the link sits inside another child, where
    // geometry() would be relative to that child.
    EXPECT_EQ(link()->mapTo(&box, QPoint(0, 0)), QPoint(72, 200));
    EXPECT_EQ(link()->size(), QSize(201, 13));
    EXPECT_EQ(link()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(link()->autoFillBackground());
    EXPECT_FALSE(link()->accessibleName().isEmpty());
}

TEST_F(AboutFormTest, ClickOnThePictureCloses) {
    // Through the window, so that the click lands wherever the point says.
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AboutFormTest, ClickJustOutsideTheLinkLineCloses) {
    // The link starts at y 200 and is 13 high, so its last row is 212 and 213 is the first row
    // below it. x 172 lies well within 72 to 272, so only the height decides.
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, QPoint(72 + 100, 200 + 13));
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AboutFormTest, PressOnTheLinkLineOpensTheWebSiteAndStaysOpen) {
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, QPoint(72 + 100, 200 + 6));
    EXPECT_TRUE(box.isVisible());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://torvenna.example/vistrel")));
}

TEST_F(AboutFormTest, AnyButtonOnTheLinkLineOpens) {
    // One pixel inside the link's top left corner. Press and release together must open the
    // address once, not twice.
    QTest::mousePress(box.windowHandle(), Qt::RightButton, {}, QPoint(73, 201));
    QTest::mouseRelease(box.windowHandle(), Qt::RightButton, {}, QPoint(73, 201));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(AboutFormTest, RightClickOnThePictureKeepsItOpen) {
    QTest::mouseClick(box.windowHandle(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_TRUE(box.isVisible());
}

TEST(AboutBoxTest, ShownModallyAndClosedByAClick) {
    QList<QUrl> opened;
    const UrlOpener previous = SetUrlOpener([&opened](const QUrl& url) { opened.append(url); });
    // Has to be set up before ShowAboutBox, which is modal and comes back only when the second
    // click closes the box.
    testing_support::whenModalShown<TfAbout>([](TfAbout* box) {
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, QPoint(150, 210)); // on the link line
        EXPECT_TRUE(box->isVisible());
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
    });
    ShowAboutBox(nullptr, QStringLiteral("https://elsewhere.example/"));
    // Restored before the ASSERT, which may leave the test early while the opener still refers to
    // the local list.
    SetUrlOpener(previous);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://elsewhere.example/")));
}

TEST(LinksTest, WebSiteAndMailGoToTheOpener) {
    QList<QUrl> opened;
    const UrlOpener previous = SetUrlOpener([&opened](const QUrl& url) { opened.append(url); });
    OpenWebSite();
    SendMailToMaker();
    SendMailToMaker(QStringLiteral("someone@else.example"));
    SetUrlOpener(previous);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://torvenna.example/vistrel"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("mailto:vistrel@torvenna.example"));
    EXPECT_EQ(opened[2].toString(), QStringLiteral("mailto:someone@else.example"));
}

} // namespace
} // namespace vistrel
