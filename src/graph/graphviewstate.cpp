#include "graph/graphviewstate.h"

#include "graph/graphdata.h"

CGraphViewState::CGraphViewState(QObject* pParent) : QObject(pParent), m_nFlags(GRAPH_FLAGS_DEFAULT)
{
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

void CGraphViewState::SetTimeFormat(int nFormat)
{
    if (nFormat < 0 || nFormat > 2 || nFormat == m_nTimeFormat)
        return;
    m_nTimeFormat = nFormat;
    Q_EMIT TimeFormatChanged();
}
