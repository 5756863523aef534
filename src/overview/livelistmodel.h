#pragma once

#include "base/clock.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

// Columns of the live instrument list, left to right: what is read at a glance first, the
// serial number last, as the list is narrow beside the plant picture.
enum LiveColumn : int
{
    LIVE_COL_ADDRESS = 0,
    LIVE_COL_USER_CODE,
    LIVE_COL_TEMPERATURE,
    LIVE_COL_HUMIDITY,
    LIVE_COL_STATE,
    LIVE_COL_AGE,
    LIVE_COL_SERIAL,
    LIVE_COLUMN_COUNT,
};

enum class LiveState : int
{
    Online = 0,
    Offline,
    Alarm,
};

// A row that has had no good reading in this many whole polling cycles is stale.
inline constexpr int STALE_CYCLES = 3;
// The age column counts in whole seconds.
inline constexpr int AGE_TICK_MS = 1000;

// Roles beyond Qt's: colours as 0xRRGGBB, so the model needs no Qt Gui; the list view turns
// them into brushes. A cell without a colour returns no value.
enum LiveRole : int
{
    LIVE_ROLE_BACKGROUND_RGB = Qt::UserRole + 1,
    LIVE_ROLE_FOREGROUND_RGB,
    LIVE_ROLE_STALE,   // bool, the whole row
    LIVE_ROLE_ADDRESS, // int, the whole row
    LIVE_ROLE_STATE,   // int (LiveState), the whole row
};

// The colours of the states, as the instrument window shows them: its alert LED for an alarm,
// the status pane's "Connected" green and "Disconnected" yellow.
inline constexpr std::uint32_t LIVE_RGB_ONLINE = 0x00FF00;
inline constexpr std::uint32_t LIVE_RGB_OFFLINE = 0xFFFF00;
inline constexpr std::uint32_t LIVE_RGB_ALARM = 0xE61E1E;
inline constexpr std::uint32_t LIVE_RGB_ALARM_TEXT = 0xFFFFFF;
// Values that have gone stale are greyed.
inline constexpr std::uint32_t LIVE_RGB_STALE_TEXT = 0x8C8C8C;

// The MIME type of an instrument dragged out of the list: its address as decimal text.
inline constexpr char INSTRUMENT_MIME_TYPE[] = "application/x-stratovue-instrument";

// "12 s", "4 min 05 s", "2 h 03 min", "3 d 04 h".
QString FormatAge(qint64 ms);
QString LiveStateText(LiveState state);
std::uint32_t LiveStateRgb(LiveState state);

// The main view's instrument list with the live values: one row an instrument, in polling
// order, fed by the link through COverviewFeed. The age ticks on a timer of the injected
// clock, so it grows without a reading arriving. A row turns stale after STALE_CYCLES whole
// polling cycles without a good reading of it. Cycles are counted, not timed: the link polls
// the instruments one after the other, so a new cycle has begun when an instrument already
// read in the current one is read again. An instrument that stops answering makes the cycle
// longer (the link retries it) without making the others stale.
class CLiveListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CLiveListModel(IClock& clock, QObject* parent = nullptr);
    ~CLiveListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    void AddRow(const QString& address, const QString& userCode, const QString& serial);
    void RemoveRow(const QString& address);
    void ChangeRow(const QString& oldAddress, const QString& address, const QString& userCode);
    void Clear();

    // A good reading: the display texts with their units.
    void SetReading(int address, const QString& temperature, const QString& humidity);
    void SetOffline(int address, bool offline);
    void SetAlarm(int address, bool alarm);
    // The link went away: every row is offline.
    void SetAllOffline();

    // -1 when no row has this address.
    int RowOf(int address) const;
    int AddressAt(int row) const;
    QString UserCodeOf(int address) const;
    QString TemperatureOf(int address) const;
    LiveState StateOf(int address) const;
    bool IsStale(int address) const;
    // Polling cycles begun since the list was filled.
    int PollingCycle() const { return m_nCycle; }

private:
    struct SRow
    {
        int nAddress = -1;
        QString strAddress;
        QString strUserCode;
        QString strSerial;
        QString strTemperature;
        QString strHumidity;
        QDateTime lastGood;
        int nCycle = 0; // the polling cycle of the last good reading
        bool bOffline = false;
        bool bAlarm = false;
    };

    const SRow* Find(int address) const;
    LiveState State(const SRow& row) const;
    bool Stale(const SRow& row) const;
    void SetFlag(int address, bool SRow::*flag, bool on);
    void RowChanged(int row);
    void CountCycle(int address);
    void OnTick();

    IClock& m_clock;
    std::unique_ptr<ITimer> m_pTick;
    QList<SRow> m_rows;
    int m_nCycle = 0;
    QList<int> m_aReadThisCycle;
};
