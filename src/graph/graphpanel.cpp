/*
 * A widget that shows the graph panel from a cached image and handles mouse work on it: a rubber
 * band that becomes a zoom rectangle with eight handles, Ctrl-drag panning, hover tooltips and a
 * context menu. Data notifications and view changes mark the cache stale. paintEvent re-renders it
 * through PaintPanelImage when it is stale or no longer matches the widget's size or pixel ratio,
 * copies the exposed part, then draws the band or zoom frame over it. A point appended at the end
 * of a series is painted straight into the cache with PaintNewSegment, and only its area is
 * repainted. Range, zoom level and flags are handed to the view state object rather than kept
 * here.
 */
#include "graph/graphpanel.h"

#include "graph/graphdata.h"
#include "graph/graphmath.h"
#include "graph/graphpaint.h"
#include "graph/graphviewstate.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {
// The side of a handle square in logical pixels; it is centred on its point with an offset of 3.
constexpr int HANDLE_SIZE = 7;
// Rebuilding the tooltip on every move would flood slow label models; every fourth is enough.
constexpr int TOOLTIP_MOVE_DIVISOR = 4;
} // namespace

CGraphPanel::CGraphPanel(CGraphData* pData, CGraphViewState* pView, QWidget* pParent)
    : QWidget(pParent), m_pData(pData), m_pView(pView)
{
    // The widget paints every pixel from the cache, so Qt need not clear the background first.
    // Mouse tracking delivers moves with no button pressed, which the tooltip needs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    connect(m_pData, &CGraphData::Notified, this, &CGraphPanel::OnNotified);
    connect(m_pView, &CGraphViewState::Changed, this, &CGraphPanel::OnViewChanged);
}

void CGraphPanel::Invalidate(bool bRepaint)
{
    // The next paintEvent rebuilds the cache. With bRepaint false, nothing is scheduled until
    // something else calls update.
    m_bCacheValid = false;
    if (bRepaint)
        update();
}

void CGraphPanel::OnViewChanged(bool bRedraw)
{
    Invalidate(bRedraw);
}

void CGraphPanel::OnNotified(const SGraphNotify& notify)
{
    switch (notify.nCode) {
    case GN_POINT_ADDED: {
        const CGraphProps* pGraph = m_pData->GetGraph(notify.nSlot);
        // Ignores notifications whose slot or index no longer match the data.
        if (!pGraph || notify.nIndex < 0 || notify.nIndex >= pGraph->GetSize())
            return;
        const SGraphPoint pt = pGraph->GetPoint(notify.nIndex);
        double x1, x2, y1, y2;
        m_pView->GetRange(x1, x2, y1, y2);
        // Compared against each range's minimum and maximum, so reversed axes work.
        const bool bOutside = pt.x < std::min(x1, x2) || pt.x > std::max(x1, x2) ||
                              pt.y < std::min(y1, y2) || pt.y > std::max(y1, y2);
        if (m_pView->HasFlag(GF_AUTO_EXTEND) && bOutside) {
            // Widen the end the point lies beyond, keeping the axis's direction.
            auto widen = [](double v, double& from, double& to) {
                // With from 10 and to 0 (reversed) and v = 12, from becomes 12 and to stays 0.
                if (from <= to) {
                    from = std::min(from, v);
                    to = std::max(to, v);
                } else {
                    to = std::min(to, v);
                    from = std::max(from, v);
                }
            };
            widen(pt.x, x1, x2);
            widen(pt.y, y1, y2);
            m_pView->SetRange(x1, x2, y1, y2, true);
            return;
        }
        // Without redraw, the cache is only marked stale.
        if (!notify.bRedraw) {
            m_bCacheValid = false;
            return;
        }
        // The incremental path needs the point to be the last one, a cache that is valid and sized
        // for the widget now, and a visible series.
        if (notify.nIndex == pGraph->GetSize() - 1 && m_bCacheValid && CacheFits() &&
            pGraph->IsVisible()) {
            QPainter painter(&m_imgCache);
            const QRect rcDirty = PaintNewSegment(painter, m_imgCache.rect(), *m_pData, *m_pView,
                                                  notify.nSlot, notify.nIndex);
            // Ends the painter on the image before the repaint is requested.
            painter.end();
            if (!rcDirty.isEmpty()) {
                // Device pixels are divided by the ratio, and toAlignedRect rounds outward. For
                // example, (30, 20, 9×9) at ratio 2 gives (15, 10, 4.5×4.5) and then (15, 10,
                // 5×5).
                const QRectF rcLogical(QPointF(rcDirty.topLeft()) / m_dCacheDpr,
                                       QSizeF(rcDirty.size()) / m_dCacheDpr);
                update(rcLogical.toAlignedRect());
            }
            return;
        }
        // A point inserted inside the series changes more than one segment.
        Invalidate(true);
        return;
    }
    case GN_POINT_REMOVED:
    case GN_POINT_CHANGED:
    case GN_GRAPH_ADDED:
    case GN_GRAPH_REMOVED:
    case GN_POINTS_CLEARED:
        Invalidate(notify.bRedraw);
        return;
    case GN_REDRAW:
        // For GN_REDRAW, nIndex carries flags; only the REDRAW_PANEL bit decides the repaint.
        Invalidate(notify.nIndex & REDRAW_PANEL);
        return;
    default:
        return;
    }
}

