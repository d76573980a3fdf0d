#include "bitmap_builders.h"
#include "picture_view_fixture.h"
#include "viewer/ui/picture_view.h"
#include "viewer/core/reduced_levels.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

using testing_support::MakeView;
using testing_support::Numbered;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};


QImage Grab(PictureView& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(PictureView, LooksLikeThePictureArea) {
    PictureView view;
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Picture"));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(view.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(view.scale(), 1.0f);
    EXPECT_TRUE(view.bitmap().isEmpty());
}

struct RangeCase {
    const char* name;
    float scale;
    int horizontal, vertical;
};

class ScrollRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ScrollRange, FollowsTheScale) {
    auto view = MakeView({200, 100}, Numbered(400, 300));
    view->setScale(GetParam().scale);
    EXPECT_EQ(view->scale(), GetParam().scale);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), GetParam().horizontal);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), GetParam().vertical);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScrollRange,
                         ::testing::Values(RangeCase{"Original", 1.0f, 200, 200},
                                           RangeCase{"Double", 2.0f, 600, 500},
                                           RangeCase{"Quarter", 0.25f, 0, 0},
                                           RangeCase{"Fitting", 0.3f, 0, 0},
                                           RangeCase{"WiderOnly", 0.4f, 0, 20}),
                         testing_support::CaseName());

TEST(PictureView, IgnoresScalesThatAreNotPositive) {
    auto view = MakeView({200, 100}, Numbered(400, 300));
    view->setScale(2.0f);
    view->setScale(0.0f);
    view->setScale(-1.0f);
    view->setScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(view->scale(), 2.0f);
}

TEST(PictureView, SetScaleKeepsTheCentre) {
    auto view = MakeView({200, 100}, Numbered(400, 300));
    view->scrollBy(100, 100);
    view->setScale(2.0f);
    // The centre was picture point (200, 150).
    EXPECT_EQ(view->horizontalScrollBar()->value(), 300);
    EXPECT_EQ(view->verticalScrollBar()->value(), 250);
}

struct ScrollCase {
    const char* name;
    int dx, dy, horizontal, vertical;
};

class ScrollBy : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollBy, MovesTheScrollBars) {
    auto view = MakeView({200, 100}, Numbered(400, 300));
    view->scrollBy(10, 20);
    view->scrollBy(GetParam().dx, GetParam().dy);
    EXPECT_EQ(view->horizontalScrollBar()->value(), GetParam().horizontal);
    EXPECT_EQ(view->verticalScrollBar()->value(), GetParam().vertical);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollBy,
                         ::testing::Values(ScrollCase{"RightAndDown", 30, 40, 40, 60},
                                           ScrollCase{"LeftAndUp", -5, -15, 5, 5},
                                           ScrollCase{"ClampedAtStart", -50, -50, 0, 0},
                                           ScrollCase{"ClampedAtEnd", 1000, 1000, 200, 200}),
                         testing_support::CaseName());

TEST(PictureView, ScrollingShowsMoreOfTheRightSide) {
    auto view = MakeView({200, 100}, Numbered(400, 300));
    view->scrollBy(30, 7);
    const QImage shot = Grab(*view);
    EXPECT_EQ(shot.pixel(0, 0), view->bitmap().pixel(30, 7));
    EXPECT_EQ(view->pictureRect(), QRect(-30, -7, 400, 300));
}

struct ButtonCase {
    const char* name;
    Qt::MouseButton button;
    QPoint position;
};

class MouseSignals : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(MouseSignals, ReportButtonAndControlPosition) {
    auto view = MakeView({200, 100}, Numbered(400, 300));
    QSignalSpy downs(view.get(), &PictureView::mouseDown);
    QSignalSpy moves(view.get(), &PictureView::mouseMove);
    const ButtonCase& c = GetParam();
    QTest::mousePress(view->viewport(), c.button, {}, c.position);
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0][0].value<Qt::MouseButton>(), c.button);
    EXPECT_EQ(downs[0][1].toPoint(), c.position);

    const QPoint to = c.position + QPoint(7, -3);
    QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                     c.button | Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].value<Qt::MouseButtons>(), c.button | Qt::LeftButton);
    EXPECT_EQ(moves[0][1].toPoint(), to);
    QTest::mouseRelease(view->viewport(), c.button, {}, to);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MouseSignals,
                         ::testing::Values(ButtonCase{"Left", Qt::LeftButton, {10, 20}},
                                           ButtonCase{"Right", Qt::RightButton, {150, 5}},
                                           ButtonCase{"Middle", Qt::MiddleButton, {0, 99}}),
                         testing_support::CaseName());

