/*
 * Holds a fixed table of series slots, each either empty or owning one CGraphProps, along with
 * both axes' properties, a label model and per-channel visibility bytes. Adding or removing
 * graphs, changing points, clearing and setting axis properties each emit one SGraphNotify through
 * Notified, passing bRedraw along; colour, title, visibility and reserve changes emit nothing. A
 * freed slot is reused by the next AddGraph, and GetFirstGraph and GetNextGraph walk the occupied
 * slots, using nPos as the cursor.
 */
#include "graph/graphdata.h"

#include <algorithm>

CGraphData::CGraphData(int nCapacity, QObject* pParent) : QObject(pParent)
{
    // A negative capacity gives an empty table, in which every AddGraph returns -1.
    m_aSeries.resize(size_t(std::max(0, nCapacity)));
}

CGraphData::~CGraphData() = default;

void CGraphData::Notify(int nCode, int nSlot, int nIndex, bool bRedraw)
{
    Q_EMIT Notified(SGraphNotify{nCode, nSlot, nIndex, bRedraw});
}

int CGraphData::AddGraph(GraphRgb rgbColor, const QString& strTitle, bool bRedraw, bool bSorted,
                         bool bAllowDuplicates)
{
    // The lowest free slot is taken: with slots 0 to 2 filled and 1 removed, the next graph goes
    // into slot 1.
    auto it = std::find(m_aSeries.begin(), m_aSeries.end(), nullptr);
    if (it == m_aSeries.end())
        return -1;
    const int nSlot = int(it - m_aSeries.begin());
    *it = std::make_unique<CGraphProps>(rgbColor, strTitle, bSorted, bAllowDuplicates, nSlot);
    (*it)->SetOwnsPen(true);
    // m_nCount counts occupied slots and is changed only here and in RemoveGraph.
    ++m_nCount;
    Notify(GN_GRAPH_ADDED, nSlot, -1, bRedraw);
    return nSlot;
}

int CGraphData::RemoveGraph(int nSlot, bool bRedraw)
{
    // GetGraph checks both the range and occupancy, so removing an empty or out-of-range slot
    // returns -1 and leaves the count unchanged.
    if (!GetGraph(nSlot))
        return -1;
    m_aSeries[size_t(nSlot)].reset();
    --m_nCount;
    Notify(GN_GRAPH_REMOVED, nSlot, -1, bRedraw);
    return nSlot;
}

CGraphProps* CGraphData::GetGraph(int nSlot) const
{
    if (nSlot < 0 || nSlot >= GetCapacity())
        return nullptr;
    return m_aSeries[size_t(nSlot)].get();
}

CGraphProps* CGraphData::GetFirstGraph(int& nPos) const
{
    // Starting the cursor at -1 makes GetNextGraph begin at slot 0.
    nPos = -1;
    return GetNextGraph(nPos);
}

CGraphProps* CGraphData::GetNextGraph(int& nPos) const
{
    // Any negative cursor starts at slot 0. At the end the cursor is set back to -1 and null is
    // returned, which ends a loop of the form "for (p = GetFirstGraph(n); p; p =
    // GetNextGraph(n))".
    for (int i = std::max(0, nPos + 1); i < GetCapacity(); ++i) {
        if (m_aSeries[size_t(i)]) {
            nPos = i;
            return m_aSeries[size_t(i)].get();
        }
    }
    nPos = -1;
    return nullptr;
}

int CGraphData::AddPoint(int nSlot, double x, double y, bool bRedraw, int nIndex)
{
    CGraphProps* pGraph = GetGraph(nSlot);
    if (!pGraph)
        return -1;
    int nWhere = nIndex;
    // -1 appends, and the series' AddPoint reports where the point went; any other index inserts
    // there. A failed insert returns -1 and sends no notification.
    if (nIndex == -1) {
        nWhere = pGraph->AddPoint(x, y);
    } else if (!pGraph->InsertPointAt(nIndex, x, y)) {
        return -1;
    }
    Notify(GN_POINT_ADDED, nSlot, nWhere, bRedraw);
    // Callers have always been handed back the index they passed, -1 included; the real
    // position travels in the notification.
    return nIndex;
}

int CGraphData::SetPoint(int nSlot, int nIndex, double x, double y, bool bRedraw)
{
    CGraphProps* pGraph = GetGraph(nSlot);
    // Short-circuit: a missing slot or a rejected index returns -1 before any notification is
    // sent.
    if (!pGraph || !pGraph->SetPoint(nIndex, x, y))
        return -1;
    Notify(GN_POINT_CHANGED, nSlot, nIndex, bRedraw);
    return nIndex;
}

int CGraphData::RemovePoint(int nSlot, int nIndex, bool bRedraw)
{
    CGraphProps* pGraph = GetGraph(nSlot);
    if (!pGraph || !pGraph->RemovePoint(nIndex))
        return -1;
    Notify(GN_POINT_REMOVED, nSlot, nIndex, bRedraw);
    return nIndex;
}

