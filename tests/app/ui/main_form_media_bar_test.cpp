// The movie panel's media bar: its buttons, displays and resize rule.
#include "app/ui/mm_button.h"
#include "main_form_fixture.h"

#include <QLCDNumber>
#include <QSlider>
#include <QTimer>

namespace vistrel::testing {
namespace {

// Steps a held button's repeats through time by hand.
class FakeRepeatTimer final : public RepeatTimer {
public:
    // Sets one shot, due ms after the current fake time, and replaces a shot still waiting. The
    // button has to call start again for every further repeat, and each delay it asks for is
    // recorded.
    void start(int ms, std::function<void()> tick) override {
        m_due = m_now + ms;
        m_tick = std::move(tick);
        starts << ms;
    }
    void stop() override { m_tick = nullptr; }
    bool running() const { return bool(m_tick); }
    // Runs the shots that fall due within the given time, including one due exactly at the end.
    // The clock stands at the due time during a tick, so a repeat started from it counts from
    // there: shots 50 apart give ten ticks in 500.
    void advance(int ms) {
        const qint64 end = m_now + ms;
        while (m_tick && m_due <= end) {
            m_now = m_due;
            // The function is moved out before it runs, because the tick may call start and
            // overwrite m_tick. Clearing m_tick also ends the loop when the tick starts nothing
            // new.
            const std::function<void()> tick = std::move(m_tick);
            m_tick = nullptr;
            tick();
        }
        // Time left over still counts, so advancing by 399 and then by 1 reaches a delay of 400.
        m_now = end;
    }
    QList<int> starts;

private:
    qint64 m_now = 0;
    // Has a meaning only while m_tick is set; stop leaves the old value behind.
    qint64 m_due = 0;
    std::function<void()> m_tick;
};

class MediaBarTest : public MainFormTest {
protected:
    // Swaps the panels directly instead of opening a movie, then lets the layout run so that the
    // media bar has its size. The caller has to keep the returned window, as the parts belong to
    // it.
    std::unique_ptr<TMainForm> start() {
        auto form = makeForm();
        form->resize(900, 700);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->parts().picture.PanelLarge->hide();
        form->parts().movie.PanelMovie->show();
        QCoreApplication::processEvents();
        return form;
    }
};

TEST_F(MediaBarTest, AHeldButtonRepeatsAfterItsFirstDelayAndThenEveryDelayUntilReleased) {
    auto form = start();
    MMButton* rewind = form->parts().movie.MMButtonRewind;
    auto owned = std::make_unique<FakeRepeatTimer>();
    // The button takes ownership of the fake, so this plain pointer is kept to move time forward
    // and is good only while the button holds that timer.
    FakeRepeatTimer* timer = owned.get();
    rewind->setRepeatTimer(std::move(owned));
    QSignalSpy clicks(rewind, &QAbstractButton::clicked);

    QTest::mousePress(rewind, Qt::LeftButton);
    timer->advance(399);
    EXPECT_EQ(clicks.count(), 0);
    timer->advance(1);
    EXPECT_EQ(clicks.count(), 1);
    timer->advance(49);
    EXPECT_EQ(clicks.count(), 1);
    timer->advance(1);
    EXPECT_EQ(clicks.count(), 2);
    // The clock stands at 399 + 1 + 49 + 1 = 450, just after the second click. Another 500 holds
    // ten delays of 50, which makes 2 + 10 = 12.
    timer->advance(500);
    EXPECT_EQ(clicks.count(), 12);
    EXPECT_EQ(timer->starts.mid(0, 3), QList<int>({400, 50, 50}));

    // The release stops the repeats and clicks once more, as any release does.
    QTest::mouseRelease(rewind, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 13);
    EXPECT_FALSE(timer->running());
    timer->advance(1000);
    EXPECT_EQ(clicks.count(), 13);
}

TEST_F(MediaBarTest, OnlyTheRepeatingButtonsRepeatAndAHiddenOneStops) {
    auto form = start();
    const MoviePanelControls& ui = form->parts().movie;
    for (MMButton* b :
         {ui.MMButtonRewind, ui.MMButtonForward, ui.MMButtonFrameBack, ui.MMButtonFrameForward, ui.MMButton1,
          ui.MMButton2, ui.MMButton3, ui.MMButton4, ui.MMButton5, ui.MMButton6, ui.MMButton7, ui.MMButton8}) {
        EXPECT_TRUE(b->autoRepeatClicks()) << b->objectName().toStdString();
        EXPECT_EQ(b->initialDelay(), 400);
        EXPECT_EQ(b->delay(), 50);
    }
    for (MMButton* b : {ui.MMButtonPlay, ui.MMButtonPause, ui.MMButtonStop, ui.MMButtonLoop, ui.MMButton9,
                        ui.MMButton10, ui.MMButton11, ui.MMButton12})
        EXPECT_FALSE(b->autoRepeatClicks()) << b->objectName().toStdString();
    // The rectangle buttons tell themselves apart by their tags.
    QList<int> tags;
    // The list follows the tags and not the names: MMButton3 has tag 1 and MMButton1 has tag 3.
    for (MMButton* b : {ui.MMButton3, ui.MMButton4, ui.MMButton1, ui.MMButton2, ui.MMButton7, ui.MMButton8,
                        ui.MMButton5, ui.MMButton6})
        tags << b->tag();
    EXPECT_EQ(tags, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));

