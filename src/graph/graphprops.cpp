/*
 * Keeps a series' points either as a bare array of y values for rows 0, 1, 2 ... or as (x, y)
 * pairs, and ToPairs switches to pairs for good at the first point that breaks the row rule. Every
 * mutation calls Changed with the first index it touches, so the summary is marked stale from
 * there and brought up to date lazily in GetSummary. Bounds grow point by point through Widen on
 * inserts, but are rebuilt from all points by RecalcBounds after an overwrite or removal, because
 * a shrink cannot be done incrementally. The ordered flag only ever goes from true to false,
 * except in RemoveAll.
 */
#include "graph/graphprops.h"

#include <algorithm>
#include <cmath>

CPointsCollection::CPointsCollection(bool bSorted, bool bAllowDuplicates)
    : m_bSorted(bSorted), m_bAllowDuplicates(bAllowDuplicates)
{
}

namespace {
bool IsDrawable(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}
} // namespace

void CPointsCollection::Changed(int nIndex)
{
    m_summary.Invalidate(nIndex);
}

const CPointSummary& CPointsCollection::GetSummary() const
{
    m_summary.Update(GetData(), GetSize());
    return m_summary;
}

void CPointsCollection::Widen(double x, double y)
{
    // One NaN would stick in the bounds for good and spoil every fit after it.
    if (!IsDrawable(x, y))
        return;
    if (!m_bHasBounds) {
        m_dMinX = m_dMaxX = x;
        m_dMinY = m_dMaxY = y;
        m_bHasBounds = true;
        return;
    }
    m_dMinX = std::min(m_dMinX, x);
    m_dMaxX = std::max(m_dMaxX, x);
    m_dMinY = std::min(m_dMinY, y);
    m_dMaxY = std::max(m_dMaxY, y);
}

void CPointsCollection::ToPairs()
{
    if (!m_bRows)
        return;
    std::vector<SGraphPoint> aPoints;
    // Keeps any room an earlier Reserve made, plus one slot for the point about to be added: 3
    // values with capacity 3 reserve 4 pairs.
    aPoints.reserve(std::max(m_aValues.capacity(), m_aValues.size() + 1));
    for (size_t i = 0; i < m_aValues.size(); ++i)
        aPoints.push_back({double(i), m_aValues[i]});
    m_aPoints = std::move(aPoints);
    // Assigning a fresh vector releases the old buffer; clear would keep the capacity.
    m_aValues = std::vector<double>();
    m_bRows = false;
}

int CPointsCollection::AddPoint(double x, double y)
{
    Widen(x, y);
    // Stays a row series only when x equals the current count and is not -0: with 5 values, x = 5
    // is appended as y only, while x = 7 converts the series to pairs.
    if (m_bRows && IsRow(GetSize(), x)) {
        // The next row: after every other x, in any sorting rule.
        Changed(GetSize());
        m_aValues.push_back(y);
        return GetSize() - 1;
    }
    ToPairs();
    // A NaN x has no place in an order: it goes to the end. Any x that is not a number the
    // pixel columns can hold makes the series drawn point by point from then on.
    if (!std::isfinite(x))
        m_bOrdered = false;
    // For a NaN x the comparison below is false, so ordering was already cleared above.
    if (!m_bSorted || std::isnan(x)) {
        if (!m_aPoints.empty() && x < m_aPoints.back().x)
            m_bOrdered = false;
        Changed(GetSize());
        m_aPoints.push_back({x, y});
        return GetSize() - 1;
    }
    // Appending past the last x is the common case and needs no search.
    if (m_aPoints.empty() || x > m_aPoints.back().x) {
        Changed(GetSize());
        m_aPoints.push_back({x, y});
        return GetSize() - 1;
    }
    if (x < m_aPoints.front().x) {
        Changed(0);
        m_aPoints.insert(m_aPoints.begin(), {x, y});
        return 0;
    }
    // The array is ascending, so the first point with x not below the new one is found by
    // halving instead of walking a million points.
    auto it = std::lower_bound(m_aPoints.begin(), m_aPoints.end(), x,
                               [](const SGraphPoint& p, double v) { return p.x < v; });
    const int nIndex = int(it - m_aPoints.begin());
    Changed(nIndex);
    // Example: xs 1, 2, 3 and a new x = 2 gives index 1; without duplicates that point's y is
    // replaced and bounds are rebuilt, since the old y may have been an extreme; with duplicates
    // the new point goes in before the old one.
    if (it != m_aPoints.end() && it->x == x && !m_bAllowDuplicates) {
        *it = {x, y};
        RecalcBounds();
        return nIndex;
    }
    m_aPoints.insert(it, {x, y});
    return nIndex;
}

