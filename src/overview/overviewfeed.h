#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class CAlarmLog;
class CDisplayInstr;
class CInstrLink;
class CInstrWindows;
class CLiveListModel;

// Feeds the live list and the plant alarm list from the link: the instrument rows, the good
// readings, and, from each instrument window model the link makes, its offline state, its
// alert LED and every new line of its alert list. Only the link's signals, the owner of the
// window models and the models' public state are read; nothing is sent on the bus.
class COverviewFeed : public QObject
{
    Q_OBJECT

public:
    COverviewFeed(CInstrLink& link, CLiveListModel& list, CAlarmLog& alarms,
                  QObject* parent = nullptr);

    // Follows a window model (the link's InstrumentWindowCreated does this).
    void Watch(CDisplayInstr* window);

private:
    void OnReading(int address, const QStringList& fields);
    void OnOfflineWarning(const QString& text);
    void Refresh(CDisplayInstr* window);

    // The owner of the window models: they are found there by address.
    const CInstrWindows& m_windows;
    CLiveListModel& m_list;
    CAlarmLog& m_alarms;
    // Per window model: how many lines of its alert list have been seen.
    QHash<CDisplayInstr*, int> m_seenLines;
};
