/*
 * Feeds the live instrument table. Rows are added in polling order, readings and offline or alarm
 * flags arrive by address, and data() derives each cell's text, colour and staleness from the
 * stored row on every call. Staleness is counted in polling cycles: CountCycle() starts a new
 * cycle when an address already read in the current one is read again, and each row remembers the
 * cycle of its last good reading. A timer from the injected clock, and each new cycle, repaint
 * every row, since age and staleness change without the row's own fields changing. Colours leave
 * as 0xRRGGBB numbers in custom roles for the view to turn into brushes.
 */
#include "overview/livelistmodel.h"

#include <QMimeData>

#include <algorithm>

// A negative age, such as a reading stamped after the clock's now, shows as "0 s". 65000 ms gives
// 65 s, "1 min 05 s"; 7380000 ms gives 7380 s, "2 h 03 min". Only the leading unit is left
// unpadded.
QString FormatAge(qint64 ms)
{
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(two(s % 60));
    if (s < 86400)
        return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(two(s % 3600 / 60));
    return QStringLiteral("%1 d %2 h").arg(s / 86400).arg(two(s % 86400 / 3600));
}

QString LiveStateText(LiveState state)
{
    switch (state) {
    case LiveState::Online:
        return QStringLiteral("Online");
    case LiveState::Offline:
        return QStringLiteral("Offline");
    case LiveState::Alarm:
        return QStringLiteral("Alarm");
    }
    // Reached only for a value outside the enum; the text is then empty.
    return QString();
}

std::uint32_t LiveStateRgb(LiveState state)
{
    switch (state) {
    case LiveState::Online:
        return LIVE_RGB_ONLINE;
    case LiveState::Offline:
        return LIVE_RGB_OFFLINE;
    case LiveState::Alarm:
        return LIVE_RGB_ALARM;
    }
    // A value outside the enum gets the offline colour.
    return LIVE_RGB_OFFLINE;
}

// The timer is owned through m_pTick, and each timeout repaints all rows so the age column counts
// up between readings.
CLiveListModel::CLiveListModel(IClock& clock, QObject* parent)
    : QAbstractTableModel(parent), m_clock(clock), m_pTick(clock.CreateTimer())
{
    connect(m_pTick.get(), &ITimer::Timeout, this, &CLiveListModel::OnTick);
    m_pTick->Start(AGE_TICK_MS);
}

CLiveListModel::~CLiveListModel() = default;

int CLiveListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CLiveListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LIVE_COLUMN_COUNT;
}

QVariant CLiveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    // Only the address column has a tooltip, the longer name behind its short heading.
    if (role == Qt::ToolTipRole && section == LIVE_COL_ADDRESS)
        return QStringLiteral("Instr. Addr");
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case LIVE_COL_ADDRESS:
        return QStringLiteral("Addr.");
    case LIVE_COL_USER_CODE:
        return QStringLiteral("User Code");
    case LIVE_COL_SERIAL:
        return QStringLiteral("Ser.Num.");
    case LIVE_COL_TEMPERATURE:
        return QStringLiteral("Temperature");
    case LIVE_COL_HUMIDITY:
        return QStringLiteral("Humidity");
    case LIVE_COL_AGE:
        return QStringLiteral("Last reading");
    case LIVE_COL_STATE:
        return QStringLiteral("State");
    }
    return QVariant();
}

Qt::ItemFlags CLiveListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList CLiveListModel::mimeTypes() const
{
    return {QLatin1String(INSTRUMENT_MIME_TYPE)};
}

// Only the first valid index counts. With whole-row selection the list holds every cell of one
// row, and they all name the same instrument. The address goes out as decimal text under the
// instrument type, and the user code as plain text for other drop targets. Returns nullptr when no
// index is valid.
QMimeData* CLiveListModel::mimeData(const QModelIndexList& indexes) const
{
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || index.row() >= m_rows.size())
            continue;
        auto* mime = new QMimeData;
        mime->setData(QLatin1String(INSTRUMENT_MIME_TYPE),
                      QByteArray::number(m_rows.at(index.row()).nAddress));
        mime->setText(m_rows.at(index.row()).strUserCode);
        return mime;
    }
    return nullptr;
}