bool CGraphPanel::CacheFits() const
{
    // Uses the same size rounding as PaintPanelImage, so an unchanged widget always matches its
    // cache.
    return m_dCacheDpr == devicePixelRatioF() &&
           m_imgCache.size() == (QSizeF(size()) * m_dCacheDpr).toSize();
}

void CGraphPanel::RenderCache()
{
    // In device pixels at the widget's resolution, so marks and grid match the rulers beside
    // it and a high-DPI screen gets its own detail.
    m_dCacheDpr = devicePixelRatioF();
    m_imgCache =
        PaintPanelImage(size(), m_dCacheDpr, logicalDpiX(), logicalDpiY(), *m_pData, *m_pView);
    m_bCacheValid = true;
}

void CGraphPanel::paintEvent(QPaintEvent* pEvent)
{
    if (!m_bCacheValid || !CacheFits())
        RenderCache();
    QPainter painter(this);
    const QRectF rcTarget(pEvent->rect());
    // The update rect is in logical pixels, and the source is scaled by the ratio: (10, 10, 20×20)
    // at ratio 2 reads (20, 20, 40×40).
    const QRectF rcSource(rcTarget.topLeft() * m_dCacheDpr, rcTarget.size() * m_dCacheDpr);
    painter.drawImage(rcTarget, m_imgCache, rcSource);
    QRect rcFrame;
    // A band being dragged takes precedence over the settled zoom rectangle.
    if (m_bBand)
        rcFrame = QRect(m_ptBand1, m_ptBand2).normalized();
    else if (m_bZoomRect)
        rcFrame = m_rcZoom;
    if (rcFrame.isNull())
        return;
    QPen pen(Qt::black, 1, Qt::DashLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rcFrame);
    // Handles are drawn only on a settled zoom rectangle.
    if (m_bZoomRect && !m_bBand) {
        for (int i = 0; i < 8; ++i)
            painter.fillRect(TrackHandle(i), Qt::black);
    }
}

void CGraphPanel::resizeEvent(QResizeEvent*)
{
    m_bCacheValid = false;
}

QRect CGraphPanel::TrackHandle(int nHandle) const
{
    const QRect& rc = m_rcZoom;
    const int xs[3] = {rc.left(), rc.center().x(), rc.right()};
    const int ys[3] = {rc.top(), rc.center().y(), rc.bottom()};
    // Corners 0..3 clockwise from top left, then the edge middles top, right, bottom, left.
    static const int aPos[8][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}};
    // aPos picks the column and row of xs and ys. Handle 5 on (10, 10)–(50, 30) is at (50, 20),
    // giving QRect(47, 17, 7, 7).
    const QPoint pt(xs[aPos[nHandle][0]], ys[aPos[nHandle][1]]);
    return QRect(pt.x() - HANDLE_SIZE / 2, pt.y() - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE);
}

int CGraphPanel::HitTracker(const QPoint& pt) const
{
    if (!m_bZoomRect)
        return HIT_NONE;
    // Handles are tested before the inside, so a handle wins where both overlap; 0–7 are the
    // handle numbers mouseMoveEvent switches on.
    for (int i = 0; i < 8; ++i) {
        if (TrackHandle(i).contains(pt))
            return i;
    }
    return m_rcZoom.contains(pt) ? HIT_INSIDE : HIT_NONE;
}

void CGraphPanel::SetZoomRect(const QRect& rc)
{
    // A null rectangle removes the zoom rectangle.
    m_bZoomRect = !rc.isNull();
    m_rcZoom = rc.normalized();
    update();
}

void CGraphPanel::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    const QPoint pt = pEvent->position().toPoint();
    // Ctrl starts a pan before any handle test, so panning works over the zoom rectangle too.
    if (pEvent->modifiers() & Qt::ControlModifier) {
        m_bPan = true;
        m_ptPanPrev = pt;
        return;
    }
    m_nTrackHit = HitTracker(pt);
    if (m_nTrackHit != HIT_NONE) {
        // Each move applies the total offset from these saved values to the original rectangle.
        m_ptTrackStart = pt;
        m_rcTrackStart = m_rcZoom;
        return;
    }
    // Any other press drops the zoom rectangle and starts a new band.
    m_bZoomRect = false;
    m_bBand = true;
    m_ptBand1 = m_ptBand2 = pt;
    update();
}

