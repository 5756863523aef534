#pragma once

#include "graph/graphmath.h"

#include <QFont>
#include <QImage>
#include <QRect>

class CGraphData;
class CGraphViewState;
class QPaintDevice;
class QPainter;

// Sizes of the graph's furniture in the units of one device, from its resolution, so the
// screen, a printer page and a clipboard image get the same proportions.
struct SGraphMetrics
{
    int nRulerH = 1;   // thickness of the horizontal ruler (1/6 inch, vertical density)
    int nRulerV = 1;   // thickness of the vertical ruler (1/6 inch, horizontal density)
    int nTickLenH = 1; // 1/24 inch
    int nTickLenV = 1;
    int nCaptionPadH = 1; // 1/60 inch
    int nCaptionPadV = 1;
    int nMarkHalf = 0; // 1/35 inch, vertical density, rounded toward zero
    QFont fontH;
    QFont fontV;
};
SGraphMetrics GraphMetrics(const QPaintDevice* pDevice);

struct SGraphLayout
{
    QRect rcHRuler;
    QRect rcVRuler;
    QRect rcPanel;
};
// The horizontal ruler along the top, the vertical ruler down the left, the panel in the rest.
SGraphLayout LayoutGraph(const QRect& rc, const SGraphMetrics& metrics);

// The ticks and time labels of the horizontal ruler in its rectangle. Where the usual ticks
// would show fewer than two labels (a view zoomed to a few hundred rows), finer ticks on whole
// rows take their place, with labels as close as their texts allow: a time axis always shows
// times while there are two rows to show.
struct SXRulerLayout
{
    SAxisTicks ticks;
    std::vector<SXLabel> aLabels;
};
SXRulerLayout HRulerLayout(const QRect& rcRuler, int nInset, const CGraphData& data,
                           const CGraphViewState& view, const SGraphMetrics& metrics,
                           const QPaintDevice* pDevice);
// Ticks of the vertical ruler for a ruler rectangle (the grid uses the same ones).
SAxisTicks VRulerTicks(const QRect& rcRuler, int nInset, const CGraphViewState& view,
                       const SGraphMetrics& metrics, const QPaintDevice* pDevice);

// nInset is the free square at the ruler's start where the other ruler lies.
void PaintHRuler(QPainter& painter, const QRect& rc, int nInset, const CGraphData& data,
                 const CGraphViewState& view);
void PaintVRuler(QPainter& painter, const QRect& rc, int nInset, const CGraphData& data,
                 const CGraphViewState& view);

// Background, series and grid of the panel. Without bReduce every point is drawn, none skipped:
// the plain way, kept as the yardstick for the reduced one.
void PaintPanel(QPainter& painter, const QRect& rc, const CGraphData& data,
                const CGraphViewState& view, bool bReduce = true);
// The panel as a screen of device pixel ratio dDpr shows it: drawn in device pixels, at the
// screen's resolution times the ratio, so a high-DPI screen gets its full detail rather than
// every pixel doubled. The image has ratio 1; draw it into the logical rectangle.
QImage PaintPanelImage(const QSize& sizeLogical, qreal dDpr, int nLogicalDpiX, int nLogicalDpiY,
                       const CGraphData& data, const CGraphViewState& view);
// The segment (and mark) that joins point nIndex of a series to the one before it; returns the
// rectangle touched.
QRect PaintNewSegment(QPainter& painter, const QRect& rc, const CGraphData& data,
                      const CGraphViewState& view, int nSlot, int nIndex);

// The whole graph into a rectangle of any device: panel, vertical ruler, horizontal ruler.
void RenderGraph(QPainter& painter, const QRect& rc, const CGraphData& data,
                 const CGraphViewState& view);
