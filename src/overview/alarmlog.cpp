/*
 * Keeps the plant alarm list in memory and mirrors it to an append-only text file of events, one
 * tab-separated line each. Open() resets the state and replays every readable line through
 * Apply(). Raise() and Acknowledge() build a new event, apply it to the list first and then
 * Append() it to the file, so the list stays right even when the write fails. The free functions
 * turn an event into a line and back, escaping the texts so a tab or line break inside them cannot
 * split a field or a line. m_nNextId, m_bWriteFailing and m_bBrokenLastLine carry state from
 * Open() into later writes.
 */
#include "overview/alarmlog.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <pwd.h>
#include <unistd.h>

namespace {
// The first field of each line. ParseAlarmLine compares it exactly, so a line with any other
// spelling is rejected.
const QByteArray kRaised = "raised";
const QByteArray kAcknowledged = "acknowledged";
constexpr char kSeparator = '\t';

// The characters the texts of a line cannot hold as they are, and the letter each is written
// with after a backslash.
struct SEscape
{
    char cPlain;
    char cMark;
};
// The backslash is listed and escaped itself, so an escaped text never holds a lone backslash and
// UnescapeAlarmField can read each backslash pair back unambiguously.
constexpr SEscape kEscapes[] = {{'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}};
} // namespace

// Builds the offset by hand from offsetFromUtc(). 3600 s gives 60 minutes, "+01:00"; -19800 s
// gives 330 minutes, "-05:30". Leftover seconds of an odd offset are dropped.
QString IsoTime(const QDateTime& time)
{
    // The offset always written out ("+00:00", never "Z"), so every line reads alike.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Walks the text once, replacing each character found in kEscapes with a backslash and its letter.
// A tab becomes backslash and t, and the text grows by one character for each escape.
QString EscapeAlarmField(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                          [c](const SEscape& e) { return e.cPlain == c; });
        if (escape == std::end(kEscapes)) {
            out += c;
            continue;
        }
        out += QLatin1Char('\\');
        out += QLatin1Char(escape->cMark);
    }
    return out;
}

QString UnescapeAlarmField(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash that is the last character has no mark after it and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // The mark is consumed too, so backslash, backslash, t reads back as a backslash followed
        // by a plain t, not as a tab.
        const QChar mark = text.at(++i);
        const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                          [mark](const SEscape& e) { return e.cMark == mark; });
        // An unknown mark stands for itself.
        out += escape == std::end(kEscapes) ? mark : QChar(QLatin1Char(escape->cPlain));
    }
    return out;
}

// Raised lines get six fields and acknowledgements four, the counts ParseAlarmLine checks. The
// address is zero-padded to three digits, so 7 becomes "007", but a longer number is written
// whole. Only the texts need escaping; the keyword, time and numbers cannot hold a tab or line
// break.
QByteArray FormatAlarmLine(const SAlarmEvent& event)
{
    QByteArrayList fields;
    fields << (event.eKind == SAlarmEvent::Raised ? kRaised : kAcknowledged)
           << IsoTime(event.time).toUtf8() << QByteArray::number(event.nId);
    if (event.eKind == SAlarmEvent::Raised)
        fields << QByteArray::number(event.nAddress).rightJustified(3, '0')
               << EscapeAlarmField(event.strUserCode).toUtf8();
    fields << EscapeAlarmField(event.strText).toUtf8();
    return fields.join(kSeparator) + '\n';
}

// Returns nullopt for a wrong keyword, a wrong field count, an unreadable time, an id that is not
// a positive number, or a raised line whose address is not a number.
std::optional<SAlarmEvent> ParseAlarmLine(const QByteArray& line)
{
    QByteArray body = line;
    // Both "\n" and "\r\n" endings are removed before splitting, so the last text field does not
    // keep them.
    while (body.endsWith('\n') || body.endsWith('\r'))
        body.chop(1);
    // Splitting on raw tabs works because tabs inside the texts were escaped.
    const QByteArrayList fields = body.split(kSeparator);
    SAlarmEvent event;
    if (fields.value(0) == kRaised && fields.size() == 6)
        event.eKind = SAlarmEvent::Raised;
    else if (fields.value(0) == kAcknowledged && fields.size() == 4)
        event.eKind = SAlarmEvent::Acknowledged;
    else
        return std::nullopt;
    // Shown in this desktop's time, whatever offset it was written with.
    event.time =
        QDateTime::fromString(QString::fromLatin1(fields.at(1)), Qt::ISODate).toLocalTime();
    bool idOk = false;
    event.nId = fields.at(2).toInt(&idOk);
    if (!event.time.isValid() || !idOk || event.nId <= 0)
        return std::nullopt;
    if (event.eKind == SAlarmEvent::Raised) {
        bool addressOk = false;
        event.nAddress = fields.at(3).toInt(&addressOk);
        if (!addressOk)
            return std::nullopt;
        event.strUserCode = UnescapeAlarmField(QString::fromUtf8(fields.at(4)));
    }
    // The text is the last field of both kinds, index 5 or 3, so one statement covers them.
    event.strText = UnescapeAlarmField(QString::fromUtf8(fields.last()));
    return event;
}