// State and staleness are worked out on each call from the row's flags and cycle stamp, never
// cached.
QVariant CLiveListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const SRow& row = m_rows.at(index.row());
    const LiveState state = State(row);
    const bool stale = Stale(row);
    const bool live = index.column() == LIVE_COL_TEMPERATURE ||
                      index.column() == LIVE_COL_HUMIDITY || index.column() == LIVE_COL_AGE;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case LIVE_COL_ADDRESS:
            return row.strAddress;
        case LIVE_COL_USER_CODE:
            return row.strUserCode;
        case LIVE_COL_SERIAL:
            return row.strSerial;
        case LIVE_COL_TEMPERATURE:
            return row.strTemperature;
        case LIVE_COL_HUMIDITY:
            return row.strHumidity;
        case LIVE_COL_AGE:
            // The age is recomputed from lastGood against the clock's now; a row never read shows
            // nothing.
            return row.lastGood.isValid() ? FormatAge(row.lastGood.msecsTo(m_clock.Now()))
                                          : QString();
        case LIVE_COL_STATE:
            return stale ? LiveStateText(state) + QStringLiteral(", stale") : LiveStateText(state);
        }
        break;
    case Qt::ToolTipRole:
        // On the age column the time of the last reading is shown in place of the staleness note.
        if (index.column() == LIVE_COL_AGE && row.lastGood.isValid())
            return QStringLiteral("Last good reading at %1")
                .arg(row.lastGood.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // Counts the whole cycles missed. Read in cycle 2 and now in cycle 6 gives 6 - 2 - 1 = 3
        // cycles (3, 4 and 5), the current one not yet over.
        if (stale)
            return QStringLiteral("No good reading for %1 polling cycles")
                .arg(m_nCycle - row.nCycle - 1);
        break;
    case Qt::TextAlignmentRole:
        if (live)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case LIVE_ROLE_BACKGROUND_RGB:
        if (index.column() == LIVE_COL_STATE)
            return uint(LiveStateRgb(state));
        break;
    case LIVE_ROLE_FOREGROUND_RGB:
        // On the state cell, white on the alarm colour wins over stale grey; stale grey applies
        // only to the value and age columns.
        if (index.column() == LIVE_COL_STATE && state == LiveState::Alarm)
            return uint(LIVE_RGB_ALARM_TEXT);
        if (live && stale)
            return uint(LIVE_RGB_STALE_TEXT);
        break;
    // These three roles answer for any column, so a view can read them from whichever cell it
    // holds.
    case LIVE_ROLE_STALE:
        return stale;
    case LIVE_ROLE_ADDRESS:
        return row.nAddress;
    case LIVE_ROLE_STATE:
        return int(state);
    }
    return QVariant();
}

// The row goes at the end, so rows keep the order they were added in. A non-numeric address gives
// nAddress 0 through toInt().
void CLiveListModel::AddRow(const QString& address, const QString& userCode, const QString& serial)
{
    SRow row;
    row.strAddress = address;
    row.nAddress = address.toInt();
    row.strUserCode = userCode;
    row.strSerial = serial;
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(row);
    endInsertRows();
}

// Only the first row with this address text is removed. The address also leaves the current
// cycle's reads, so if it is added back, its first reading is not taken for a second one in this
// cycle.
void CLiveListModel::RemoveRow(const QString& address)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).strAddress != address)
            continue;
        beginRemoveRows(QModelIndex(), i, i);
        m_rows.removeAt(i);
        m_aReadThisCycle.removeAll(address.toInt());
        endRemoveRows();
        return;
    }
}

// Readings, flags and the cycle stamp stay; only the address and user code change, and the whole
// row is repainted.
void CLiveListModel::ChangeRow(const QString& oldAddress, const QString& address,
                               const QString& userCode)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        SRow& row = m_rows[i];
        if (row.strAddress != oldAddress)
            continue;
        row.strAddress = address;
        row.nAddress = address.toInt();
        row.strUserCode = userCode;
        RowChanged(i);
        return;
    }
}

// The cycle count restarts with the list, so PollingCycle() counts from the new fill.
void CLiveListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_aReadThisCycle.clear();
    m_nCycle = 0;
    endResetModel();
}

