#pragma once

#include <QAbstractTableModel>

#include <cstdint>

class CAlarmLog;

enum AlarmColumn : int
{
    ALARM_COL_TIME = 0,
    ALARM_COL_INSTRUMENT,
    ALARM_COL_TEXT,
    ALARM_COL_ACKNOWLEDGED,
    ALARM_COLUMN_COUNT,
};

// Roles beyond Qt's, as in the live list: the row's text colour as 0xRRGGBB, and the id of
// the row's alarm.
enum AlarmRole : int
{
    ALARM_ROLE_FOREGROUND_RGB = Qt::UserRole + 1,
    ALARM_ROLE_ID,
};
// An alarm nobody has acknowledged reads in the LED's red.
inline constexpr std::uint32_t ALARM_RGB_OPEN = 0xC81414;

// An alarm's text as the list and the notification show it: one line, without the time
// stamp the instrument's own alert lines begin with.
QString AlarmShownText(const QString& text);

// The plant alarm list as a table, newest alarm first.
class CAlarmListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CAlarmListModel(CAlarmLog& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The alarm's id on a row, 0 for none.
    int IdAt(int row) const;

private:
    int IndexOfRow(int row) const;

    CAlarmLog& m_log;
};