// Tries USER, then LOGNAME, then the password entry of the effective user, and falls back to a
// fixed text when all three fail.
QString DesktopUserName()
{
    for (const char* name : {"USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    // Started without a login shell (a service, a desktop file with a clean environment).
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("unknown user");
}

CAlarmLog::CAlarmLog(IClock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

CAlarmLog::~CAlarmLog() = default;

// Everything from an earlier Open() is dropped first, so a second call reloads rather than merges.
// A file that cannot be opened, such as a missing one, leaves the list empty with no problem
// reported, and Reloaded is still emitted.
QStringList CAlarmLog::Open(const QString& path)
{
    QStringList problems;
    m_strPath = path;
    m_alarms.clear();
    m_nNextId = 1;
    m_bWriteFailing = false;
    m_bBrokenLastLine = false;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Counts every line, blank ones included, so the numbers in the problems match the file as
        // an editor shows it.
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            const QByteArray line = file.readLine();
            // Only the final line of a file can lack its "\n", so after the loop this tells
            // whether the file ends mid-line; Append() relies on it.
            m_bBrokenLastLine = !line.endsWith('\n');
            if (line.trimmed().isEmpty())
                continue;
            const std::optional<SAlarmEvent> event = ParseAlarmLine(line);
            if (!event) {
                problems.append(QStringLiteral("line %1 is not an alarm event").arg(number));
                continue;
            }
            Apply(*event);
        }
    }
    Q_EMIT Reloaded();
    return problems;
}

// Apply() runs before Append(), so the alarm is listed and the id counter has moved on even if the
// file write fails. AlarmRaised gets the last index because Apply() appends.
int CAlarmLog::Raise(int address, const QString& userCode, const QString& text)
{
    SAlarmEvent event;
    event.eKind = SAlarmEvent::Raised;
    event.time = m_clock.Now();
    event.nId = m_nNextId;
    event.nAddress = address;
    event.strUserCode = userCode;
    event.strText = text;
    Apply(event);
    Append(event);
    Q_EMIT AlarmRaised(int(m_alarms.size()) - 1);
    return event.nId;
}

// The user name travels in the event's text field and becomes strAckBy. The check up front keeps
// an already acknowledged alarm from writing a redundant line.
bool CAlarmLog::Acknowledge(int id, const QString& user)
{
    const int index = IndexOf(id);
    if (index < 0 || m_alarms.at(index).IsAcknowledged())
        return false;
    SAlarmEvent event;
    event.eKind = SAlarmEvent::Acknowledged;
    event.time = m_clock.Now();
    event.nId = id;
    event.strText = user;
    Apply(event);
    Append(event);
    Q_EMIT AlarmAcknowledged(index);
    return true;
}

// The open ids are gathered before any is acknowledged, so the loop over m_alarms is not running
// while Acknowledge() writes into the list and emits signals. The result is the number of alarms
// open at the start.
int CAlarmLog::AcknowledgeAll(const QString& user)
{
    QList<int> open;
    for (const SAlarm& alarm : std::as_const(m_alarms))
        if (!alarm.IsAcknowledged())
            open.append(alarm.nId);
    for (int id : open)
        Acknowledge(id, user);
    return int(open.size());
}

// Searches newest first, so when ids repeat the latest alarm wins; -1 when none matches.
int CAlarmLog::IndexOf(int id) const
{
    // Ids grow with the index; a file edited by hand may break that, so look them all over.
    for (int i = int(m_alarms.size()) - 1; i >= 0; --i)
        if (m_alarms.at(i).nId == id)
            return i;
    return -1;
}

int CAlarmLog::UnacknowledgedCount() const
{
    int count = 0;
    for (const SAlarm& alarm : m_alarms)
        count += alarm.IsAcknowledged() ? 0 : 1;
    return count;
}

// True as soon as any open alarm carries this address.
bool CAlarmLog::HasUnacknowledged(int address) const
{
    for (const SAlarm& alarm : m_alarms)
        if (alarm.nAddress == address && !alarm.IsAcknowledged())
            return true;
    return false;
}

// Shared by the replay in Open() and by live events. For a raised event, m_nNextId becomes one
// past the largest id seen, so a file with ids 1, 2 and 5 makes the next alarm 6. An
// acknowledgement for an unknown or already acknowledged alarm changes nothing, so in a replayed
// file the first acknowledgement of an alarm stands.
void CAlarmLog::Apply(const SAlarmEvent& event)
{
    if (event.eKind == SAlarmEvent::Raised) {
        SAlarm alarm;
        alarm.nId = event.nId;
        alarm.raised = event.time;
        alarm.nAddress = event.nAddress;
        alarm.strUserCode = event.strUserCode;
        alarm.strText = event.strText;
        m_alarms.append(alarm);
        m_nNextId = std::max(m_nNextId, event.nId + 1);
        return;
    }
    const int index = IndexOf(event.nId);
    if (index < 0 || m_alarms.at(index).IsAcknowledged())
        return;
    m_alarms[index].strAckBy = event.strText;
    m_alarms[index].acknowledged = event.time;
}

void CAlarmLog::Append(const SAlarmEvent& event)
{
    // While no path is set, as before any Open(), events stay in memory only.
    if (m_strPath.isEmpty())
        return;
    // The file is opened again for each event, so nothing is held open between alarms.
    QFile file(m_strPath);
    // A line cut short by a crash is ended first, so the new event starts a line of its own.
    const QByteArray line =
        (m_bBrokenLastLine ? QByteArray("\n") : QByteArray()) + FormatAlarmLine(event);
    // Success needs the open, a complete write and the flush; any failure falls through.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size() &&
        file.flush()) {
        m_bWriteFailing = false;
        m_bBrokenLastLine = false;
        return;
    }
    // WriteFailed fires only on the first failure of a run. The next successful write clears
    // m_bWriteFailing, so a later failure is reported again. m_bBrokenLastLine stays set after a
    // failure, so the retry still ends the broken line first.
    if (!m_bWriteFailing)
        Q_EMIT WriteFailed(m_strPath, file.errorString());
    m_bWriteFailing = true;
}