// A reading for an address with no row is dropped without counting toward a cycle. CountCycle()
// runs before the row is stamped, so a reading that opens a new cycle carries the new number. A
// good reading clears offline but leaves the alarm flag as it is.
void CLiveListModel::SetReading(int address, const QString& temperature, const QString& humidity)
{
    const int i = RowOf(address);
    if (i < 0)
        return;
    CountCycle(address);
    SRow& row = m_rows[i];
    row.lastGood = m_clock.Now();
    row.nCycle = m_nCycle;
    row.strTemperature = temperature;
    row.strHumidity = humidity;
    row.bOffline = false;
    RowChanged(i);
}

// Takes a pointer to the SRow member to set, so SetOffline and SetAlarm share one body. An unknown
// address or an unchanged value emits nothing.
void CLiveListModel::SetFlag(int address, bool SRow::*flag, bool on)
{
    const int i = RowOf(address);
    if (i < 0 || m_rows.at(i).*flag == on)
        return;
    m_rows[i].*flag = on;
    RowChanged(i);
}

void CLiveListModel::SetOffline(int address, bool offline)
{
    SetFlag(address, &SRow::bOffline, offline);
}

void CLiveListModel::SetAlarm(int address, bool alarm)
{
    SetFlag(address, &SRow::bAlarm, alarm);
}

// Goes through SetOffline for each row, so each row that changes emits its own dataChanged. The
// last readings stay in the rows.
void CLiveListModel::SetAllOffline()
{
    for (int i = 0; i < m_rows.size(); ++i)
        SetOffline(m_rows.at(i).nAddress, true);
}

int CLiveListModel::RowOf(int address) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).nAddress == address)
            return i;
    return -1;
}

int CLiveListModel::AddressAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).nAddress : -1;
}

// The pointer points into m_rows and is good only until rows are added or removed.
const CLiveListModel::SRow* CLiveListModel::Find(int address) const
{
    const int i = RowOf(address);
    return i < 0 ? nullptr : &m_rows.at(i);
}

QString CLiveListModel::UserCodeOf(int address) const
{
    const SRow* row = Find(address);
    return row ? row->strUserCode : QString();
}

QString CLiveListModel::TemperatureOf(int address) const
{
    const SRow* row = Find(address);
    return row ? row->strTemperature : QString();
}

// An unknown address reads as Offline.
LiveState CLiveListModel::StateOf(int address) const
{
    const SRow* row = Find(address);
    return row ? State(*row) : LiveState::Offline;
}

bool CLiveListModel::IsStale(int address) const
{
    const SRow* row = Find(address);
    return row && Stale(*row);
}

// With instruments 1, 2 and 3 polled, the set fills to {1, 2, 3}. The next reading of 1 raises
// m_nCycle by one and leaves the set as {1}. If 2 stops answering, 1 and 3 still open new cycles,
// so only 2 falls behind.
void CLiveListModel::CountCycle(int address)
{
    if (!m_aReadThisCycle.contains(address)) {
        m_aReadThisCycle.append(address);
        return;
    }
    ++m_nCycle;
    m_aReadThisCycle = {address};
    // Other rows may have gone stale with it.
    OnTick();
}

// Offline wins over alarm.
LiveState CLiveListModel::State(const SRow& row) const
{
    if (row.bOffline)
        return LiveState::Offline;
    return row.bAlarm ? LiveState::Alarm : LiveState::Online;
}

// A row never read is never stale. With STALE_CYCLES at 3, a row read in cycle 2 turns stale when
// cycle 6 begins.
bool CLiveListModel::Stale(const SRow& row) const
{
    return row.lastGood.isValid() && m_nCycle - row.nCycle > STALE_CYCLES;
}

// Covers the whole row, since state and staleness colour several cells from fields the row shares.
void CLiveListModel::RowChanged(int row)
{
    Q_EMIT dataChanged(index(row, 0), index(row, LIVE_COLUMN_COUNT - 1));
}

void CLiveListModel::OnTick()
{
    // An empty table has no valid pair of corner indexes, so it is skipped.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, LIVE_COLUMN_COUNT - 1));
}
