#pragma once

#include "overview/alarmlog.h"
#include "overview/livelistmodel.h"
#include "overview/overviewfeed.h"
#include "overview/plantmarkers.h"

#include <QObject>
#include <QString>

#include <memory>

class CInstrLink;
class IClock;

// The operator's overview of one plant: the live instrument list, the plant alarm list and
// the markers of the plant picture, fed by the link. Reads "AlarmLog.txt" and
// "PlantMarkers.ini" of the program folder when made; writes them only when an alarm is
// raised or acknowledged, or the user places a marker.
class CPlantOverview : public QObject
{
    Q_OBJECT

public:
    // Without a clock the overview runs on the system clock.
    CPlantOverview(CInstrLink& link, IClock* clock, const QString& programFolder,
                   QObject* parent = nullptr);
    ~CPlantOverview() override;

    CLiveListModel& List() { return *m_pList; }
    CAlarmLog& Alarms() { return *m_pAlarms; }
    CPlantMarkers& Markers() { return m_markers; }
    QString MarkersPath() const { return m_strMarkersPath; }
    // What could not be read back at start, one text a problem.
    QStringList LoadProblems() const { return m_aLoadProblems; }

private:
    std::unique_ptr<IClock> m_pOwnClock;
    std::unique_ptr<CLiveListModel> m_pList;
    std::unique_ptr<CAlarmLog> m_pAlarms;
    std::unique_ptr<COverviewFeed> m_pFeed;
    CPlantMarkers m_markers;
    QString m_strMarkersPath;
    QStringList m_aLoadProblems;
};
