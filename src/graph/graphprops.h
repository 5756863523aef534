#pragma once

#include "graph/pointsummary.h"

#include <QString>

#include <cstdint>
#include <vector>

// Series colours stay plain 0xRRGGBB numbers so the model needs no GUI library.
using GraphRgb = quint32;
inline constexpr GraphRgb MakeGraphRgb(int r, int g, int b)
{
    return (GraphRgb(r & 0xFF) << 16) | (GraphRgb(g & 0xFF) << 8) | GraphRgb(b & 0xFF);
}

// Exactly two doubles: a million-point series must cost 16 bytes a point, nothing on the heap.
struct SGraphPoint
{
    double x;
    double y;
};
static_assert(sizeof(SGraphPoint) == 16);

// The points of one series with their bounds and a summary of their values. Sorted series keep
// ascending x so that painting can find the visible part by binary search. A point whose x or y
// is not a finite number (NaN from a damaged cell) is kept but left out of the bounds and is
// not drawn.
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

    int GetSize() const { return int(m_aPoints.size()); }
    const SGraphPoint& GetPoint(int nIndex) const { return m_aPoints[size_t(nIndex)]; }
    const SGraphPoint* GetData() const { return m_aPoints.data(); }
    qsizetype GetCapacity() const { return qsizetype(m_aPoints.capacity()); }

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
