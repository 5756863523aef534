#pragma once

#include "graph/graphdata.h"

#include <QAbstractTableModel>

// The rows of the "Points" bar: point i of the chosen series as "X" and "Y", formatted with
// the axes' value-and-unit format. Rows are produced on demand, so a million points cost
// nothing until they scroll into view.
class CPointListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CPointListModel(CGraphData* pData, QObject* pParent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int GetSlot() const { return m_nSlot; }
    void SetSlot(int nSlot);
    bool IsUpdating() const { return m_bUpdating; }
    void SetUpdating(bool bUpdating);
    // While the bar is hidden, changes are only remembered and applied in one refresh when it
    // shows again: per-point row inserts during a million-point load would cost more than it.
    void SetDeferred(bool bDeferred);
    // Rows follow the chosen series: cleared, resized or repainted.
    void Refresh();

private:
    void OnNotified(const SGraphNotify& notify);
    int SeriesSize() const;

    CGraphData* m_pData;
    int m_nSlot = -1;
    int m_nRows = 0;
    bool m_bUpdating = true;
    bool m_bDeferred = false;
    bool m_bStale = false;
};
