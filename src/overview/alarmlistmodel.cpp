/*
 * A table model that reads CAlarmLog in place, with the newest alarm at row 0: the row for log
 * index i is size-1-i. The log's signals become an insert at row 0, a dataChanged on one row, or a
 * full reset. AlarmShownText trims an alarm's text for display, while the tooltip keeps the full
 * text.
 */
#include "overview/alarmlistmodel.h"

#include "overview/alarmlog.h"

#include <QRegularExpression>

namespace {
QString ShownTime(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

// An instrument's alert line starts with its own time stamp, which the Raised column already
// shows; and alerts span lines in the instrument's own list, one line here.
QString AlarmShownText(const QString& text)
{
    // The anchored pattern removes only a leading "yyyy/MM/dd HH:mm:ss: " stamp. simplified() then
    // collapses line breaks and runs of spaces, so a stamp followed by "High\n  temperature"
    // becomes "High temperature".
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}: "));
    return QString(text).remove(stamp).simplified();
}

CAlarmListModel::CAlarmListModel(CAlarmLog& log, QObject* parent)
    : QAbstractTableModel(parent), m_log(log)
{
    // New alarms go on top.
    connect(&m_log, &CAlarmLog::AlarmRaised, this, [this] {
        // The newest alarm is the log's last entry, which maps to row 0, so the insert is
        // announced there.
        beginInsertRows(QModelIndex(), 0, 0);
        endInsertRows();
    });
    connect(&m_log, &CAlarmLog::AlarmAcknowledged, this, [this](int index) {
        // Example: with 10 alarms, log index 2 is row 7. The whole row changes because the
        // Acknowledged column and the colour both depend on the state.
        const int row = int(m_log.Alarms().size()) - 1 - index;
        Q_EMIT dataChanged(this->index(row, 0), this->index(row, ALARM_COLUMN_COUNT - 1));
    });
    connect(&m_log, &CAlarmLog::Reloaded, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int CAlarmListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_log.Alarms().size());
}

int CAlarmListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ALARM_COLUMN_COUNT;
}

QVariant CAlarmListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ALARM_COL_TIME:
        return QStringLiteral("Raised");
    case ALARM_COL_INSTRUMENT:
        return QStringLiteral("Instrument");
    case ALARM_COL_TEXT:
        return QStringLiteral("Alarm");
    case ALARM_COL_ACKNOWLEDGED:
        return QStringLiteral("Acknowledged");
    }
    return QVariant();
}

int CAlarmListModel::IndexOfRow(int row) const
{
    const int size = int(m_log.Alarms().size());
    // Example: size 10, row 0 maps to index 9. Rows outside 0..size-1 give -1, which data() and
    // IdAt treat as no alarm.
    return row >= 0 && row < size ? size - 1 - row : -1;
}

int CAlarmListModel::IdAt(int row) const
{
    const int i = IndexOfRow(row);
    // 0 stands for no alarm at that row.
    return i < 0 ? 0 : m_log.Alarms().at(i).nId;
}

QVariant CAlarmListModel::data(const QModelIndex& index, int role) const
{
    const int i = index.isValid() ? IndexOfRow(index.row()) : -1;
    if (i < 0)
        return QVariant();
    const SAlarm& alarm = m_log.Alarms().at(i);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ALARM_COL_TIME:
            return ShownTime(alarm.raised);
        case ALARM_COL_INSTRUMENT:
            return QStringLiteral("%1 (%2)")
                .arg(alarm.strUserCode)
                .arg(alarm.nAddress, 3, 10, QLatin1Char('0'));
        case ALARM_COL_TEXT:
            return AlarmShownText(alarm.strText);
        case ALARM_COL_ACKNOWLEDGED:
            // Open alarms show an empty cell here.
            return alarm.IsAcknowledged() ? QStringLiteral("%1 by %2")
                                                .arg(ShownTime(alarm.acknowledged), alarm.strAckBy)
                                          : QString();
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == ALARM_COL_TEXT)
            return alarm.strText;
        break;
    case ALARM_ROLE_FOREGROUND_RGB:
        // Only open alarms get a colour; acknowledged ones return nothing and keep the view's
        // default.
        if (!alarm.IsAcknowledged())
            return uint(ALARM_RGB_OPEN);
        break;
    case ALARM_ROLE_ID:
        return alarm.nId;
    }
    return QVariant();
}
