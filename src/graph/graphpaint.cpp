/*
 * Draws a graph onto any QPainter device: a white panel with each visible series as lines, bars
 * and marks plus an optional dotted grid, a horizontal ruler across the top and a vertical ruler
 * down the left. GraphMetrics sizes everything from the device's DPI. LayoutGraph splits the
 * rectangle into the three parts, and RenderGraph paints panel, vertical ruler, then horizontal
 * ruler. The grid asks HRulerLayout and VRulerTicks for its ticks with ruler rectangles rebuilt
 * around the panel, so grid lines meet the ruler ticks. PaintPanelImage renders the panel into an
 * image at device-pixel scale, and PaintNewSegment adds one segment to such an image and returns
 * the area it touched.
 */
#include "graph/graphpaint.h"

#include "graph/graphdata.h"
#include "graph/graphviewstate.h"

#include <QColor>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Truncates to whole pixels with a floor of one. At 96 dpi, 1/6 inch gives 16, and 1/60 inch gives
// 1.6, which becomes 1.
int Inches(double dInches, int nDpi)
{
    return std::max(1, int(dInches * nDpi));
}

int DpiX(const QPaintDevice* pDevice)
{
    // A null device is taken as 96 dpi, and a device reporting 0 is clamped to 1, so every derived
    // size stays positive.
    return pDevice ? std::max(1, pDevice->logicalDpiX()) : 96;
}

int DpiY(const QPaintDevice* pDevice)
{
    return pDevice ? std::max(1, pDevice->logicalDpiY()) : 96;
}

QFont RulerFont(int nDpi)
{
    QFont font;
    font.setWeight(QFont::Normal);
    // 1/6 inch scaled by 100/113 is the height of the whole text line, leading included, so
    // that a label just fits in the ruler's thickness; a pixel size only sets the glyphs' em.
    const int nCell = std::max(1, int(nDpi * (1.0 / 6.0) * (100.0 / 113.0)));
    font.setPixelSize(nCell);
    // If the measured line is taller than the cell, the pixel size is scaled by cell/line. At 96
    // dpi the cell is int(16 × 0.885) = 14, and a measured line of 16 gives 14 × 14 / 16 = 12.
    const int nLine = QFontMetrics(font).height();
    if (nLine > nCell)
        font.setPixelSize(std::max(1, nCell * nCell / nLine));
    return font;
}

QColor ToColor(GraphRgb rgb)
{
    // Unpacks 0xRRGGBB and ignores any higher bits, so 0xFF8000 gives (255, 128, 0).
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QPen CosmeticPen(const QColor& color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, 1, style);
    // A cosmetic pen stays one device pixel wide under any painter transform, including the
    // rotation used for turned text.
    pen.setCosmetic(true);
    return pen;
}

// Top-left anchored text, as the labels are placed by their upper left corner.
void TextAt(QPainter& painter, const QFontMetrics& fm, double x, double y, const QString& str)
{
    // drawText places the baseline at the given point, so the ascent is added to put the text's
    // top at y.
    painter.drawText(QPointF(x, y + fm.ascent()), str);
}

// Text turned to read upwards; (x, y) is where its first character starts, its top edge on x.
void TurnedTextAt(QPainter& painter, const QFontMetrics& fm, double x, double y, const QString& str)
{
    painter.save();
    painter.translate(x, y);
    // After rotate(-90) the local x axis points up the screen and the local y axis points right,
    // so the ascent offset moves the baseline right and leaves the glyphs' tops on x.
    painter.rotate(-90);
    painter.drawText(QPointF(0, fm.ascent()), str);
    painter.restore();
}

// The ticks that fit a ruler of this length at the width of a typical label.
SAxisTicks RulerTicks(int nLength, int nInset, const QFont& font, const QPaintDevice* pDevice,
                      double dFrom, double dTo)
{
    // Measuring against the device gives widths at that device's resolution, so the tick count
    // matches what is drawn there.
    const QFontMetrics fm(font, const_cast<QPaintDevice*>(pDevice));
    const int nCount =
        RulerTickCount(nLength, nInset, fm.horizontalAdvance(QStringLiteral("9.99 ")));
    return ComputeAxisTicks(dFrom, dTo, nCount);
}

