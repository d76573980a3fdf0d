/*
 * Pumps events in passes and reads the clock again after each, since pumpEvents may return early.
 * At least one pass runs even when the time is already over.
 */
#include "app/core/splash_timing.h"

namespace vistrel {

int WaitForSplashMinimum(const TickClock& clock, quint32 shownTick,
                         const std::function<void(quint32 maxWaitMs)>& pumpEvents) {
    int passes = 0;
    quint32 now = 0;
    do {
        ++passes;
        const quint32 before = clock.GetTickCount();
        pumpEvents(SplashRemainingMs(shownTick, before));
        now = clock.GetTickCount();
    } while (!SplashMayClose(shownTick, now));
    return passes;
}

} // namespace vistrel