TEST(PictureView, MoveWithoutButtonsIsReportedToo) {
    auto view = MakeView({200, 100}, Numbered(40, 30));
    QSignalSpy moves(view.get(), &PictureView::mouseMove);
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 4), view->viewport()->mapToGlobal(QPointF(3, 4)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].value<Qt::MouseButtons>(), Qt::MouseButtons());
}

TEST(PictureView, LeftDragClosesTheHand) {
    auto view = MakeView({200, 100}, Numbered(40, 30));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::OpenHandCursor);
}

struct GrabCase {
    const char* name;
    float scale;
    QPoint at; // where the picture's top-left lands in a 20 x 20 view
};

class GrabbedPixels : public ::testing::TestWithParam<GrabCase> {};

TEST_P(GrabbedPixels, PictureCentredOverBlack) {
    const Bitmap32 picture = Numbered(4, 3);
    auto view = MakeView({20, 20}, picture);
    const GrabCase& c = GetParam();
    view->setScale(c.scale);
    const QImage shot = Grab(*view);
    ASSERT_EQ(shot.size(), QSize(20, 20));
    const int s = int(c.scale);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int px = (x - c.at.x()) / s;
            const int py = (y - c.at.y()) / s;
            const bool inside = x >= c.at.x() && y >= c.at.y() && px < 4 && py < 3;
            ASSERT_EQ(shot.pixel(x, y), inside ? picture.pixel(px, py) : 0xff000000u) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Scales, GrabbedPixels,
                         ::testing::Values(GrabCase{"Original", 1.0f, {8, 8}}, GrabCase{"Four", 4.0f, {2, 4}}),
                         testing_support::CaseName());

TEST(PictureView, EmptyViewIsBlack) {
    PictureView view;
    view.resize(30, 20);
    const QImage shot = Grab(view);
    EXPECT_EQ(shot.pixel(0, 0), 0xff000000u);
    EXPECT_EQ(shot.pixel(29, 19), 0xff000000u);
}

TEST(PictureView, SetBitmapSharesItAndSignalsChanged) {
    PictureView view;
    QSignalSpy changes(&view, &PictureView::changed);
    const Bitmap32 picture = Numbered(9, 9);
    view.setBitmap(picture);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(view.bitmap().sharesPixelsWith(picture));
}

// Levels made ahead are painted from only when they were made from the very
// bitmap shown; the view lets go of them with the bitmap.
TEST(PictureView, UsesLevelsMadeAheadOnlyForTheirOwnBitmap) {
    const Bitmap32 picture = Numbered(64, 48);
    const Bitmap32 other = Numbered(64, 48);
    auto premade = std::make_shared<ReducedLevels>(picture);
    premade->level(premade->levelCount() - 1);
    auto view = MakeView({40, 30}, Bitmap32());
    view->setBitmap(other, premade);
    EXPECT_EQ(premade.use_count(), 1);
    view->setBitmap(picture, premade);
    EXPECT_EQ(premade.use_count(), 2);
    view->setScale(0.25f);
    const QImage shot = Grab(*view);
    EXPECT_EQ(QColor(shot.pixel(20, 15)), QColor(premade->readyLevel(2).pixel(8, 6)));
    view->setBitmap(Bitmap32());
    EXPECT_EQ(premade.use_count(), 1);
}

TEST(PictureView, ControlSizeIsTheRoomWithoutScrollBars) {
    PictureView view;
    view.resize(300, 200);
    view.setBitmap(Numbered(1000, 1000)); // scroll bars show
    EXPECT_EQ(view.controlWidth(), 300);
    EXPECT_EQ(view.controlHeight(), 200);
}

TEST(PictureView, UpdatesBetweenBeginAndEndPaintOnceAtTheEnd) {
    auto view = MakeView({120, 80}, Numbered(400, 300));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    PaintCounter paints(view->viewport());
    QCoreApplication::processEvents();
    paints.count = 0;

    view->beginUpdate();
    view->beginUpdate();
    view->setBitmap(Numbered(300, 200));
    view->setScale(2.0f);
    view->scrollBy(15, 5);
    view->viewport()->update();
    QCoreApplication::processEvents();
    view->endUpdate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isUpdating());
    EXPECT_EQ(paints.count, 0);

    view->endUpdate();
    EXPECT_FALSE(view->isUpdating());
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
}

} // namespace
} // namespace vistrel
