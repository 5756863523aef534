#pragma once

#include <QtGlobal>

// Exactly two doubles: a series with x values of its own costs 16 bytes a point.
struct SGraphPoint
{
    double x;
    double y;
};
static_assert(sizeof(SGraphPoint) == 16);

// Read access to a series' points however they are held: as (x, y) pairs, or, for a series
// whose x is its row number (0, 1, 2 ...), as the y values alone at 8 bytes a point. Small;
// passed by value.
class CPointArray
{
public:
    CPointArray() = default;
    static CPointArray Pairs(const SGraphPoint* pPoints)
    {
        CPointArray a;
        a.m_pPoints = pPoints;
        return a;
    }
    static CPointArray RowValues(const double* pValues)
    {
        CPointArray a;
        a.m_pValues = pValues;
        return a;
    }

    SGraphPoint operator[](qsizetype i) const
    {
        return m_pPoints ? m_pPoints[i] : SGraphPoint{double(i), m_pValues[i]};
    }
    double X(qsizetype i) const { return m_pPoints ? m_pPoints[i].x : double(i); }
    double Y(qsizetype i) const { return m_pPoints ? m_pPoints[i].y : m_pValues[i]; }
    // Where point i's y lies in memory, for prefetching.
    const void* Address(qsizetype i) const
    {
        return m_pPoints ? static_cast<const void*>(m_pPoints + i)
                         : static_cast<const void*>(m_pValues + i);
    }

private:
    const SGraphPoint* m_pPoints = nullptr;
    const double* m_pValues = nullptr;
};
