/*
 * Keeps a two-column table model in step with one series of CGraphData by listening to its
 * notices. m_nRows is the row count the views were last told, and it changes only between the
 * begin and end calls, read afresh from SeriesSize. While updating is off, point notices are
 * dropped, not remembered. While deferred, any notice for the chosen series only sets m_bStale,
 * and one reset catches up later.
 */
#include "graph/pointlistmodel.h"

CPointListModel::CPointListModel(CGraphData* pData, QObject* pParent)
    : QAbstractTableModel(pParent), m_pData(pData)
{
    connect(m_pData, &CGraphData::Notified, this, &CPointListModel::OnNotified);
}

int CPointListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: no index has child rows.
    return parent.isValid() ? 0 : m_nRows;
}

int CPointListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CPointListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const CGraphProps* pGraph = m_pData->GetGraph(m_nSlot);
    // This guard covers slot -1, a removed graph, and rows that lag behind the series between a
    // change and its notice.
    if (!pGraph || index.row() >= pGraph->GetSize())
        return QVariant();
    const SGraphPoint& pt = pGraph->GetPoint(index.row());
    if (index.column() == 0)
        return m_pData->FormatAxisValue(pt.x, AXIS_X, 1);
    return m_pData->FormatAxisValue(pt.y, AXIS_Y, 1);
}

QVariant CPointListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section == 0 ? QStringLiteral("X") : QStringLiteral("Y");
    // Row headers are the 0-based row numbers.
    return section;
}

int CPointListModel::SeriesSize() const
{
    const CGraphProps* pGraph = m_pData->GetGraph(m_nSlot);
    return pGraph ? pGraph->GetSize() : 0;
}

// Any slot is accepted. For a slot with no graph, SeriesSize gives 0, so the table empties.
void CPointListModel::SetSlot(int nSlot)
{
    m_nSlot = nSlot;
    beginResetModel();
    m_nRows = SeriesSize();
    endResetModel();
}

// Switching updating off only clears the flag. Switching it on also refreshes, so the rows catch
// up with whatever was dropped meanwhile.
void CPointListModel::SetUpdating(bool bUpdating)
{
    m_bUpdating = bUpdating;
    if (bUpdating)
        Refresh();
}

void CPointListModel::SetDeferred(bool bDeferred)
{
    m_bDeferred = bDeferred;
    // Shown while its updating is off, the list stays as it was; switching updating on
    // refreshes it.
    if (!bDeferred && m_bStale && m_bUpdating) {
        m_bStale = false;
        beginResetModel();
        m_nRows = SeriesSize();
        endResetModel();
    }
}

// There are three outcomes. With no graph, all rows are removed. When the size differs, the model
// is reset. When the size is the same, every cell is reported changed: for 1000 rows, that is (0,
// 0) to (999, 1).
void CPointListModel::Refresh()
{
    if (!m_bUpdating)
        return;
    m_bStale = false;
    if (!m_pData->GetGraph(m_nSlot)) {
        if (m_nRows > 0) {
            beginRemoveRows(QModelIndex(), 0, m_nRows - 1);
            m_nRows = 0;
            endRemoveRows();
        }
        return;
    }
    const int nSize = SeriesSize();
    if (nSize != m_nRows) {
        beginResetModel();
        m_nRows = nSize;
        endResetModel();
        return;
    }
    if (m_nRows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_nRows - 1, 1));
}

void CPointListModel::OnNotified(const SGraphNotify& notify)
{
    switch (notify.nCode) {
    case GN_UPDATING_ON:
        SetUpdating(true);
        return;
    case GN_UPDATING_OFF:
        // Unlike GN_UPDATING_ON, this does not refresh.
        m_bUpdating = false;
        return;
    case GN_AXIS_PROPS:
    case GN_REDRAW:
        if (m_bDeferred)
            m_bStale = true;
        else
            Refresh();
        return;
    case GN_GRAPH_REMOVED:
        if (notify.nSlot == m_nSlot)
            SetSlot(-1);
        return;
    default:
        break;
    }
    // Point notices count only for the chosen series, and only while updating is on.
    if (!m_bUpdating || notify.nSlot != m_nSlot || m_nSlot < 0)
        return;
    if (m_bDeferred) {
        m_bStale = true;
        return;
    }
    const int nIndex = notify.nIndex;
    switch (notify.nCode) {
    case GN_POINT_ADDED:
        // The series length tells the cases apart. With 10 rows and nIndex 4: size 10 means row 4
        // was replaced in place; size 11 means a row is inserted at 4. Any other size or index, -1
        // included, falls back to Refresh.
        if (SeriesSize() == m_nRows && nIndex >= 0 && nIndex < m_nRows) {
            // A point that replaced its twin at the same x.
            Q_EMIT dataChanged(index(nIndex, 0), index(nIndex, 1));
        } else if (SeriesSize() == m_nRows + 1 && nIndex >= 0 && nIndex <= m_nRows) {
            beginInsertRows(QModelIndex(), nIndex, nIndex);
            m_nRows = SeriesSize();
            endInsertRows();
        } else {
            Refresh();
        }
        break;
    case GN_POINT_REMOVED:
        // An index outside the known rows is ignored, and the row count is read again from the
        // series.
        if (nIndex >= 0 && nIndex < m_nRows) {
            beginRemoveRows(QModelIndex(), nIndex, nIndex);
            m_nRows = SeriesSize();
            endRemoveRows();
        }
        break;
    case GN_POINT_CHANGED:
        if (nIndex >= 0 && nIndex < m_nRows)
            Q_EMIT dataChanged(index(nIndex, 0), index(nIndex, 1));
        break;
    case GN_POINTS_CLEARED:
        beginResetModel();
        m_nRows = 0;
        endResetModel();
        break;
    default:
        break;
    }
}
