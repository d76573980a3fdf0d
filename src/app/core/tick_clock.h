#pragma once

#include <QtGlobal>

namespace vistrel {

// An unsigned 32-bit millisecond count from a steady clock; it wraps after
// about 49.7 days, so differences must be taken as unsigned 32-bit numbers.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual quint32 GetTickCount() const = 0;
};

class SteadyTickClock final : public TickClock {
public:
    quint32 GetTickCount() const override;
};

} // namespace vistrel
