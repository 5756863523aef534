/*
 * Gives the core the system clock: the local date and time from Qt, and timers built on QTimer
 * whose timeout is relayed as ITimer::Timeout().
 */
#include "base/clock.h"

#include <QTimer>

namespace {
class CQtTimer : public ITimer
{
public:
    // Connected once here, so every periodic or single-shot firing of the inner QTimer reaches
    // Timeout().
    CQtTimer() { QObject::connect(&m_timer, &QTimer::timeout, this, &ITimer::Timeout); }

    void Start(int ms) override { m_timer.start(ms); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }
    int Interval() const override { return m_timer.interval(); }
    void SetSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};
} // namespace

QDateTime CSystemClock::Now() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<ITimer> CSystemClock::CreateTimer()
{
    return std::make_unique<CQtTimer>();
}
