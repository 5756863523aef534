#pragma once

#include <QImage>
#include <QWidget>

class CGraphData;
class CGraphViewState;
struct SGraphNotify;

// The plotting panel: the series, the grid, the zoom rectangle, panning and the tooltip.
class CGraphPanel : public QWidget
{
    Q_OBJECT
public:
    CGraphPanel(CGraphData* pData, CGraphViewState* pView, QWidget* pParent);

    // Handles the panel's own commands; false for commands meant for a window further up.
    bool OnCommand(int nId);
    void ZoomIn();
    void ZoomOut();
    void Fit(bool bX, bool bY);

    bool HasZoomRect() const { return m_bZoomRect; }
    QRect GetZoomRect() const { return m_rcZoom; }
    void SetZoomRect(const QRect& rc);
    bool IsZoomTool() const { return m_bZoomTool; }
    const QString& GetTooltipText() const { return m_strTooltip; }

Q_SIGNALS:
    void CommandRequested(int nId);
    // After a zoom in: the row of the new left edge, for the viewer's table to show.
    void ZoomedToRow(int nRow);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    enum TrackHit
    {
        HIT_NONE = -1,
        HIT_INSIDE = 8
    };

    void OnNotified(const SGraphNotify& notify);
    void OnViewChanged(bool bRedraw);
    void Invalidate(bool bRepaint);
    void RenderCache();
    bool CacheFits() const;
    void ShowTooltip(const QPoint& pt, const QPoint& ptGlobal);
    void PanBy(const QPoint& ptFrom, const QPoint& ptTo);
    int HitTracker(const QPoint& pt) const;
    QRect TrackHandle(int nHandle) const;

    CGraphData* m_pData;
    CGraphViewState* m_pView;
    QImage m_imgCache; // in device pixels
    qreal m_dCacheDpr = 1;
    bool m_bCacheValid = false;

    bool m_bZoomRect = false;
    QRect m_rcZoom;
    bool m_bBand = false;
    QPoint m_ptBand1;
    QPoint m_ptBand2;
    int m_nTrackHit = HIT_NONE;
    QPoint m_ptTrackStart;
    QRect m_rcTrackStart;
    bool m_bPan = false;
    QPoint m_ptPanPrev;
    bool m_bZoomTool = false;
    int m_nMoveCount = 0;
    QString m_strTooltip;
};
