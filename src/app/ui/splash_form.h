#pragma once

#include "app/core/tick_clock.h"

#include <QWidget>

namespace vistrel {

// The start-up picture: a frameless window centred on the screen, held
// strictly more than two seconds after it was shown.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(const TickClock& clock, QWidget* parent = nullptr);

    quint32 ShownTick() const { return m_shownTick; }

    // Blocks (letting events run) until the minimum showing time has passed,
    // then closes the window. Returns the number of waiting passes.
    int closeAfterMinimumTime();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const TickClock& m_clock;
    quint32 m_shownTick = 0;
};

} // namespace vistrel
