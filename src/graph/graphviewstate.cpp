/*
 * Keeps one graph's flags, visible range and zoom level and announces changes through signals:
 * Changed with a redraw hint on every flag or range set, with no equality check, and
 * ZoomLevelChanged only when the level differs. The time format is read from and written to a
 * followed shared CGraphTimeFormat while one is set, otherwise the graph's own private instance;
 * whichever is in use forwards its Changed into TimeFormatChanged.
 */
#include "graph/graphviewstate.h"

#include "graph/graphdata.h"
#include "graph/graphtimeformat.h"

CGraphViewState::CGraphViewState(QObject* pParent)
    : QObject(pParent), m_nFlags(GRAPH_FLAGS_DEFAULT), m_pOwnFormat(new CGraphTimeFormat(0, this))
{
    connect(m_pOwnFormat, &CGraphTimeFormat::Changed, this, &CGraphViewState::TimeFormatChanged);
}

void CGraphViewState::SetFlags(quint32 nFlags, bool bRedraw)
{
    m_nFlags = nFlags;
    Q_EMIT Changed(bRedraw);
}

void CGraphViewState::ToggleFlag(quint32 nFlag, bool bRedraw)
{
    SetFlags(m_nFlags ^ nFlag, bRedraw);
}

void CGraphViewState::GetRange(double& dXFrom, double& dXTo, double& dYFrom, double& dYTo) const
{
    dXFrom = m_dXFrom;
    dXTo = m_dXTo;
    dYFrom = m_dYFrom;
    dYTo = m_dYTo;
}

void CGraphViewState::SetRange(double dXFrom, double dXTo, double dYFrom, double dYTo, bool bRedraw)
{
    m_dXFrom = dXFrom;
    m_dXTo = dXTo;
    m_dYFrom = dYFrom;
    m_dYTo = dYTo;
    Q_EMIT Changed(bRedraw);
}

void CGraphViewState::SetZoomLevel(int nLevel)
{
    if (m_nZoomLevel == nLevel)
        return;
    m_nZoomLevel = nLevel;
    Q_EMIT ZoomLevelChanged(nLevel);
}

CGraphTimeFormat* CGraphViewState::GetTimeFormatOwner() const
{
    // An owner that went away leaves the graph on its private format.
    return m_pFollowed ? m_pFollowed.data() : m_pOwnFormat;
}

int CGraphViewState::GetTimeFormat() const
{
    return GetTimeFormatOwner()->Get();
}

void CGraphViewState::SetTimeFormat(int nFormat)
{
    GetTimeFormatOwner()->Set(nFormat);
}

void CGraphViewState::FollowTimeFormat(CGraphTimeFormat* pFormat)
{
    CGraphTimeFormat* pOld = GetTimeFormatOwner();
    // Nothing to do when the owner stays the same, or when asked to stop following while already
    // on the own format.
    if (pFormat == pOld || (!pFormat && pOld == m_pOwnFormat))
        return;
    const int nOld = pOld->Get();
    // Cuts the old shared format off, so its later changes no longer reach this view.
    if (m_pFollowed)
        disconnect(m_pFollowed, nullptr, this, nullptr);
    m_pFollowed = pFormat;
    if (pFormat) {
        connect(pFormat, &CGraphTimeFormat::Changed, this, &CGraphViewState::TimeFormatChanged);
    } else {
        // The own format takes over the followed value silently: following format 2, then passing
        // null, sets own to 2 without a signal, and since the value is unchanged none is emitted
        // below.
        QSignalBlocker blocker(m_pOwnFormat);
        m_pOwnFormat->Set(nOld);
    }
    if (GetTimeFormat() != nOld)
        Q_EMIT TimeFormatChanged();
}
