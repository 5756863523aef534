/*
 * Turns each instrument record's log selection and its window's current texts into log-file lines
 * and logging-window cells, and drives a run one timer tick at a time. Tick asks the schedule
 * whether a sample is due. If one is, it builds a line and five cells for each logged instrument
 * in list order, appends the block, and only then advances the due time. ApplyLogSelection ends
 * with UpdateLogAny, so m_bLogAny, which LoggedInstruments filters on, follows the five channel
 * fields.
 */
#include "logging/logrun.h"

#include "logging/logfile.h"
#include "logging/logschedule.h"
#include "monitor/displayinstr.h"
#include "monitor/instrwindows.h"
#include "registry/channels.h"

namespace {

// The humidity (1 %, 2 g/m3, 3 g/Kg) or speed (1 m/s, 2 ft/min) reading the window holds for
// the unit chosen in the logger, with that unit.
QString HumidityText(const CDisplayInstr& window, int nLog)
{
    // nLog is the logger's 1-based unit, while the field and suffix helpers take it 0-based: nLog
    // 1 (%) reads HumidityField(0) with HumiditySuffix(0).
    return window.m_strField[HumidityField(nLog - 1)] + HumiditySuffix(nLog - 1);
}

QString SpeedText(const CDisplayInstr& window, int nLog)
{
    return window.m_strField[SpeedField(nLog - 1)] + SpeedSuffix(nLog - 1);
}

} // namespace

QStringList LogChannelTexts(const CInstrStatus& record, const CDisplayInstr* window)
{
    const QString none(LOG_NOT_LOGGED);
    // An unselected channel reads "---" whether or not a window exists; a selected one without a
    // window reads NO_VALUE.
    auto text = [&](bool selected, auto&& fromWindow) {
        if (!selected)
            return none;
        return window ? fromWindow(*window) : QString(QLatin1String(NO_VALUE));
    };
    // Humidity and speed hold unit numbers rather than flags: only 1 to 3 and 1 to 2 select the
    // channel, so any other value is logged as not selected.
    const int nHum = record.m_nLogHumidity;
    const int nSpeed = record.m_nLogSpeed;
    return {
        text(record.m_bLogTemp != 0, [](const CDisplayInstr& w) { return w.m_strTemp; }),
        text(nHum >= 1 && nHum <= 3,
             [nHum](const CDisplayInstr& w) { return HumidityText(w, nHum); }),
        text(record.m_bLogDewPoint != 0, [](const CDisplayInstr& w) { return w.m_strDew; }),
        text(record.m_bLogPressure != 0, [](const CDisplayInstr& w) { return w.m_strPress; }),
        text(nSpeed >= 1 && nSpeed <= 2,
             [nSpeed](const CDisplayInstr& w) { return SpeedText(w, nSpeed); }),
    };
}

QStringList LogCellTexts(const QStringList& channels)
{
    static const char* const kPrefix[LOG_CHANNELS] = {"(T) ", "(H) ", "(D) ", "(P) ", "(S) "};
    QStringList cells;
    for (int c = 0; c < LOG_CHANNELS; ++c) {
        // A short list is padded so the result always has LOG_CHANNELS cells; "---" is kept bare
        // while every other text gets its channel prefix.
        const QString text = channels.value(c, QString(LOG_NOT_LOGGED));
        cells.append(text == LOG_NOT_LOGGED ? text : QLatin1String(kPrefix[c]) + text);
    }
    return cells;
}

QString LogColumnTitle(const CInstrStatus& record)
{
    return QStringLiteral("%1 (%2)").arg(record.m_strUserCode, record.m_strAddress);
}

QList<CInstrStatus> LoggedInstruments(const CInstrList& list)
{
    QList<CInstrStatus> logged;
    for (int i = 0; i < list.GetSize(); ++i) {
        const CInstrStatus record = list.GetAt(i);
        if (record.m_bLogAny)
            logged.append(record);
    }
    return logged;
}

void UpdateLogAny(CInstrStatus& record)
{
    // Any nonzero field counts, including a humidity or speed unit outside the range
    // LogChannelTexts accepts.
    record.m_bLogAny = (record.m_bLogTemp || record.m_nLogHumidity || record.m_bLogDewPoint ||
                        record.m_bLogPressure || record.m_nLogSpeed)
                           ? 1
                           : 0;
}

void ApplyLogSelection(CInstrStatus& record, const SLogSelection& selection)
{
    record.m_bLogTemp = selection.bTemp ? 1 : 0;
    record.m_nLogHumidity = selection.nHumidity;
    record.m_bLogDewPoint = selection.bDewPoint ? 1 : 0;
    // Pressure and speed are dropped for models without them, so one selection applied to every
    // instrument stays within each model.
    record.m_bLogPressure = selection.bPressure && ModelHasPressure(record.m_strModel) ? 1 : 0;
    int nSpeed = ModelHasSpeed(record.m_strModel) ? selection.nSpeed : 0;
    // An instrument in restricted mode has no ft/min.
    if (nSpeed == 2 && record.m_bJapanMode)
        nSpeed = 1;
    record.m_nLogSpeed = nSpeed;
    // Comes last so m_bLogAny reflects the fields after the model limits have been applied.
    UpdateLogAny(record);
}

void CLogRun::Start(const QDateTime& start, const QDateTime& stop, int nIntervalMinutes)
{
    m_nextDue = start;
    m_stop = stop;
    m_nIntervalMinutes = nIntervalMinutes;
    m_bRunning = true;
}

bool CLogRun::Tick(const QDateTime& now, const CInstrList& list, const CInstrWindows& windows,
                   const QString& path, SLogSample* pSample)
{
    if (!m_bRunning)
        return false;
    const SLogTick tick = LogScheduleTick(m_nextDue, m_stop, m_nIntervalMinutes, now);
    if (!tick.bSample)
        return false;
    SLogSample sample;
    sample.time = now;
    QStringList lines;
    for (const CInstrStatus& record : LoggedInstruments(list)) {
        const QStringList channels =
            LogChannelTexts(record, windows.Find(record.GetAddressValue()));
        lines.append(LogInstrumentLine(record.m_strUserCode, record.m_strAddress, channels));
        sample.aCells.append(LogCellTexts(channels));
    }
    // The write result is only recorded: a failed write does not stop the run or skip the schedule
    // step below.
    sample.bWritten = AppendLogBlock(path, LogTimeLine(now), lines);
    m_nextDue = tick.nextDue;
    if (tick.bEnd)
        m_bRunning = false;
    if (pSample)
        *pSample = std::move(sample);
    return true;
}
