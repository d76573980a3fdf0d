/*
 * Turns a held left button into a series of clicks by chaining single-shot waits. A press starts
 * the first wait, and each tick starts the next one before it emits a click. Releasing, hiding or
 * disabling the button breaks the chain.
 */
#include "app/ui/mm_button.h"

#include <QEvent>
#include <QMouseEvent>

namespace vistrel {

QtRepeatTimer::QtRepeatTimer() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The tick may start the timer again, replacing m_tick while it runs.
        const std::function<void()> tick = m_tick;
        if (tick)
            tick();
    });
}

void QtRepeatTimer::start(int ms, std::function<void()> tick) {
    m_tick = std::move(tick);
    m_timer.start(ms);
}

void QtRepeatTimer::stop() {
    m_timer.stop();
    m_tick = nullptr;
}

MMButton::MMButton(QWidget* parent) : QToolButton(parent), m_repeat(std::make_unique<QtRepeatTimer>()) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void MMButton::setRepeatTimer(std::unique_ptr<RepeatTimer> timer) {
    m_repeat->stop();
    m_repeat = std::move(timer);
}

void MMButton::mousePressEvent(QMouseEvent* event) {
    QToolButton::mousePressEvent(event);
    if (m_autoRepeat && event->button() == Qt::LeftButton && isDown() && isEnabled())
        m_repeat->start(m_initialDelay, [this] { repeatTick(); });
}

void MMButton::mouseReleaseEvent(QMouseEvent* event) {
    // Stopped before the base class emits the release click, so a handler that runs an event loop
    // gets no further repeats.
    if (event->button() == Qt::LeftButton)
        m_repeat->stop();
    QToolButton::mouseReleaseEvent(event);
}

void MMButton::hideEvent(QHideEvent* event) {
    m_repeat->stop();
    QToolButton::hideEvent(event);
}

void MMButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_repeat->stop();
    QToolButton::changeEvent(event);
}

void MMButton::repeatTick() {
    // Started before the click, so a handler that hides or disables the button can still stop it.
    // With the default delays, ticks come about 400, 500 and 600 ms after the press.
    m_repeat->start(m_delay, [this] { repeatTick(); });
    // A pointer dragged off the held button shows it raised: no click then.
    if (isDown() && isEnabled())
        emit clicked(isChecked());
}

} // namespace vistrel
