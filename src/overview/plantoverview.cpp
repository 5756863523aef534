/*
 * Builds the overview's models in dependency order, with the feed after the list and alarm log it
 * fills. It then reads the alarm log and marker file and collects their problems, each prefixed
 * with its path.
 */
#include "overview/plantoverview.h"

#include "base/clock.h"

CPlantOverview::CPlantOverview(CInstrLink& link, IClock* clock, const QString& programFolder,
                               QObject* parent)
    : QObject(parent)
{
    if (!clock) {
        // The owned clock is the first member, so it is destroyed last, after the list and alarm
        // log that use it.
        m_pOwnClock = std::make_unique<CSystemClock>();
        clock = m_pOwnClock.get();
    }
    m_pList = std::make_unique<CLiveListModel>(*clock);
    m_pAlarms = std::make_unique<CAlarmLog>(*clock);
    m_pFeed = std::make_unique<COverviewFeed>(link, *m_pList, *m_pAlarms);

    const QString alarmPath = programFolder + QLatin1String(ALARM_LOG_FILE);
    for (const QString& problem : m_pAlarms->Open(alarmPath))
        m_aLoadProblems.append(QStringLiteral("%1: %2").arg(alarmPath, problem));
    m_strMarkersPath = programFolder + QLatin1String(PLANT_MARKERS_INI);
    for (const QString& problem : m_markers.Load(m_strMarkersPath).aProblems)
        m_aLoadProblems.append(QStringLiteral("%1: %2").arg(m_strMarkersPath, problem));
}

CPlantOverview::~CPlantOverview() = default;