void CGraphPanel::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QPoint pt = pEvent->position().toPoint();
    // This runs before the pan and band checks, so tooltips keep coming during drags.
    if (++m_nMoveCount % TOOLTIP_MOVE_DIVISOR == 0 && m_pView->HasFlag(GF_MOUSE_TOOLTIP))
        ShowTooltip(pt, pEvent->globalPosition().toPoint());
    if (m_bPan) {
        PanBy(m_ptPanPrev, pt);
        m_ptPanPrev = pt;
        return;
    }
    if (m_bBand) {
        m_ptBand2 = pt;
        update();
        return;
    }
    // Moves also arrive with no button pressed, so reshaping needs the left button held.
    if (m_nTrackHit == HIT_NONE || !(pEvent->buttons() & Qt::LeftButton))
        return;
    const QPoint d = pt - m_ptTrackStart;
    QRect rc = m_rcTrackStart;
    switch (m_nTrackHit) {
    case HIT_INSIDE:
        rc.translate(d);
        break;
    case 0:
        rc.setTopLeft(rc.topLeft() + d);
        break;
    case 1:
        rc.setTopRight(rc.topRight() + d);
        break;
    case 2:
        rc.setBottomRight(rc.bottomRight() + d);
        break;
    case 3:
        rc.setBottomLeft(rc.bottomLeft() + d);
        break;
    case 4:
        rc.setTop(rc.top() + d.y());
        break;
    case 5:
        rc.setRight(rc.right() + d.x());
        break;
    case 6:
        rc.setBottom(rc.bottom() + d.y());
        break;
    case 7:
        rc.setLeft(rc.left() + d.x());
        break;
    default:
        break;
    }
    // Normalising lets a corner dragged past the opposite one flip the rectangle instead of giving
    // it a negative size.
    m_rcZoom = rc.normalized();
    update();
}

void CGraphPanel::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    const QPoint pt = pEvent->position().toPoint();
    if (m_bPan) {
        PanBy(m_ptPanPrev, pt);
        m_bPan = false;
        return;
    }
    if (m_bBand) {
        m_bBand = false;
        m_ptBand2 = pt;
        // A click without movement leaves no zoom rectangle, since the press already cleared it.
        if (m_ptBand1 != m_ptBand2) {
            m_rcZoom = QRect(m_ptBand1, m_ptBand2).normalized();
            m_bZoomRect = true;
        }
        update();
        return;
    }
    // Ends handle tracking after a drag on the zoom rectangle.
    m_nTrackHit = HIT_NONE;
}

void CGraphPanel::PanBy(const QPoint& ptFrom, const QPoint& ptTo)
{
    if (ptFrom == ptTo)
        return;
    CRulerMap mapX;
    CRulerMap mapY;
    double x1, x2, y1, y2;
    m_pView->GetRange(x1, x2, y1, y2);
    mapX.Set(0, width() - 1, x1, x2);
    mapY.Set(height() - 1, 0, y1, y2);
    // The shift is the value difference between the two pixels. Dragging right makes dx negative,
    // so the range moves to lower values and the content follows the mouse.
    const double dx = mapX.PixelToValue(ptFrom.x()) - mapX.PixelToValue(ptTo.x());
    const double dy = mapY.PixelToValue(ptFrom.y()) - mapY.PixelToValue(ptTo.y());
    m_pView->SetRange(x1 + dx, x2 + dx, y1 + dy, y2 + dy, true);
}

void CGraphPanel::ShowTooltip(const QPoint& pt, const QPoint& ptGlobal)
{
    CRulerMap mapX;
    mapX.Set(0, width() - 1, m_pView->GetXFrom(), m_pView->GetXTo());
    // The x value under the mouse is read as a row of the label model.
    const double dRow = mapX.PixelToValue(pt.x());
    const QAbstractItemModel* pLabels = m_pData->GetLabelList();
    // The 2e9 bound keeps the int conversion in range and also rejects NaN, for which the
    // comparison is false.
    if (!pLabels || !(std::fabs(dRow) < 2e9) || int(dRow) < 0 || int(dRow) >= pLabels->rowCount()) {
        m_strTooltip.clear();
        QToolTip::hideText();
        return;
    }
    m_strTooltip = BuildTooltipText(pLabels, int(dRow), m_pView->GetTimeFormat(),
                                    m_pData->GetChannelVisibilityArray(), GRAPH_CHANNELS);
    QToolTip::showText(ptGlobal, m_strTooltip.trimmed(), this);
}

