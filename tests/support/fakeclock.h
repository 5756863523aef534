#pragma once

#include "base/clock.h"

#include <QList>

#include <functional>

class CFakeTimer;

// A clock that stands still until the test moves it. Advancing fires every timer that falls
// due on the way, in the order of their due times, at exactly those times, and delivers the
// events queued meanwhile (replies of a scripted port, queued reply handling) before the
// next timer. Real link periods then take microseconds and run the same under sanitizers.
class CFakeClock : public IClock
{
public:
    explicit CFakeClock(const QDateTime& start = QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0)));
    ~CFakeClock() override;

    QDateTime Now() const override { return m_start.addMSecs(m_nNowMs); }
    std::unique_ptr<ITimer> CreateTimer() override;

    // Milliseconds since the clock was made.
    qint64 ElapsedMs() const { return m_nNowMs; }
    // Moves time forward by `ms`.
    void Advance(qint64 ms);
    // Moves time forward from one due timer to the next until `done` holds (checked after
    // every event) or `limitMs` have passed; the result of `done`.
    bool RunUntil(const std::function<bool()>& done, qint64 limitMs = 600000);
    // Queued events only, no time passes.
    static void DeliverQueued();

private:
    friend class CFakeTimer;
    CFakeTimer* NextDue() const;
    void Fire(CFakeTimer* timer);

    QDateTime m_start;
    qint64 m_nNowMs = 0;
    quint64 m_nStarts = 0;
    QList<CFakeTimer*> m_aTimers;
};
