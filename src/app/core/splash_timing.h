#pragma once

#include "app/core/tick_clock.h"

#include <functional>

namespace vistrel {

// The splash stays strictly more than this long.
constexpr quint32 SplashMinimumShowMs = 2000;

// True once more than the minimum time has passed since `shownTick`; the
// difference is unsigned 32-bit, so a wrapping tick counter stays right.
inline bool SplashMayClose(quint32 shownTick, quint32 now) {
    return static_cast<quint32>(now - shownTick) > SplashMinimumShowMs;
}

// Milliseconds still to wait before SplashMayClose turns true (0 when it is).
inline quint32 SplashRemainingMs(quint32 shownTick, quint32 now) {
    const quint32 elapsed = now - shownTick;
    return elapsed > SplashMinimumShowMs ? 0 : SplashMinimumShowMs - elapsed + 1;
}

// Lets pending events run until the splash may close. `pumpEvents` handles
// pending events and may wait up to the given milliseconds for new ones, so
// the wait does not spin the processor. Returns the number of passes.
int WaitForSplashMinimum(const TickClock& clock, quint32 shownTick,
                         const std::function<void(quint32 maxWaitMs)>& pumpEvents);

} // namespace vistrel
