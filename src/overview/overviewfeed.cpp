#include "overview/overviewfeed.h"

#include "link/instrlink.h"
#include "monitor/displayinstr.h"
#include "monitor/instrwindows.h"
#include "overview/alarmlog.h"
#include "overview/livelistmodel.h"
#include "registry/channels.h"

#include <QRegularExpression>

namespace {
// The link marks an instrument window offline by this prefix of its title.
const QLatin1String kOfflinePrefix("OFFLINE - ");

// The alert list also holds the user's own reset lines; those are no alarms.
bool IsAlarmLine(const QString& line)
{
    return !line.endsWith(QLatin1String(" Reset all alerts by user"));
}

// The list's own unit marks: "21.4 °C", "48.0 %RH"; a missing value stays bare.
QString WithUnit(const QString& value, const QString& unit)
{
    const QString text = value.trimmed();
    return text.isEmpty() || text == QLatin1String(NO_VALUE) || unit.isEmpty()
               ? text
               : text + QLatin1Char(' ') + unit;
}
} // namespace

COverviewFeed::COverviewFeed(CInstrLink& link, CLiveListModel& list, CAlarmLog& alarms,
                             QObject* parent)
    : QObject(parent), m_windows(link.Windows()), m_list(list), m_alarms(alarms)
{
    connect(&link, &CInstrLink::InstrumentRowAdded, this,
            [this](const QString& address, const QString& userCode, const QString& serial) {
                m_list.AddRow(address, userCode, serial);
                if (CDisplayInstr* window = m_windows.Find(address.toInt()))
                    Refresh(window);
            });
    connect(&link, &CInstrLink::InstrumentRowRemoved, &m_list, &CLiveListModel::RemoveRow);
    connect(&link, &CInstrLink::InstrumentRowsCleared, &m_list, &CLiveListModel::Clear);
    connect(&link, &CInstrLink::ReadingDecoded, this, &COverviewFeed::OnReading);
    connect(&link, &CInstrLink::InstrumentWindowCreated, this, &COverviewFeed::Watch);
    connect(&link.Windows(), &CInstrWindows::AboutToDelete, this,
            [this](CDisplayInstr* window) { m_seenLines.remove(window); });
    // An instrument that stops answering is a plant alarm as well: the link's warning names it.
    connect(&link, &CInstrLink::OfflineWarning, this, &COverviewFeed::OnOfflineWarning);
    connect(&link, &CInstrLink::ConnectedChanged, this, [this](bool connected) {
        if (!connected)
            m_list.SetAllOffline();
    });
}

void COverviewFeed::Watch(CDisplayInstr* window)
{
    if (!window)
        return;
    // A renewed window (a second user-code answer) is already followed.
    if (m_seenLines.contains(window)) {
        Refresh(window);
        return;
    }
    // What the list held before it was followed was reported by whoever held it.
    m_seenLines.insert(window, int(window->m_aMessages.size()));
    connect(window, &CDisplayInstr::Changed, this, [this, window] { Refresh(window); });
    connect(window, &CDisplayInstr::CommunicationWarning, this,
            [this, window] { Refresh(window); });
    Refresh(window);
}

void COverviewFeed::OnReading(int address, const QStringList& fields)
{
    if (fields.size() < READING_FIELD_COUNT)
        return;
    const CDisplayInstr* window = m_windows.Find(address);
    const TemperatureUnit unit = window ? window->m_nTempUnit : TEMP_UNIT_UNKNOWN;
    m_list.SetReading(address, WithUnit(fields.at(FIELD_TEMPERATURE), TemperatureUnitMark(unit)),
                      WithUnit(fields.at(FIELD_HUMIDITY_RELATIVE), QStringLiteral("%RH")));
}

void COverviewFeed::OnOfflineWarning(const QString& text)
{
    // "WARNING:\nInstrument <user code> (addr: <address>) is offline."
    static const QRegularExpression named(QStringLiteral("Instrument (.*) \\(addr: (\\d+)\\)"));
    const QRegularExpressionMatch match = named.match(text);
    const int address = match.hasMatch() ? match.captured(2).toInt() : -1;
    m_alarms.Raise(address, match.captured(1), text.simplified());
}

void COverviewFeed::Refresh(CDisplayInstr* window)
{
    const int address = window->m_nAddress;
    m_list.SetOffline(address, window->GetTitle().startsWith(kOfflinePrefix));
    m_list.SetAlarm(address, window->m_bAlertPending);

    int& seen = m_seenLines[window];
    const QStringList& lines = window->m_aMessages;
    // The list only grows; should it ever be emptied, follow it from there.
    if (seen > lines.size())
        seen = int(lines.size());
    for (; seen < lines.size(); ++seen)
        if (IsAlarmLine(lines.at(seen)))
            m_alarms.Raise(address, window->m_strUserCode, lines.at(seen));
}
