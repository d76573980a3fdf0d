/*
 * Shows a fixed-size borderless picture in the middle of the primary screen and keeps it up for a
 * minimum time. The show event records the starting tick and closeAfterMinimumTime measures from
 * it, so the form must be shown first.
 */
#include "app/ui/built_in_pictures.h"
#include "app/ui/splash_form.h"

#include "app/core/splash_timing.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vistrel {

TSplashForm::TSplashForm(const TickClock& clock, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_clock(clock) {
    EnsureBuiltInPictures();
    setObjectName(QStringLiteral("SplashForm"));
    setAccessibleName(QStringLiteral("Torvenna Vistrel is starting"));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/splash.png")));
    picture->setFixedSize(341, 311);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    setFixedSize(341, 311);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Needs the fixed size set above. In a 1920 by 1040 area at 0,0 the centre is 959,519, and
        // taking off 170,155 puts the corner at 789,364.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TSplashForm::showEvent(QShowEvent* event) {
    m_shownTick = m_clock.GetTickCount();
    QWidget::showEvent(event);
}

int TSplashForm::closeAfterMinimumTime() {
    // Each pass first handles pending events, so the splash gets painted even when there is no
    // time left to wait.
    const int passes = WaitForSplashMinimum(m_clock, m_shownTick, [](quint32 maxWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (maxWaitMs == 0)
            return;
        // Sleep in the event loop, not in a spin: a timer wakes it at the latest.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(maxWaitMs), &loop, &QEventLoop::quit);
        loop.exec();
    });
    close();
    return passes;
}

} // namespace vistrel