// Saves the painter (the caller restores it), clips it to the ruler and draws the white
// ground in its black frame.
SGraphMetrics BeginRuler(QPainter& painter, const QRect& rc)
{
    // This save is paired with the restore at both returns of PaintHRuler and PaintVRuler.
    painter.save();
    const SGraphMetrics m = GraphMetrics(painter.device());
    painter.setClipRect(rc);
    painter.fillRect(rc, Qt::white);
    painter.setPen(CosmeticPen(Qt::black));
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel because a one-pixel outline covers one pixel more than the rectangle's
    // width and height; this keeps the right and bottom lines inside rc.
    painter.drawRect(rc.adjusted(0, 0, -1, -1));
    return m;
}
} // namespace

SGraphMetrics GraphMetrics(const QPaintDevice* pDevice)
{
    const int nDpiX = DpiX(pDevice);
    const int nDpiY = DpiY(pDevice);
    SGraphMetrics m;
    // The horizontal ruler's thickness runs vertically, so it uses the vertical DPI, and the
    // vertical ruler uses the horizontal DPI.
    m.nRulerH = Inches(1.0 / 6, nDpiY);
    m.nRulerV = Inches(1.0 / 6, nDpiX);
    m.nTickLenH = Inches(1.0 / 24, nDpiY);
    m.nTickLenV = Inches(1.0 / 24, nDpiX);
    m.nCaptionPadH = Inches(1.0 / 60, nDpiY);
    m.nCaptionPadV = Inches(1.0 / 60, nDpiX);
    // Not floored at one: below 35 dpi this is 0, and at 96 dpi it is int(2.74) = 2.
    m.nMarkHalf = int(nDpiY / 35.0);
    m.fontH = RulerFont(nDpiY);
    // Vertical-ruler text is turned, so its height runs across the ruler's width; the font is
    // therefore sized from the horizontal DPI.
    m.fontV = RulerFont(nDpiX);
    return m;
}

SGraphLayout LayoutGraph(const QRect& rc, const SGraphMetrics& m)
{
    SGraphLayout layout;
    // The two rulers overlap in the top-left square. The panel starts after both, and its size is
    // floored at 0, so a rectangle smaller than the rulers gives an empty panel. For example,
    // 400×300 at 96 dpi gives the panel (16, 16, 384×284).
    layout.rcHRuler = QRect(rc.left(), rc.top(), rc.width(), std::min(m.nRulerH, rc.height()));
    layout.rcVRuler = QRect(rc.left(), rc.top(), std::min(m.nRulerV, rc.width()), rc.height());
    layout.rcPanel =
        QRect(rc.left() + m.nRulerV, rc.top() + m.nRulerH, std::max(0, rc.width() - m.nRulerV),
              std::max(0, rc.height() - m.nRulerH));
    return layout;
}

