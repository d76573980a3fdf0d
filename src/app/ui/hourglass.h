#pragma once

#include <QApplication>

namespace vistrel {

// Shows the hourglass (wait) cursor for the life of the guard, on every path.
class HourglassGuard {
public:
    HourglassGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassGuard() {
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    HourglassGuard(const HourglassGuard&) = delete;
    HourglassGuard& operator=(const HourglassGuard&) = delete;
};

} // namespace vistrel
