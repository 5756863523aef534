#pragma once

#include "base/clock.h"

// The system clock with every period multiplied by a factor: for tests and benchmarks that
// talk to a real peer (the simulator over a pseudo-terminal), where time cannot stand still
// but need not pass at its full length either.
class CScaledClock : public IClock
{
public:
    explicit CScaledClock(double scale) : m_dScale(scale > 0 ? scale : 1.0) {}

    QDateTime Now() const override { return m_system.Now(); }
    std::unique_ptr<ITimer> CreateTimer() override;

private:
    CSystemClock m_system;
    double m_dScale;
};