SXRulerLayout HRulerLayout(const QRect& rc, int nInset, const CGraphData& data,
                           const CGraphViewState& view, const SGraphMetrics& m,
                           const QPaintDevice* pDevice)
{
    SXRulerLayout layout;
    const QFontMetrics fm(m.fontH, const_cast<QPaintDevice*>(pDevice));
    const int nCount =
        RulerTickCount(rc.width(), nInset, fm.horizontalAdvance(QStringLiteral("9.99 ")));
    // Ticks are computed before the size check, so a ruler too small for labels still gives the
    // grid in PaintPanel its ticks.
    layout.ticks = ComputeAxisTicks(view.GetXFrom(), view.GetXTo(), nCount);
    // Too small for labels: aLabels stays empty.
    if (rc.height() < nInset || rc.width() <= nInset + 5)
        return layout;
    CRulerMap map;
    map.Set(rc.left() + nInset, rc.right(), view.GetXFrom(), view.GetXTo());
    // The right end keeps the caption's width plus padding; no label may reach into it.
    const int nCaptionRoom =
        fm.horizontalAdvance(data.GetAxisProps(AXIS_X).GetCaption()) + m.nCaptionPadH;
    const int nTimeFormat = view.GetTimeFormat();

    // Selects labels for one tick set at a given stride. It is used first on the usual ticks with
    // stride 0, and then on the row ticks.
    auto labelsFor = [&](const SAxisTicks& ticks, int nStride) {
        auto fits = [&](int nTick, const QString& strNumber) {
            const double x = map.ValueToPixel(ticks.aValues[size_t(nTick)]);
            const double w = fm.horizontalAdvance(strNumber);
            // The short number text, centred on its tick, must lie between the inset and the
            // caption room.
            return x - w / 2 >= rc.left() + nInset && x + w / 2 <= rc.right() - nCaptionRoom;
        };
        auto aLabels = SelectXRulerLabels(ticks, nTimeFormat, data.GetLabelList(), fits, nStride);
        // The fit is judged by the short number, but the time text drawn is several times
        // wider: near the right end it would run over the caption and be cut at the edge. A
        // blank's width keeps it from reading on into the caption.
        std::erase_if(aLabels, [&](const SXLabel& label) {
            const double dValue = ticks.aValues[size_t(label.nTick)];
            // This uses the same integer pixel and left edge (x - w/2) at which PaintHRuler draws
            // the label, so the check matches the drawing.
            const double x = map.ValueToPixelInt(dValue);
            const double w = fm.horizontalAdvance(TickNumberText(dValue, ticks.nExponent));
            return x - w / 2 + fm.horizontalAdvance(label.strText + QLatin1Char(' ')) >
                   rc.right() - nCaptionRoom;
        });
        return aLabels;
    };
    layout.aLabels = labelsFor(layout.ticks, 0);
    // Two labels are enough to read the axis, so the usual ticks stay.
    if (layout.aLabels.size() >= 2)
        return layout;

    // Zoomed in too far for the usual ticks: whole rows, labelled as densely as the time texts
    // allow without touching, up to the usual every fifth or third tick.
    SAxisTicks fine = RowTicks(view.GetXFrom(), view.GetXTo(), nCount, layout.ticks.nExponent);
    // With fewer than two row ticks there is no gap to measure.
    if (fine.aValues.size() < 2)
        return layout;
    const double dTickGap =
        std::fabs(map.ValueToPixel(fine.aValues[1]) - map.ValueToPixel(fine.aValues[0]));
    // The first row tick's row gives a sample time text; its width plus a blank stands for every
    // label's width.
    const int nRow = int(fine.aValues[0]);
    const QString strSample =
        TimeLabelText(LabelCell(data.GetLabelList(), nRow, 0), nTimeFormat) + QLatin1Char(' ');
    const int nWidth = fm.horizontalAdvance(strSample);
    int nStride = 1;
    // The stride grows until stride × gap covers the label width, up to the format's limit. With a
    // 12 px gap and a 50 px text, the stride stops at 5 (60 ≥ 50), or at the limit if that is
    // lower.
    while (nStride < LabelStride(nTimeFormat) && nStride * dTickGap < nWidth)
        ++nStride;
    auto aFine = labelsFor(fine, nStride);
    // The row ticks replace the usual ones only when they give more labels.
    if (aFine.size() > layout.aLabels.size()) {
        layout.ticks = std::move(fine);
        layout.aLabels = std::move(aFine);
    }
    return layout;
}

SAxisTicks VRulerTicks(const QRect& rcRuler, int nInset, const CGraphViewState& view,
                       const SGraphMetrics& metrics, const QPaintDevice* pDevice)
{
    return RulerTicks(rcRuler.height(), nInset, metrics.fontV, pDevice, view.GetYFrom(),
                      view.GetYTo());
}

void PaintHRuler(QPainter& painter, const QRect& rc, int nInset, const CGraphData& data,
                 const CGraphViewState& view)
{
    const SGraphMetrics m = BeginRuler(painter, rc);
    // The baseline and the closing line sit one pixel inside the frame. The baseline starts after
    // the inset, leaving the corner shared with the vertical ruler blank.
    const int yLine = rc.bottom() - 1;
    const int xEnd = rc.right() - 1;
    painter.drawLine(rc.left() + nInset, yLine, xEnd, yLine);
    painter.drawLine(xEnd, yLine, xEnd, rc.top());
    // This is the same size test as HRulerLayout, so a small ruler gets its frame and lines but no
    // labels.
    if (rc.height() < nInset || rc.width() <= nInset + 5) {
        painter.restore();
        return;
    }

    painter.setFont(m.fontH);
    // Transparent mode keeps text from painting a background box over the ticks.
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm(m.fontH, painter.device());
    CRulerMap map;
    // This is the same map as in HRulerLayout, so labels land on the positions that were judged to
    // fit.
    map.Set(rc.left() + nInset, rc.right(), view.GetXFrom(), view.GetXTo());
    const SXRulerLayout layout = HRulerLayout(rc, nInset, data, view, m, painter.device());
    const QString strCaption = data.GetAxisProps(AXIS_X).GetCaption();
    // This repeats HRulerLayout's caption room, measured against the painter's device.
    const int nCaptionRoom = fm.horizontalAdvance(strCaption) + m.nCaptionPadH;
    // The text's top sits 1.1 line heights above the bottom; with a 14 px line, that is 15.4 px
    // up.
    const double yText = rc.bottom() - 1.1 * fm.height();
    for (const SXLabel& label : layout.aLabels) {
        const double dValue = layout.ticks.aValues[size_t(label.nTick)];
        const int x = map.ValueToPixelInt(dValue);
        // The left edge comes from the width of the number text, not the time text, matching the
        // fit test in HRulerLayout.
        const double w = fm.horizontalAdvance(TickNumberText(dValue, layout.ticks.nExponent));
        painter.drawLine(x, yLine, x, yLine - m.nTickLenH);
        TextAt(painter, fm, x - w / 2, yText, label.strText);
    }
    TextAt(painter, fm, rc.right() - nCaptionRoom, yText, strCaption);
    painter.restore();
}

