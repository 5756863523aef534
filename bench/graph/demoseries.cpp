/*
 * Makes up a minute-by-minute log on demand. CDemoTable answers row and column queries with a time
 * text and five channel values computed from the row number. FillDemoSeries adds the same values
 * to a graph's data, one series per channel, with x equal to the row. Both go through the static
 * Value, so the table and the graph agree without storing anything per row.
 */
#include "demoseries.h"

#include "graph/graphdata.h"

#include <QColor>

#include <cmath>

CDemoTable::CDemoTable(int nRows)
    : m_nRows(nRows), m_dtStart(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
{
}

int CDemoTable::rowCount(const QModelIndex& parent) const
{
    // A valid parent is an item's child; this flat table gives children no rows.
    return parent.isValid() ? 0 : m_nRows;
}

int CDemoTable::columnCount(const QModelIndex& parent) const
{
    // Column 0 holds the time text and columns 1 to 5 the five channels.
    return parent.isValid() ? 0 : 6;
}

double CDemoTable::Value(int nChannel, int nRow)
{
    // A day cycle plus slow weather and a little noise, each channel on its own scale.
    const double dDay = std::sin(nRow * 2 * M_PI / 1440.0);
    const double dWeather = std::sin(nRow * 2 * M_PI / 40000.0) + 0.5 * std::sin(nRow / 7919.0);
    const double dNoise = std::sin(nRow * 12.9898) * 43758.5453;
    // The fractional part of a large scaled sine gives a jitter in [-0.5, 0.5) that depends only
    // on the row, so a row always yields the same value.
    const double dJitter = dNoise - std::floor(dNoise) - 0.5;
    switch (nChannel) {
    case 0:
        return 20 + 6 * dDay + 4 * dWeather + 0.3 * dJitter;
    case 1:
        return 55 - 15 * dDay + 8 * dWeather + dJitter;
    case 2:
        return 10 + 2 * dDay + 3 * dWeather + 0.2 * dJitter;
    case 3:
        return 1013 + 8 * dWeather + 0.3 * dJitter;
    default:
        // Channel 4 and any other index land here; fabs keeps the day term at zero or above.
        return 3 + 2 * std::fabs(dDay) + 1.5 * dJitter;
    }
}

QVariant CDemoTable::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    // Row r is r minutes after the start, so row 90 shows 01:30:00 on the first day; the seconds
    // are always written as 00.
    if (index.column() == 0)
        return m_dtStart.addSecs(qint64(index.row()) * 60)
            .toString(QStringLiteral("yyyy/MM/dd HH:mm:00"));
    // The suffix index is the column minus one, the same channel Value gets, so the column must be
    // 1 to 5.
    static const char* const aSuffix[5] = {"  C", " %", "  C", " mBar", " m/s"};
    return QString::asprintf("%.2f", Value(index.column() - 1, index.row())) +
           QString::fromLatin1(aSuffix[index.column() - 1]);
}

QColor DemoChannelColor(int nChannel)
{
    static const QColor aColors[5] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                      QColor(190, 190, 0), QColor(0, 255, 255)};
    // nChannel must be 0 to 4; there is no bounds check.
    return aColors[nChannel];
}

void FillDemoSeries(CGraphData& data, int nRows, bool bReserve, unsigned nChannelMask)
{
    for (int c = 0; c < 5; ++c) {
        const QColor color = DemoChannelColor(c);
        // The series is added before the mask is tested, so masking a channel leaves the order of
        // the series the same.
        const int nSlot = data.AddGraph(MakeGraphRgb(color.red(), color.green(), color.blue()),
                                        QStringLiteral("Channel %1").arg(c), false, true, false);
        if (!(nChannelMask & (1u << c)))
            continue; // an unchecked channel gets its series but no points, as in the viewers
        if (bReserve)
            data.ReservePoints(nSlot, nRows);
        for (int r = 0; r < nRows; ++r)
            data.AddPoint(nSlot, r, CDemoTable::Value(c, r), false);
    }
}
