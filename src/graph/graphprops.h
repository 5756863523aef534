#pragma once

#include "graph/pointsummary.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

// Series colours stay plain 0xRRGGBB numbers so the model needs no GUI library.
using GraphRgb = quint32;
inline constexpr GraphRgb MakeGraphRgb(int r, int g, int b)
{
    return (GraphRgb(r & 0xFF) << 16) | (GraphRgb(g & 0xFF) << 8) | GraphRgb(b & 0xFF);
}

// The points of one series with their bounds and a summary of their values. Sorted series keep
// ascending x so that painting can find the visible part by binary search. A point whose x or y
// is not a finite number (NaN from a damaged cell) is kept but left out of the bounds and is
// not drawn. While every point's x is its row number (0, 1, 2 ..., as the viewers plot a file)
// only the y values are held, 8 bytes a point; the first point that breaks the rule turns the
// series into (x, y) pairs, 16 bytes a point.
class CPointsCollection
{
public:
    CPointsCollection(bool bSorted, bool bAllowDuplicates);
    virtual ~CPointsCollection() = default;

    // Inserts by the sorting rule (or appends); returns the index where the point now stands.
    int AddPoint(double x, double y);
    // Places a point at an explicit index (0..count); false when the index is outside.
    bool InsertPointAt(int nIndex, double x, double y);
    bool SetPoint(int nIndex, double x, double y);
    bool RemovePoint(int nIndex);
    void RemoveAll();
    void Reserve(qsizetype nCount);

    int GetSize() const { return int(m_bRows ? m_aValues.size() : m_aPoints.size()); }
    SGraphPoint GetPoint(int nIndex) const { return GetData()[nIndex]; }
    CPointArray GetData() const
    {
        return m_bRows ? CPointArray::RowValues(m_aValues.data())
                       : CPointArray::Pairs(m_aPoints.data());
    }
    // Points there is room for, and the bytes that room takes.
    qsizetype GetCapacity() const
    {
        return qsizetype(m_bRows ? m_aValues.capacity() : m_aPoints.capacity());
    }
    qsizetype GetBytes() const
    {
        return m_bRows ? qsizetype(m_aValues.capacity() * sizeof(double))
                       : qsizetype(m_aPoints.capacity() * sizeof(SGraphPoint));
    }
    // True while the points are held as y values of rows 0, 1, 2 ...
    bool IsRowSeries() const { return m_bRows; }

    bool IsSorted() const { return m_bSorted; }
    bool AllowsDuplicates() const { return m_bAllowDuplicates; }
    // True while x never decreases along the array and every x is a number, whatever the
    // sorted flag says.
    bool IsOrdered() const { return m_bOrdered; }
    // The value summary, brought up to date with the points.
    const CPointSummary& GetSummary() const;

    double GetMaxX() const { return m_dMaxX; }
    double GetMaxY() const { return m_dMaxY; }
    double GetMinX() const { return m_dMinX; }
    double GetMinY() const { return m_dMinY; }
    // False while no point has both coordinates finite; the bounds are then all 0.
    bool HasBounds() const { return m_bHasBounds; }
    void SetBounds(double dMinX, double dMaxX, double dMinY, double dMaxY);
    void RecalcBounds();

private:
    void Widen(double x, double y);
    void CheckOrderAround(int nIndex);
    void Changed(int nIndex);
    // Whether (x, y) can stand as row nIndex of a row series.
    static bool IsRow(int nIndex, double x) { return x == double(nIndex) && !std::signbit(x); }
    // Holds the points as pairs from now on.
    void ToPairs();

    bool m_bRows = true;
    std::vector<double> m_aValues; // a row series: y of rows 0, 1, 2 ...
    std::vector<SGraphPoint> m_aPoints;
    double m_dMaxX = 0;
    double m_dMaxY = 0;
    double m_dMinX = 0;
    double m_dMinY = 0;
    bool m_bSorted;
    bool m_bAllowDuplicates;
    bool m_bOrdered = true;
    bool m_bHasBounds = false;
    mutable CPointSummary m_summary;
};

// One series of the graph.
class CGraphProps : public CPointsCollection
{
public:
    CGraphProps(GraphRgb rgbColor, const QString& strTitle, bool bSorted, bool bAllowDuplicates,
                int nIndex);

    GraphRgb GetColor() const { return m_rgbColor; }
    void SetColor(GraphRgb rgbColor) { m_rgbColor = rgbColor; }
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& strTitle) { m_strTitle = strTitle; }
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    int GetIndex() const { return m_nIndex; }
    // Pen and brush are made by the painter from the colour; the flag says the series has them.
    bool OwnsPen() const { return m_bOwnPen; }
    void SetOwnsPen(bool bOwn) { m_bOwnPen = bOwn; }

private:
    GraphRgb m_rgbColor;
    QString m_strTitle;
    bool m_bVisible = true;
    bool m_bOwnPen = false;
    int m_nIndex;
};