void PaintVRuler(QPainter& painter, const QRect& rc, int nInset, const CGraphData& data,
                 const CGraphViewState& view)
{
    const SGraphMetrics m = BeginRuler(painter, rc);
    const int yLine = rc.bottom() - 1;
    const int xEdge = rc.right() - 1;
    painter.drawLine(rc.left(), yLine, xEdge, yLine);
    // The vertical line stops at the inset, leaving the shared corner to the horizontal ruler.
    painter.drawLine(xEdge, yLine, xEdge, rc.top() + nInset);
    // This mirrors the horizontal ruler's test with height and width swapped.
    if (rc.height() <= nInset + 5 || rc.width() < nInset) {
        painter.restore();
        return;
    }

    painter.setFont(m.fontV);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm(m.fontV, painter.device());
    CRulerMap map;
    // The From value maps to the bottom pixel, so values grow upward.
    map.Set(rc.bottom(), rc.top() + nInset, view.GetYFrom(), view.GetYTo());
    const SAxisTicks ticks = VRulerTicks(rc, nInset, view, m, painter.device());
    const QString strCaption =
        YRulerCaption(data.GetAxisProps(AXIS_Y).GetCaption(), ticks.nExponent);
    const int nCaptionRoom =
        fm.horizontalAdvance(strCaption + QStringLiteral("-10")) + m.nCaptionPadV;
    // The turned text's top lies one line height left of the edge line, so the numbers fill the
    // strip beside it.
    const double xText = xEdge - fm.height();
    // Converts the tick step into data units. A step of 2 with exponent 3 puts minor ticks 1000 on
    // either side.
    const double dUnit = std::pow(10.0, ticks.nExponent);
    // Taking the minimum and maximum makes the range test work for an axis running either way.
    const double dLo = std::min(view.GetYFrom(), view.GetYTo());
    const double dHi = std::max(view.GetYFrom(), view.GetYTo());

    for (double dValue : ticks.aValues) {
        const int y = map.ValueToPixelInt(dValue);
        painter.drawLine(xEdge, y, xEdge - m.nTickLenV, y);
        const QString strNumber = TickNumberText(dValue, ticks.nExponent);
        const double w = fm.horizontalAdvance(strNumber);
        // A turned number runs from y + w/2 up to y - w/2. It is drawn only if both ends clear the
        // caption room and the bottom, but its tick is always drawn.
        if (y - w / 2 >= rc.top() + nInset + nCaptionRoom && y + w / 2 <= rc.bottom())
            TurnedTextAt(painter, fm, xText, y + w / 2, strNumber);
        // Minor ticks sit halfway to each neighbour; any outside the visible range are skipped.
        for (double dHalf : {-0.5, 0.5}) {
            const double dMinor = dValue + dHalf * ticks.dStep * dUnit;
            if (dMinor < dLo || dMinor > dHi)
                continue;
            const int yMinor = map.ValueToPixelInt(dMinor);
            painter.drawLine(xEdge, yMinor, xEdge - m.nTickLenV, yMinor);
        }
    }
    // Just below the inset, so that the room's spare end lies between the caption and the
    // highest number instead of running the two together.
    TurnedTextAt(painter, fm, xText,
                 rc.top() + nInset + m.nCaptionPadV + fm.horizontalAdvance(strCaption), strCaption);
    painter.restore();
}

