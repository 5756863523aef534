/*
 * Implements the stand-still clock and its timers. Each timer adds itself to the clock's list when
 * made and removes itself when destroyed. The clock clears the timers' back pointers when it dies,
 * so later timer calls leave it alone. Advance and RunUntil repeatedly take the earliest active
 * timer, move time to its due moment, reschedule or stop it, emit Timeout and then deliver posted
 * Qt events.
 */
#include "fakeclock.h"

#include <QCoreApplication>

#include <algorithm>

class CFakeTimer : public ITimer
{
public:
    explicit CFakeTimer(CFakeClock* clock) : m_pClock(clock) { m_pClock->m_aTimers.append(this); }
    ~CFakeTimer() override
    {
        if (m_pClock)
            m_pClock->m_aTimers.removeOne(this);
    }

    void Start(int ms) override
    {
        m_nInterval = ms;
        m_bActive = true;
        if (m_pClock) {
            // The start count gives this timer a later tie-break than every timer started before
            // it.
            m_nDueMs = m_pClock->m_nNowMs + ms;
            m_nOrder = ++m_pClock->m_nStarts;
        }
    }
    void Stop() override { m_bActive = false; }
    bool IsActive() const override { return m_bActive; }
    int Interval() const override { return m_nInterval; }
    void SetSingleShot(bool singleShot) override { m_bSingleShot = singleShot; }

    CFakeClock* m_pClock;
    bool m_bActive = false;
    bool m_bSingleShot = false;
    int m_nInterval = 0;
    qint64 m_nDueMs = 0;
    quint64 m_nOrder = 0; // timers due at the same time fire in the order they were started
};

CFakeClock::CFakeClock(const QDateTime& start) : m_start(start) {}

CFakeClock::~CFakeClock()
{
    for (CFakeTimer* timer : m_aTimers)
        timer->m_pClock = nullptr;
}

std::unique_ptr<ITimer> CFakeClock::CreateTimer()
{
    return std::make_unique<CFakeTimer>(this);
}

void CFakeClock::DeliverQueued()
{
    QCoreApplication::sendPostedEvents();
}

CFakeTimer* CFakeClock::NextDue() const
{
    // This is a linear scan: the earliest due time wins, and an equal due time goes to the lower
    // start order.
    CFakeTimer* next = nullptr;
    for (CFakeTimer* timer : m_aTimers) {
        if (!timer->m_bActive)
            continue;
        if (!next || timer->m_nDueMs < next->m_nDueMs ||
            (timer->m_nDueMs == next->m_nDueMs && timer->m_nOrder < next->m_nOrder))
            next = timer;
    }
    return next;
}

void CFakeClock::Fire(CFakeTimer* timer)
{
    // Time jumps to the due moment, so Now() inside a handler reads exactly that time.
    m_nNowMs = timer->m_nDueMs;
    if (timer->m_bSingleShot) {
        // The timer is stopped before Timeout, so a handler may restart it with Start.
        timer->m_bActive = false;
    } else {
        // A zero period would fire forever at one instant; like a Qt timer it waits a turn.
        timer->m_nDueMs += std::max(1, timer->m_nInterval);
        // The fresh order puts a repeating timer behind others due at the same instant. For
        // example, interval 100 and due 200 gives the next due time 300.
        timer->m_nOrder = ++m_nStarts;
    }
    Q_EMIT timer->Timeout();
}

void CFakeClock::Advance(qint64 ms)
{
    const qint64 target = m_nNowMs + ms;
    DeliverQueued();
    // NextDue is asked again after each firing because handlers can start or stop timers. With a
    // 100 ms timer, Advance(250) from 0 fires at 100 and 200, then leaves the time at 250.
    for (CFakeTimer* next = NextDue(); next && next->m_nDueMs <= target; next = NextDue()) {
        Fire(next);
        DeliverQueued();
    }
    m_nNowMs = target;
    DeliverQueued();
}

bool CFakeClock::RunUntil(const std::function<bool()>& done, qint64 limitMs)
{
    const qint64 limit = m_nNowMs + limitMs;
    DeliverQueued();
    while (!done()) {
        CFakeTimer* next = NextDue();
        // With nothing due within the limit, time moves to the limit, never backwards, and done
        // gets one last check.
        if (!next || next->m_nDueMs > limit) {
            m_nNowMs = std::max(m_nNowMs, limit);
            return done();
        }
        Fire(next);
        DeliverQueued();
    }
    // This returns as soon as done holds, possibly with no time passing.
    return true;
}
