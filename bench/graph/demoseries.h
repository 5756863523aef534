#pragma once

#include <QAbstractTableModel>
#include <QDateTime>

class CGraphData;

// A stand-in for a viewer's table: one row a minute, time text and five channel values made
// up on demand, so a million rows cost no memory.
class CDemoTable : public QAbstractTableModel
{
public:
    explicit CDemoTable(int nRows);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static double Value(int nChannel, int nRow);

private:
    int m_nRows;
    QDateTime m_dtStart;
};

// Channel colours of the viewers, in channel order.
QColor DemoChannelColor(int nChannel);
// Five series, x = row, as the viewers fill them; channels outside the mask stay empty.
void FillDemoSeries(CGraphData& data, int nRows, bool bReserve, unsigned nChannelMask = 0x1F);