namespace {
// Pixel maps for the panel: X from left to right, Y from bottom to top.
struct SPanelMaps
{
    CRulerMap mapX;
    CRulerMap mapY;
};

SPanelMaps PanelMaps(const QRect& rc, const CGraphViewState& view)
{
    SPanelMaps maps;
    maps.mapX.Set(rc.left(), rc.right(), view.GetXFrom(), view.GetXTo());
    // Bottom to top, so larger values are drawn higher.
    maps.mapY.Set(rc.bottom(), rc.top(), view.GetYFrom(), view.GetYTo());
    return maps;
}

void DrawPath(QPainter& painter, const SSeriesPath& path, const QColor& color)
{
    painter.setPen(CosmeticPen(color));
    // Each segment is drawn whole, both end pixels included, as a line of its own: a polyline
    // leaves the tip of a sharp turn to chance, and the turns are what reduction reorders.
    painter.drawLines(path.aSegments.data(), int(path.aSegments.size()));
    // Bars and marks are filled in the series colour.
    for (const QRect& rcBar : path.aBars)
        painter.fillRect(rcBar, color);
    for (const QRect& rcMark : path.aMarks)
        painter.fillRect(rcMark, color);
}
} // namespace

void PaintPanel(QPainter& painter, const QRect& rc, const CGraphData& data,
                const CGraphViewState& view, bool bReduce)
{
    painter.save();
    // With antialiasing off, segments and filled rectangles cover whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Fills one pixel beyond rc on every side before clipping to it.
    painter.fillRect(rc.adjusted(-1, -1, 1, 1), Qt::white);
    painter.setClipRect(rc);
    // Metrics come from the painter's device, so mark size and the rebuilt ruler rectangles match
    // that device.
    const SGraphMetrics m = GraphMetrics(painter.device());
    const SPanelMaps maps = PanelMaps(rc, view);
    const bool bMarks = view.HasFlag(GF_POINT_MARKS);
    const bool bLines = !view.HasFlag(GF_MARKS_ONLY);

    SSeriesPath path;
    // nPos is the iteration position the data object advances; the loop ends when it returns null.
    int nPos = -1;
    for (const CGraphProps* pGraph = data.GetFirstGraph(nPos); pGraph;
         pGraph = data.GetNextGraph(nPos)) {
        // Hidden and empty series draw nothing.
        if (!pGraph->IsVisible() || pGraph->GetSize() == 0)
            continue;
        SSeriesSpan span;
        span.points = pGraph->GetData();
        // nLast is one past the last point, as PaintNewSegment's use of nIndex + 1 shows.
        span.nLast = pGraph->GetSize();
        span.bOrdered = pGraph->IsOrdered();
        // Only ordered series get a summary and a range trimmed to the visible columns.
        if (bReduce && span.bOrdered) {
            span.pSummary = &pGraph->GetSummary();
            // Columns just outside the panel cannot show anything; skip whole stretches.
            const auto range = VisiblePointRange(span.points, span.nLast, maps.mapX,
                                                 rc.left() - m.nMarkHalf, rc.right() + m.nMarkHalf);
            span.nFirst = range.first;
            span.nLast = range.second;
        }
        // A single path object is reused for each series.
        BuildSeriesPath(span, maps.mapX, maps.mapY, bLines, bMarks, m.nMarkHalf, bReduce, path);
        DrawPath(painter, path, ToColor(pGraph->GetColor()));
    }

    if (view.HasFlag(GF_AXIS_LINES)) {
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.setPen(CosmeticPen(Qt::black, Qt::DotLine));
        // The same ticks as the rulers, whose lengths include the free inset at their start.
        const QRect rcH(rc.left() - m.nRulerV, rc.top() - m.nRulerH, rc.width() + m.nRulerV,
                        m.nRulerH);
        const QRect rcV(rc.left() - m.nRulerV, rc.top() - m.nRulerH, m.nRulerV,
                        rc.height() + m.nRulerH);
        for (double dValue :
             HRulerLayout(rcH, m.nRulerV, data, view, m, painter.device()).ticks.aValues) {
            const int x = maps.mapX.ValueToPixelInt(dValue);
            painter.drawLine(x, rc.top(), x, rc.bottom());
        }
        // The inset is the horizontal ruler's thickness, as RenderGraph passes to PaintVRuler.
        for (double dValue : VRulerTicks(rcV, m.nRulerH, view, m, painter.device()).aValues) {
            const int y = maps.mapY.ValueToPixelInt(dValue);
            painter.drawLine(rc.left(), y, rc.right(), y);
        }
    }
    painter.restore();
}