    MMButton* play = ui.MMButtonPlay;
    auto owned = std::make_unique<FakeRepeatTimer>();
    FakeRepeatTimer* timer = owned.get();
    play->setRepeatTimer(std::move(owned));
    QTest::mousePress(play, Qt::LeftButton);
    EXPECT_TRUE(timer->starts.isEmpty());
    QTest::mouseRelease(play, Qt::LeftButton);

    MMButton* forward = ui.MMButtonForward;
    owned = std::make_unique<FakeRepeatTimer>();
    timer = owned.get();
    forward->setRepeatTimer(std::move(owned));
    QSignalSpy clicks(forward, &QAbstractButton::clicked);
    QTest::mousePress(forward, Qt::LeftButton);
    // The mouse is still down and no release is sent, so hiding the panel has to stop the timer by
    // itself; otherwise the button would go on clicking unseen.
    ui.PanelMovie->hide();
    EXPECT_FALSE(timer->running());
    timer->advance(1000);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(MediaBarTest, PlayPauseAndStopAreOneGroupAndLoopIsAToggle) {
    auto form = start();
    const MoviePanelControls& ui = form->parts().movie;
    // Names the buttons that are down, in a fixed order, so one string shows the whole state.
    auto down = [&] {
        QStringList names;
        for (MMButton* b : {ui.MMButtonPlay, ui.MMButtonPause, ui.MMButtonStop, ui.MMButtonLoop})
            if (b->isChecked())
                names << b->objectName();
        return names.join(QLatin1Char(','));
    };
    EXPECT_EQ(down(), QString());
    QTest::mouseClick(ui.MMButtonPlay, Qt::LeftButton);
    EXPECT_EQ(down(), QStringLiteral("MMButtonPlay"));
    QTest::mouseClick(ui.MMButtonPause, Qt::LeftButton);
    EXPECT_EQ(down(), QStringLiteral("MMButtonPause"));
    // A second click on the button that is down leaves it down, unlike Loop, which a second click
    // lets up.
    QTest::mouseClick(ui.MMButtonPause, Qt::LeftButton);
    EXPECT_EQ(down(), QStringLiteral("MMButtonPause"));
    QTest::mouseClick(ui.MMButtonLoop, Qt::LeftButton);
    EXPECT_EQ(down(), QStringLiteral("MMButtonPause,MMButtonLoop"));
    QTest::mouseClick(ui.MMButtonLoop, Qt::LeftButton);
    EXPECT_EQ(down(), QStringLiteral("MMButtonPause"));
    QTest::mouseClick(ui.MMButtonStop, Qt::LeftButton);
    EXPECT_EQ(down(), QStringLiteral("MMButtonStop"));
}

TEST_F(MediaBarTest, TheDisplaysFollowTheBarsRightEdgeButStayClearOfTheVolume) {
    auto form = start();
    const MoviePanelControls& ui = form->parts().movie;
    QWidget* bar = ui.RzPanel5;
    // Take the bar out of its layout to give it exact widths.
    bar->setParent(nullptr);
    bar->show();
    bar->resize(500, 56);
    QCoreApplication::processEvents();
    // The right edge is at 271 + 226 = 497, which leaves 3 free in a bar 500 wide.
    EXPECT_EQ(ui.RzPanel7->x(), 271);
    EXPECT_EQ(ui.RzPanel7->width(), 226);
    bar->resize(420, 56); // v = 191: they stay where they were
    QCoreApplication::processEvents();
    // The edge rule would give 420 - 3 - 226 = 191. That value is not used, and the panel keeps
    // the 271 from the wider size instead of moving to some limit.
    EXPECT_EQ(ui.RzPanel7->x(), 271);
    // The position slider runs along the whole bottom.
    EXPECT_EQ(ui.VideoPositionSlider->geometry(), QRect(3, 42, 414, 11));
    bar->hide();
    // Without a parent the bar no longer belonged to the window, so it is handed back to be
    // destroyed with it.
    bar->setParent(ui.PanelMovie);
}

TEST_F(MediaBarTest, TheControlsKeepTheirDesignValues) {
    auto form = start();
    const MoviePanelControls& ui = form->parts().movie;
    EXPECT_EQ(ui.VolumeBar->minimum(), 0);
    EXPECT_EQ(ui.VolumeBar->maximum(), 7);
    EXPECT_EQ(ui.VolumeBar->value(), 7);
    EXPECT_EQ(ui.VideoPositionSlider->maximum(), 100);
    EXPECT_EQ(ui.VideoPositionSlider->value(), 50);
    EXPECT_EQ(ui.VideoPositionSlider->pageStep(), 10);
    EXPECT_EQ(ui.VrNum1->digitCount(), 9);
    EXPECT_EQ(ui.VrNum2->intValue(), 0);
    EXPECT_EQ(ui.RzPanel8->geometry(), QRect(4, 3, 197, 20));

    // Moving the slider or the volume, or a tick of the media timer, changes nothing.
    ui.VideoPositionSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ui.VolumeBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    const MainWindowState before = form->state();
    // Called by hand, because the media timer is not running, as the last check confirms.
    form->Timer1Timer();
    EXPECT_EQ(form->state().CurrentViewFileName, before.CurrentViewFileName);
    EXPECT_EQ(form->state().MovieMode, before.MovieMode);
    EXPECT_EQ(form->state().AnnotationsModified, before.AnnotationsModified);
    // One page step from the starting value: 50 + 10 = 60, which the timer tick left alone.
    EXPECT_EQ(ui.VideoPositionSlider->value(), 60);
    EXPECT_FALSE(form->mediaTimer()->isActive());
}

TEST_F(MediaBarTest, TheTransportButtonsMoveWithTheViewMode) {
    auto form = start();
    const MoviePanelControls& ui = form->parts().movie;
    // The window system may take a while to switch to full screen, so the position is polled.
    // RzPanel8 goes to the right end of the bar: in a bar 1024 wide that is 1024 - 197 - 4 = 823.
    form->item(QStringLiteral("TBItem81"))->trigger();
    // The bar takes the screen's width once the window has become full screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.RzPanel8->x() == ui.RzPanel5->width() - 197 - 4; }, 5000))
        << ui.RzPanel8->x() << " in " << ui.RzPanel5->width();
    EXPECT_GT(ui.RzPanel8->x(), 4);
    // isVisibleTo asks about the panel within its bar, so the answer does not depend on whether
    // the bar itself is on screen.
    EXPECT_TRUE(ui.RzPanel7->isVisibleTo(ui.RzPanel5));
    form->item(QStringLiteral("TBItem79"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.RzPanel8->pos(), QPoint(1, 3));
    EXPECT_FALSE(ui.RzPanel7->isVisibleTo(ui.RzPanel5));
    // Going back has to undo both changes of the mode before: the position returns to 4,3 and
    // RzPanel7 is shown again.
    form->item(QStringLiteral("TBItem80"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.RzPanel8->pos(), QPoint(4, 3));
    EXPECT_TRUE(ui.RzPanel7->isVisibleTo(ui.RzPanel5));
}

} // namespace
} // namespace vistrel::testing