void CGraphData::ClearPoints(int nSlot, bool bRedraw)
{
    // -1 clears every occupied slot and sends one GN_POINTS_CLEARED per slot; any other invalid
    // slot is ignored silently.
    if (nSlot == -1) {
        for (int i = 0; i < GetCapacity(); ++i) {
            if (CGraphProps* pGraph = GetGraph(i)) {
                pGraph->RemoveAll();
                Notify(GN_POINTS_CLEARED, i, -1, bRedraw);
            }
        }
        return;
    }
    if (CGraphProps* pGraph = GetGraph(nSlot)) {
        pGraph->RemoveAll();
        Notify(GN_POINTS_CLEARED, nSlot, -1, bRedraw);
    }
}

void CGraphData::ReservePoints(int nSlot, qsizetype nCount)
{
    if (CGraphProps* pGraph = GetGraph(nSlot))
        pGraph->Reserve(nCount);
}

bool CGraphData::GetDataBounds(double& dMinX, double& dMaxX, double& dMinY, double& dMaxY) const
{
    // The result is the union over the visible series that have bounds. If none qualifies, false
    // is returned and the four outputs are left untouched. For example, x from 0 to 5 in one
    // series and 3 to 9 in another gives 0 to 9.
    bool bAny = false;
    for (const auto& pGraph : m_aSeries) {
        // A series of NaN only has points but nothing a range could be made of.
        if (!pGraph || !pGraph->IsVisible() || !pGraph->HasBounds())
            continue;
        // The first qualifying series seeds the outputs, so callers need not initialise them.
        if (!bAny) {
            dMinX = pGraph->GetMinX();
            dMaxX = pGraph->GetMaxX();
            dMinY = pGraph->GetMinY();
            dMaxY = pGraph->GetMaxY();
            bAny = true;
            continue;
        }
        dMinX = std::min(dMinX, pGraph->GetMinX());
        dMaxX = std::max(dMaxX, pGraph->GetMaxX());
        dMinY = std::min(dMinY, pGraph->GetMinY());
        dMaxY = std::max(dMaxY, pGraph->GetMaxY());
    }
    return bAny;
}

bool CGraphData::SetDataBounds(double dMinX, double dMaxX, double dMinY, double dMaxY)
{
    bool bAny = false;
    for (const auto& pGraph : m_aSeries) {
        // Every visible, non-empty series gets the same bounds. This test uses the point count
        // rather than HasBounds, so a series holding only NaN is included.
        if (!pGraph || !pGraph->IsVisible() || pGraph->GetSize() == 0)
            continue;
        pGraph->SetBounds(dMinX, dMaxX, dMinY, dMaxY);
        bAny = true;
    }
    return bAny;
}

const CAxisProps& CGraphData::GetAxisProps(int nSelector) const
{
    // Any selector other than AXIS_X means the Y axis.
    return nSelector == AXIS_X ? m_axisX : m_axisY;
}

void CGraphData::SetAxisProps(const QString& strTitle, const QString& strUnit, int nPrecision,
                              int nSelector, bool bRedraw)
{
    (nSelector == AXIS_X ? m_axisX : m_axisY).Set(strTitle, strUnit, nPrecision);
    // The slot field carries the axis, normalised so that any selector other than X reports
    // AXIS_Y.
    Notify(GN_AXIS_PROPS, nSelector == AXIS_X ? AXIS_X : AXIS_Y, -1, bRedraw);
}

QString CGraphData::FormatAxisValue(double dValue, int nSelector, int nKind) const
{
    return GetAxisProps(nSelector).Format(dValue, nKind);
}

void CGraphData::SetGraphColor(int nSlot, GraphRgb rgbColor)
{
    if (CGraphProps* pGraph = GetGraph(nSlot))
        pGraph->SetColor(rgbColor);
}

void CGraphData::SetGraphTitle(int nSlot, const QString& strTitle)
{
    if (CGraphProps* pGraph = GetGraph(nSlot))
        pGraph->SetTitle(strTitle);
}

void CGraphData::SetGraphVisible(int nSlot, bool bVisible)
{
    if (CGraphProps* pGraph = GetGraph(nSlot))
        pGraph->SetVisible(bVisible);
}

void CGraphData::SetChannelVisibility(int nChannel, bool bShown)
{
    // An out-of-range channel is ignored. Values are stored as 1 or 0, so the raw array can be
    // read as flags.
    if (nChannel >= 0 && nChannel < GRAPH_CHANNELS)
        m_aChannelVisible[size_t(nChannel)] = bShown ? 1 : 0;
}

bool CGraphData::GetChannelVisibility(int nChannel) const
{
    // Out-of-range channels read as hidden.
    return nChannel >= 0 && nChannel < GRAPH_CHANNELS && m_aChannelVisible[size_t(nChannel)];
}
