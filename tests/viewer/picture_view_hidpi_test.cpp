// The picture view on a screen with two device pixels per control pixel (this
// program runs with QT_SCALE_FACTOR=2): at 100 % one picture pixel is one
// device pixel, and a fitted picture fills as many control pixels as at 1.
#include "bitmap_builders.h"
#include "picture_view_fixture.h"
#include "viewer/core/zoom_rules.h"
#include "viewer/ui/picture_view.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

using testing_support::MakeView;
using testing_support::Numbered;


TEST(PictureViewHiDpi, AtOneHundredPercentOnePicturePixelIsOneDevicePixel) {
    const Bitmap32 picture = Numbered(40, 30);
    auto view = MakeView({100, 80}, picture);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_EQ(view->viewport()->devicePixelRatioF(), 2.0);
    view->setScale(1.0f);
    const QRect shown = view->pictureRect();
    EXPECT_EQ(shown.size(), QSize(20, 15));
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(200, 160));
    const QPoint at = (shown.topLeft() - view->viewport()->pos()) * 2;
    int wrong = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x)
            wrong += shot.pixel(at.x() + x, at.y() + y) != (picture.pixel(x, y) | 0xff000000u);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shot.pixel(at.x() - 1, at.y()), 0xff000000u); // black around it
    EXPECT_EQ(shot.pixel(at.x() + 40, at.y() + 29), 0xff000000u);
}

TEST(PictureViewHiDpi, FittingFillsTheDevicePixelsOfTheRoom) {
    auto view = MakeView({130, 110}, Numbered(400, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->controlWidth(), 130);
    EXPECT_EQ(view->deviceRatio(), 2.0);
    // The fit rule keeps its margin in control pixels: 100 x 80 of room.
    const float fitted = FitScale(view->controlWidth(), view->controlHeight(), 400, 300);
    ASSERT_FLOAT_EQ(fitted, 0.25f);
    view->setScale(fitted * float(view->deviceRatio()));
    EXPECT_EQ(view->pictureRect().size(), QSize(100, 75));
}

} // namespace
} // namespace vistrel

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
