/*
 * Decides at each timer tick whether a sample is due, and computes the next due time and whether
 * the run ends.
 */
#include "logging/logschedule.h"

SLogTick LogScheduleTick(const QDateTime& nextDue, const QDateTime& stop, int nIntervalMinutes,
                         const QDateTime& now)
{
    SLogTick tick;
    tick.nextDue = nextDue;
    if (now < nextDue)
        return tick;
    tick.bSample = true;
    tick.nextDue = nextDue.addSecs(qint64(nIntervalMinutes) * 60);
    tick.bEnd = tick.nextDue >= stop;
    return tick;
}
