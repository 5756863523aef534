/*
 * Rulers beside the graph panel. FRuler holds the data, the view state and the inset, and decides
 * when to repaint. FHRuler and FVRuler paint through PaintHRuler and PaintVRuler, and each names
 * its own axis through IsAxis. A repaint follows an axis-property notice for that axis that asks
 * for a redraw, a redraw notice with the rulers bit, a view change that asks for a redraw, or a
 * time-format change.
 */
#include "graph/ruler.h"

#include "graph/graphdata.h"
#include "graph/graphpaint.h"
#include "graph/graphviewstate.h"

#include <QPainter>

FRuler::FRuler(CGraphData* pData, CGraphViewState* pView, QWidget* pParent)
    : QWidget(pParent), m_pData(pData), m_pView(pView)
{
    // With opaque paint events Qt does not clear the background, so the paint functions must cover
    // the whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_pData, &CGraphData::Notified, this, &FRuler::OnNotified);
    connect(m_pView, &CGraphViewState::Changed, this, &FRuler::OnViewChanged);
    connect(m_pView, &CGraphViewState::TimeFormatChanged, this, qOverload<>(&QWidget::update));
}

void FRuler::SetInset(int nInset)
{
    m_nInset = nInset;
    update();
}

void FRuler::OnNotified(const SGraphNotify& notify)
{
    // nIndex is read as a bit set here.
    if (notify.nCode == GN_AXIS_PROPS && notify.bRedraw && IsAxis(notify.nSlot))
        update();
    else if (notify.nCode == GN_REDRAW && (notify.nIndex & REDRAW_RULERS))
        update();
}

void FRuler::OnViewChanged(bool bRedraw)
{
    if (bRedraw)
        update();
}

FHRuler::FHRuler(CGraphData* pData, CGraphViewState* pView, QWidget* pParent)
    : FRuler(pData, pView, pParent)
{
}

void FHRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintHRuler(painter, rect(), m_nInset, *m_pData, *m_pView);
}

bool FHRuler::IsAxis(int nSelector) const
{
    return nSelector == AXIS_X;
}

FVRuler::FVRuler(CGraphData* pData, CGraphViewState* pView, QWidget* pParent)
    : FRuler(pData, pView, pParent)
{
}

void FVRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintVRuler(painter, rect(), m_nInset, *m_pData, *m_pView);
}

bool FVRuler::IsAxis(int nSelector) const
{
    return nSelector == AXIS_Y;
}
