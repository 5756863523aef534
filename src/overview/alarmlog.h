#pragma once

#include "base/clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The plant's alarm file in the program folder.
inline constexpr char ALARM_LOG_FILE[] = "AlarmLog.txt";

// One alarm: raised, and perhaps acknowledged.
struct SAlarm
{
    int nId = 0; // 1, 2, ... in the order raised; the acknowledgement names it
    QDateTime raised;
    int nAddress = -1;
    QString strUserCode;
    QString strText;
    QString strAckBy; // empty until acknowledged
    QDateTime acknowledged;

    bool IsAcknowledged() const { return acknowledged.isValid(); }
};

// One line of the alarm file, UTF-8, fields separated by tabs, ending in "\n":
//   raised<TAB><time><TAB><id><TAB><address><TAB><user code><TAB><text>
//   acknowledged<TAB><time><TAB><id><TAB><user name>
// Times are ISO 8601 with the local offset ("2026-03-14T09:30:00+01:00"). In the texts a
// backslash is written "\\", a tab "\t", a line feed "\n" and a carriage return "\r".
struct SAlarmEvent
{
    enum Kind
    {
        Raised,
        Acknowledged,
    };
    Kind eKind = Raised;
    QDateTime time;
    int nId = 0;
    int nAddress = -1;   // raised only
    QString strUserCode; // raised only
    QString strText;     // raised: the alert; acknowledged: who
};

// "2026-03-14T09:30:00+01:00"
QString IsoTime(const QDateTime& time);
QString EscapeAlarmField(const QString& text);
QString UnescapeAlarmField(const QString& text);
QByteArray FormatAlarmLine(const SAlarmEvent& event);
// std::nullopt for a line that is not an event (a truncated last line, say).
std::optional<SAlarmEvent> ParseAlarmLine(const QByteArray& line);

// The desktop user's login name, for acknowledgements.
QString DesktopUserName();

// The plant's alarm list: every alert raised by any instrument, in order, with who
// acknowledged it and when. Each event is appended to the file as it happens, so nothing is
// lost when the program ends; Open() reads the file back at start.
class CAlarmLog : public QObject
{
    Q_OBJECT

public:
    explicit CAlarmLog(IClock& clock, QObject* parent = nullptr);
    ~CAlarmLog() override;

    // Reads the events of `path` (lines that are not events are skipped and named in the
    // result) and appends to it from now on. A missing file is an empty list; it is made
    // with the first alarm.
    QStringList Open(const QString& path);
    QString Path() const { return m_strPath; }

    // Returns the new alarm's id.
    int Raise(int address, const QString& userCode, const QString& text);
    // False when there is no such alarm or it was acknowledged already.
    bool Acknowledge(int id, const QString& user);
    // Every alarm not yet acknowledged; how many.
    int AcknowledgeAll(const QString& user);

    const QList<SAlarm>& Alarms() const { return m_alarms; }
    int IndexOf(int id) const;
    int UnacknowledgedCount() const;
    bool HasUnacknowledged(int address) const;

Q_SIGNALS:
    void AlarmRaised(int index);
    void AlarmAcknowledged(int index);
    void Reloaded();
    // An event could not be written to the file (reported once until a write succeeds).
    void WriteFailed(const QString& path, const QString& reason);

private:
    void Append(const SAlarmEvent& event);
    void Apply(const SAlarmEvent& event);

    IClock& m_clock;
    QString m_strPath;
    QList<SAlarm> m_alarms;
    int m_nNextId = 1;
    bool m_bWriteFailing = false;
    bool m_bBrokenLastLine = false;
};
