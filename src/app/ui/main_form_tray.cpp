// The tray icon's watch over the notification area.
#include "app/ui/main_form.h"

#include <QTimer>

namespace vistrel {

bool TMainForm::isShownOnScreen() const {
    return isVisible() && !(windowState() & Qt::WindowMinimized);
}

// A notification area may start after the program, or go away (a panel that
// restarts or quits); there is no signal for either, so the area is polled.
void TMainForm::startTrayAreaWatch() {
    m_trayAreaTimer = new QTimer(this);
    m_trayAreaTimer->setObjectName(QStringLiteral("TrayAreaTimer"));
    m_trayAreaTimer->setInterval(3000);
    connect(m_trayAreaTimer, &QTimer::timeout, this, &TMainForm::TrayAreaCheck);
    m_trayAreaTimer->start();
}

void TMainForm::TrayAreaCheck() {
    if (!m_trayIcon || m_closing)
        return;
    const bool available = m_env.trayAvailable();
    if (available && !m_trayIcon->isVisible()) {
        m_trayIcon->show();
    } else if (!available && m_trayIcon->isVisible()) {
        m_trayIcon->hide();
        // Hidden in an area that is gone: nothing else could bring it back.
        if (!isVisible())
            TBItem90Click();
    }
}

} // namespace vistrel
