#pragma once

#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace vistrel {

// What times a held button's repeats; tests step their own through time.
class RepeatTimer {
public:
    virtual ~RepeatTimer() = default;
    // Calls tick once after ms, unless stopped or started again first.
    virtual void start(int ms, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};

class QtRepeatTimer final : public RepeatTimer {
public:
    QtRepeatTimer();
    void start(int ms, std::function<void()> tick) override;
    void stop() override;

private:
    QTimer m_timer;
    std::function<void()> m_tick;
};

// The flat button of the media bar and the hot spot panel. With auto-repeat
// on, a held left button clicks again after InitialDelay and then every
// Delay while it is shown pressed (the pointer over it); the ordinary click
// on release follows as usual. Groups are Qt's: checkable buttons in an
// exclusive QButtonGroup, or alone for a toggle that may be released.
class MMButton : public QToolButton {
    Q_OBJECT
public:
    explicit MMButton(QWidget* parent = nullptr);

    void setAutoRepeatClicks(bool on) { m_autoRepeat = on; }
    bool autoRepeatClicks() const { return m_autoRepeat; }
    void setInitialDelay(int ms) { m_initialDelay = ms; }
    int initialDelay() const { return m_initialDelay; }
    void setDelay(int ms) { m_delay = ms; }
    int delay() const { return m_delay; }
    // Tells buttons apart that share one handler.
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    void setRepeatTimer(std::unique_ptr<RepeatTimer> timer);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void repeatTick();

    std::unique_ptr<RepeatTimer> m_repeat;
    bool m_autoRepeat = false;
    int m_initialDelay = 400;
    int m_delay = 100;
    int m_tag = 0;
};

} // namespace vistrel
