#pragma once

#include <QDateTime>

// The logging run's timing. A run samples at start, start + interval, start + 2 × interval …
// for every due time earlier than the stop time; each sample is taken at the first tick of the
// sample timer at or after its due time and stamped with the minute of that tick.
inline constexpr int LOG_TICK_MS = 30000;
inline constexpr int LOG_BLINK_MS = 1000;
// Intervals run from 0:00 to 23:59.
inline constexpr int LOG_MAX_INTERVAL_MINUTES = 24 * 60 - 1;

struct SLogTick
{
    bool bSample = false; // take a sample at this tick
    QDateTime nextDue;    // the due time after this tick (unchanged when no sample)
    bool bEnd = false;    // the run ends after this sample
};

// One tick of the sample timer. The next due time is counted from the previous due time,
// not from now, so a start in the past catches up one sample per tick; interval 0 never
// advances and samples at every tick.
SLogTick LogScheduleTick(const QDateTime& nextDue, const QDateTime& stop, int nIntervalMinutes,
                         const QDateTime& now);