void CGraphPanel::ZoomIn()
{
    if (!m_bZoomRect)
        return;
    CRulerMap mapX;
    CRulerMap mapY;
    mapX.Set(0, width() - 1, m_pView->GetXFrom(), m_pView->GetXTo());
    mapY.Set(height() - 1, 0, m_pView->GetYFrom(), m_pView->GetYTo());
    const double x1 = mapX.PixelToValue(m_rcZoom.left());
    const double x2 = mapX.PixelToValue(m_rcZoom.right());
    // The bottom edge gives y1, because the Y map runs from the bottom pixel.
    const double y1 = mapY.PixelToValue(m_rcZoom.bottom());
    const double y2 = mapY.PixelToValue(m_rcZoom.top());
    m_bZoomRect = false;
    m_pView->SetZoomLevel(m_pView->GetZoomLevel() + 1);
    m_pView->SetRange(x1, x2, y1, y2, true);
    // The row is only reported when x1 fits in an int.
    if (std::fabs(x1) < 2e9)
        Q_EMIT ZoomedToRow(int(x1));
}

void CGraphPanel::ZoomOut()
{
    // Zooming out resets the level to 0 and fits both axes to the data.
    m_pView->SetZoomLevel(0);
    Fit(true, true);
}

void CGraphPanel::Fit(bool bX, bool bY)
{
    double dMinX, dMaxX, dMinY, dMaxY;
    // Without data bounds, the range is left as it is.
    if (!m_pData->GetDataBounds(dMinX, dMaxX, dMinY, dMaxY))
        return;
    double x1, x2, y1, y2;
    m_pView->GetRange(x1, x2, y1, y2);
    if (bX) {
        x1 = dMinX;
        x2 = dMaxX;
    }
    if (bY) {
        y1 = dMinY;
        y2 = dMaxY;
    }
    m_pView->SetRange(x1, x2, y1, y2, true);
}

bool CGraphPanel::OnCommand(int nId)
{
    switch (nId) {
    case GC_POINT_MARKS:
        m_pView->ToggleFlag(GF_POINT_MARKS, true);
        return true;
    case GC_MARKS_ONLY:
        m_pView->ToggleFlag(GF_MARKS_ONLY, true);
        return true;
    case GC_MOUSE_TOOLTIP:
        m_pView->ToggleFlag(GF_MOUSE_TOOLTIP, false);
        return true;
    case GC_AXIS_LINES:
        m_pView->ToggleFlag(GF_AXIS_LINES, true);
        return true;
    case GC_ZOOM_TOOL:
        // This flag only decides whether the menu's Zoom + is enabled.
        m_bZoomTool = !m_bZoomTool;
        return true;
    case GC_ZOOM_IN:
    case GC_ZOOM_IN2:
        ZoomIn();
        return true;
    case GC_ZOOM_OUT:
        ZoomOut();
        return true;
    case GC_FIT_X:
        Fit(true, false);
        return true;
    case GC_FIT_Y:
        Fit(false, true);
        return true;
    case GC_FIT_BOTH:
        Fit(true, true);
        return true;
    // Ids not handled here return false; the menu passes them on as CommandRequested, as with
    // GC_TIME_FORMAT.
    default:
        return false;
    }
}

void CGraphPanel::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QMenu menu(this);
    auto add = [&](const QString& strText, int nId) {
        QAction* pAction = menu.addAction(strText);
        // Each action tries OnCommand first and emits CommandRequested only when OnCommand does
        // not handle the id.
        connect(pAction, &QAction::triggered, this, [this, nId] {
            if (!OnCommand(nId))
                Q_EMIT CommandRequested(nId);
        });
        return pAction;
    };
    QAction* pMarks = add(QStringLiteral("Point marks"), GC_POINT_MARKS);
    pMarks->setCheckable(true);
    pMarks->setChecked(m_pView->HasFlag(GF_POINT_MARKS));
    QAction* pAxis = add(QStringLiteral("Axis"), GC_AXIS_LINES);
    pAxis->setCheckable(true);
    pAxis->setChecked(m_pView->HasFlag(GF_AXIS_LINES));
    add(QStringLiteral("Graph Time Format"), GC_TIME_FORMAT);
    menu.addSeparator();
    QAction* pTool = add(QStringLiteral("Zoom tool"), GC_ZOOM_TOOL);
    pTool->setCheckable(true);
    pTool->setChecked(m_bZoomTool);
    // Zoom + can be chosen only while the zoom tool is on.
    add(QStringLiteral("Zoom +"), GC_ZOOM_IN)->setEnabled(m_bZoomTool);
    add(QStringLiteral("Zoom -"), GC_ZOOM_OUT);
    menu.exec(pEvent->globalPos());
}