bool CPointsCollection::InsertPointAt(int nIndex, double x, double y)
{
    if (nIndex < 0 || nIndex > GetSize())
        return false;
    Widen(x, y);
    Changed(nIndex);
    // An explicit index keeps row storage only for an append whose x is the next row number.
    if (m_bRows && nIndex == GetSize() && IsRow(nIndex, x)) {
        m_aValues.push_back(y);
        return true;
    }
    ToPairs();
    m_aPoints.insert(m_aPoints.begin() + nIndex, {x, y});
    // An explicit index ignores the sorting rule, so only the neighbours are checked.
    CheckOrderAround(nIndex);
    return true;
}

bool CPointsCollection::SetPoint(int nIndex, double x, double y)
{
    if (nIndex < 0 || nIndex >= GetSize())
        return false;
    // The row form survives only if x equals the point's own row number.
    if (m_bRows && IsRow(nIndex, x)) {
        m_aValues[size_t(nIndex)] = y;
    } else {
        ToPairs();
        m_aPoints[size_t(nIndex)] = {x, y};
    }
    Changed(nIndex);
    CheckOrderAround(nIndex);
    RecalcBounds();
    return true;
}

bool CPointsCollection::RemovePoint(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSize())
        return false;
    // Removing any row but the last would shift every later value to a smaller row number (rows
    // 0..4, remove 2: old rows 3 and 4 would read as 2 and 3), so the series first becomes pairs
    // to keep their x.
    if (m_bRows && nIndex == GetSize() - 1) {
        m_aValues.pop_back();
    } else {
        ToPairs();
        m_aPoints.erase(m_aPoints.begin() + nIndex);
    }
    Changed(nIndex);
    RecalcBounds();
    return true;
}

void CPointsCollection::RemoveAll()
{
    m_aPoints.clear();
    m_aPoints.shrink_to_fit();
    m_aValues.clear();
    m_aValues.shrink_to_fit();
    // An empty series starts again in the compact row form.
    m_bRows = true;
    m_summary.Clear();
    m_dMinX = m_dMaxX = m_dMinY = m_dMaxY = 0;
    m_bOrdered = true;
    m_bHasBounds = false;
}

void CPointsCollection::Reserve(qsizetype nCount)
{
    if (nCount <= 0)
        return;
    if (m_bRows)
        m_aValues.reserve(size_t(nCount));
    else
        m_aPoints.reserve(size_t(nCount));
}

// The values are taken as given, not checked against the points; Widen extends from them and
// RecalcBounds replaces them.
void CPointsCollection::SetBounds(double dMinX, double dMaxX, double dMinY, double dMaxY)
{
    m_dMinX = dMinX;
    m_dMaxX = dMaxX;
    m_dMinY = dMinY;
    m_dMaxY = dMaxY;
    m_bHasBounds = true;
}

void CPointsCollection::RecalcBounds()
{
    m_dMinX = m_dMaxX = m_dMinY = m_dMaxY = 0;
    m_bHasBounds = false;
    const CPointArray points = GetData();
    for (qsizetype i = 0; i < GetSize(); ++i) {
        const SGraphPoint p = points[i];
        Widen(p.x, p.y);
    }
}

void CPointsCollection::CheckOrderAround(int nIndex)
{
    // Once cleared the flag stays cleared, so only the new point and its two neighbours need
    // checking.
    if (!m_bOrdered)
        return;
    const CPointArray points = GetData();
    const double x = points.X(nIndex);
    if (!std::isfinite(x))
        m_bOrdered = false;
    if (nIndex > 0 && points.X(nIndex - 1) > x)
        m_bOrdered = false;
    if (nIndex + 1 < GetSize() && points.X(nIndex + 1) < x)
        m_bOrdered = false;
}

CGraphProps::CGraphProps(GraphRgb rgbColor, const QString& strTitle, bool bSorted,
                         bool bAllowDuplicates, int nIndex)
    : CPointsCollection(bSorted, bAllowDuplicates), m_rgbColor(rgbColor), m_strTitle(strTitle),
      m_nIndex(nIndex)
{
}
