/*
 * Wraps each system timer so its period is scaled while Now and the reported Interval stay
 * unscaled. The inner timer's Timeout is forwarded as the wrapper's own.
 */
#include "scaledclock.h"

#include <algorithm>
#include <cmath>

namespace {
class CScaledTimer : public ITimer
{
public:
    CScaledTimer(std::unique_ptr<ITimer> timer, double scale)
        : m_pTimer(std::move(timer)), m_dScale(scale)
    {
        QObject::connect(m_pTimer.get(), &ITimer::Timeout, this, &ITimer::Timeout);
    }

    void Start(int ms) override
    {
        m_nInterval = ms;
        // The period is rounded and never below 1 ms: 1000 ms at scale 0.1 runs 100 ms, while 3 ms
        // gives lround(0.3) = 0, which is raised to 1.
        m_pTimer->Start(std::max(1, int(std::lround(ms * m_dScale))));
    }
    void Stop() override { m_pTimer->Stop(); }
    bool IsActive() const override { return m_pTimer->IsActive(); }
    int Interval() const override { return m_nInterval; }
    void SetSingleShot(bool singleShot) override { m_pTimer->SetSingleShot(singleShot); }

private:
    std::unique_ptr<ITimer> m_pTimer;
    double m_dScale;
    int m_nInterval = 0;
};
} // namespace

std::unique_ptr<ITimer> CScaledClock::CreateTimer()
{
    return std::make_unique<CScaledTimer>(m_system.CreateTimer(), m_dScale);
}