QImage PaintPanelImage(const QSize& sizeLogical, qreal dDpr, int nLogicalDpiX, int nLogicalDpiY,
                       const CGraphData& data, const CGraphViewState& view)
{
    // Logical size times the ratio: 400×300 at 1.5 gives 600×450.
    const QSize sizeDevice = (QSizeF(sizeLogical) * dDpr).toSize();
    // There is no alpha channel; PaintPanel fills the whole image white first.
    QImage img(sizeDevice, QImage::Format_RGB32);
    // Dots per metre are set from DPI × ratio, so the image reports that DPI and GraphMetrics
    // sizes everything in device pixels. For example, 96 × 2 = 192 dpi gives 7559 dots per metre.
    img.setDotsPerMeterX(qRound(nLogicalDpiX * dDpr / 0.0254));
    img.setDotsPerMeterY(qRound(nLogicalDpiY * dDpr / 0.0254));
    QPainter painter(&img);
    PaintPanel(painter, img.rect(), data, view);
    return img;
}

QRect PaintNewSegment(QPainter& painter, const QRect& rc, const CGraphData& data,
                      const CGraphViewState& view, int nSlot, int nIndex)
{
    const CGraphProps* pGraph = data.GetGraph(nSlot);
    // An unknown slot, a hidden series or an index out of range returns an empty rectangle and
    // paints nothing.
    if (!pGraph || !pGraph->IsVisible() || nIndex < 0 || nIndex >= pGraph->GetSize())
        return QRect();
    const SGraphMetrics m = GraphMetrics(painter.device());
    const SPanelMaps maps = PanelMaps(rc, view);
    // The segment starts at the last point before it that is drawn at all.
    const CPointArray points = pGraph->GetData();
    qsizetype nFirst = nIndex - 1;
    // Skips back over points with a NaN or infinite coordinate. For nIndex 10 with points 9 and 8
    // not finite, nFirst becomes 7.
    while (nFirst >= 0 && !(std::isfinite(points.X(nFirst)) && std::isfinite(points.Y(nFirst))))
        --nFirst;
    // If no finite earlier point exists, the walk ends at -1 and the span starts at 0.
    nFirst = std::max<qsizetype>(nFirst, 0);
    SSeriesSpan span;
    span.points = points;
    span.nFirst = nFirst;
    // The span is nFirst through nIndex inclusive. Reduction is off, so every point in it is
    // drawn.
    span.nLast = nIndex + 1;
    SSeriesPath path;
    BuildSeriesPath(span, maps.mapX, maps.mapY, !view.HasFlag(GF_MARKS_ONLY),
                    view.HasFlag(GF_POINT_MARKS), m.nMarkHalf, false, path);
    if (nFirst < nIndex && path.aMarks.size() > 1)
        path.aMarks.erase(path.aMarks.begin()); // the earlier point has its mark already
    painter.save();
    painter.setClipRect(rc);
    DrawPath(painter, path, ToColor(pGraph->GetColor()));
    painter.restore();
    QRect rcDirty;
    for (const QLine& line : path.aSegments)
        rcDirty |= QRect(line.p1(), line.p2()).normalized();
    for (const QRect& rcMark : path.aMarks)
        rcDirty |= rcMark;
    return rcDirty.adjusted(-1, -1, 1, 1) & rc;
}

void RenderGraph(QPainter& painter, const QRect& rc, const CGraphData& data,
                 const CGraphViewState& view)
{
    const SGraphMetrics m = GraphMetrics(painter.device());
    // The panel is drawn first and the rulers over it. The horizontal ruler comes last, so its
    // frame lies on top in the shared corner.
    const SGraphLayout layout = LayoutGraph(rc, m);
    PaintPanel(painter, layout.rcPanel, data, view);
    PaintVRuler(painter, layout.rcVRuler, m.nRulerH, data, view);
    PaintHRuler(painter, layout.rcHRuler, m.nRulerV, data, view);
}
