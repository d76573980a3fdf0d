/*
 * Keeps the low 32 bits of a steady millisecond count, whose starting point is arbitrary.
 */
#include "app/core/tick_clock.h"

#include <chrono>

namespace vistrel {

quint32 SteadyTickClock::GetTickCount() const {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<quint32>(static_cast<quint64>(ms));
}

} // namespace vistrel
