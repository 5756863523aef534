#pragma once

#include "registry/instrstatus.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class CDisplayInstr;
class CInstrWindows;

// The logging cycle without windows: which instruments and channels are logged (the selection
// held in each instrument record), what their lines and table cells read at a sample, and the
// run's schedule. The logging window and the headless logger both drive it.

// The five channel texts of an instrument's log line, from the texts its window model shows
// now: LOG_NOT_LOGGED for a channel that is not selected. An instrument without a window has
// no texts yet (`window` null); its selected channels read "---" as for an instrument that is
// offline.
QStringList LogChannelTexts(const CInstrStatus& record, const CDisplayInstr* window);
// The logging window's five cells for those texts: "(T) ", "(H) ", "(D) ", "(P) ", "(S) " +
// the text, or "---" alone for a channel that is not selected.
QStringList LogCellTexts(const QStringList& channels);
// "%s (%s)": the header of an instrument's column in the logging window.
QString LogColumnTitle(const CInstrStatus& record);
// The instruments with at least one channel selected, in list order.
QList<CInstrStatus> LoggedInstruments(const CInstrList& list);

// A selection of channels given once for every instrument (the headless logger's options):
// applied within what each model has, as the setup dialog allows it.
struct SLogSelection
{
    bool bTemp = true;
    int nHumidity = 1; // 0 none, 1 %RH, 2 g/m3, 3 g/Kg
    bool bDewPoint = true;
    bool bPressure = true;
    int nSpeed = 1; // 0 none, 1 m/s, 2 ft/min
};
void ApplyLogSelection(CInstrStatus& record, const SLogSelection& selection);
// m_bLogAny from the five channel fields.
void UpdateLogAny(CInstrStatus& record);

// One sample as the logging window shows it.
struct SLogSample
{
    QDateTime time;            // the PC time of the tick
    QList<QStringList> aCells; // five cells for every logged instrument, in list order
    bool bWritten = false;     // the block reached the file
};

class CLogRun
{
public:
    // next due = start.
    void Start(const QDateTime& start, const QDateTime& stop, int nIntervalMinutes);
    void Stop() { m_bRunning = false; }
    bool IsRunning() const { return m_bRunning; }
    QDateTime NextDue() const { return m_nextDue; }
    QDateTime StopTime() const { return m_stop; }
    int IntervalMinutes() const { return m_nIntervalMinutes; }

    // One tick of the sample timer: when a sample is due, appends its block to the file at
    // path and fills *pSample; the texts come from the instruments' window models. The schedule
    // advances even when the file cannot be written. Returns true when a sample was taken;
    // IsRunning() is false after the last one.
    bool Tick(const QDateTime& now, const CInstrList& list, const CInstrWindows& windows,
              const QString& path, SLogSample* pSample);

private:
    QDateTime m_nextDue;
    QDateTime m_stop;
    int m_nIntervalMinutes = 1;
    bool m_bRunning = false;
};
