/*
 * Draws a CScrollChart<T> with Qt and shows it in a widget that has a horizontal scroll bar.
 * PaintScrollChart draws the background, the optional green grid, and then each visible series as
 * a polyline with optional dot marks. The widget renders into a pixmap sized in device pixels and
 * then copies that onto the screen. Chart signals drive the repaints and the scroll-bar sync, and
 * bar actions become chart scroll requests. m_bSyncing stops the bar's own moves from coming back
 * as user scrolling. The chart is not owned: once it is destroyed or detached, the area paints
 * black and bar actions are ignored.
 */
#pragma once

#include "monitor/scrollchart.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPolygon>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWidget>

inline QColor ChartQColor(ChartColor color)
{
    // Unpacks 0xRRGGBB, so 0xFF8000 becomes (255, 128, 0).
    return QColor(int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF));
}

inline Qt::PenStyle ChartQPenStyle(int style)
{
    switch (style) {
    case CHART_PEN_DASH:
        return Qt::DashLine;
    case CHART_PEN_DOT:
        return Qt::DotLine;
    case CHART_PEN_DASHDOT:
        return Qt::DashDotLine;
    case CHART_PEN_DASHDOTDOT:
        return Qt::DashDotDotLine;
    case CHART_PEN_NULL:
        return Qt::NoPen;
    // Any unknown style number, like CHART_PEN_SOLID, draws a solid line.
    default:
        return Qt::SolidLine;
    }
}

// Draws the chart into rect: screen, printer and clipboard image share this one routine.
template <class T>
void PaintScrollChart(const CScrollChart<T>& chart, QPainter& painter, const QRect& rect)
{
    const int width = rect.width();
    const int height = rect.height();
    // Saving and restoring keeps the clip and translation out of the caller's painter, which may
    // also draw other things on a printer page.
    painter.save();
    painter.setClipRect(rect);
    // After the translation, everything below works in coordinates that start at 0 inside rect.
    painter.translate(rect.topLeft());
    painter.fillRect(QRect(0, 0, width, height), ChartQColor(chart.m_crBack));

    if (chart.m_bGrid) {
        painter.setPen(QPen(QColor(0, 128, 0), 1, Qt::SolidLine));
        for (int y : ChartHorizontalGridPixels(height, chart.m_nYGrid))
            painter.drawLine(0, y, width, y);
        for (int x :
             ChartVerticalGridPixels<T>(chart.m_fXStart, chart.m_fXWidth, chart.m_nXGrid, width))
            painter.drawLine(x, 0, x, height);
    }

    QPolygon line;
    for (const auto& entry : chart.m_mapSeries) {
        const SChartSeries<T>& series = entry.second;
        if (!series.m_bVisible || series.m_mapPoints.empty())
            continue;
        // The range includes one point beyond each edge, so lines run to the borders. ToPixel
        // clamps far-off points to a drawable magnitude.
        const auto [first, last] =
            ChartDrawnRange<T>(series.m_mapPoints, chart.m_fXStart, chart.m_fXWidth);
        // One polygon is reused for every series, so its storage is allocated once.
        line.clear();
        for (auto it = first; it != last; ++it)
            line.append(chart.ToPixel(it->first, it->second, width, height));
        const QColor color = ChartQColor(series.m_crColor);
        painter.setPen(QPen(color, series.m_nPenWidth, ChartQPenStyle(series.m_nPenStyle)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        if (series.m_bMarks) {
            // The mark radius grows with the pen; a pen width of 1 gives a radius of 3 pixels.
            const int radius = series.m_nPenWidth + 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (const QPoint& point : std::as_const(line))
                painter.drawEllipse(point, radius, radius);
        }
    }
    painter.restore();
}

// The strip chart on screen: a view over a CScrollChart<T> with its horizontal scroll bar.
// The drawing goes to an off-screen buffer first so a repaint never flickers.
template <class T> class CScrollChartWnd : public QWidget
{
public:
    explicit CScrollChartWnd(CScrollChart<T>* chart, QWidget* parent = nullptr)
        : QWidget(parent), m_pChart(chart), m_scrollBar(Qt::Horizontal, this)
    {
        // paintEvent covers the whole chart area, so Qt need not erase it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The bar stays an empty 0..0 range until the first sync with the chart below.
        m_scrollBar.setRange(0, 0);
        m_scrollBar.setPageStep(CHART_SCROLL_RANGE);
        m_scrollBar.setSingleStep(10);
        if (!m_pChart)
            return;
        QObject::connect(m_pChart, &CScrollChartBase::RepaintNeeded, this,
                         [this] { update(ChartRect()); });
        QObject::connect(m_pChart, &CScrollChartBase::ScrollBarChanged, this,
                         [this](int page, int position) { SyncScrollBar(page, position); });
        // Clearing the pointer on destruction stops paintEvent and OnScrollAction from touching a
        // deleted chart.
        QObject::connect(m_pChart, &QObject::destroyed, this, [this] { m_pChart = nullptr; });
        QObject::connect(&m_scrollBar, &QAbstractSlider::actionTriggered, this,
                         [this](int action) { OnScrollAction(action); });
        SyncScrollBar(m_pChart->GetScrollPage(), m_pChart->GetScrollPos());
    }

    // Forget the chart (its owner is going away).
    void Detach() { m_pChart = nullptr; }

    // The drawing area, above the scroll bar.
    QRect ChartRect() const
    {
        // Clamped at 0: a widget shorter than the bar gives an empty rect, and paintEvent skips
        // it.
        return QRect(0, 0, width(), std::max(0, height() - m_scrollBar.sizeHint().height()));
    }

    QScrollBar* ScrollBar() { return &m_scrollBar; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRect area = ChartRect();
        if (area.isEmpty())
            return;
        const qreal ratio = devicePixelRatioF();
        // The buffer is only rebuilt when its device-pixel size changes. A 400x300 area at ratio
        // 1.5 needs a 600x450 pixmap.
        if (m_buffer.size() != area.size() * ratio) {
            m_buffer = QPixmap(area.size() * ratio);
            m_buffer.setDevicePixelRatio(ratio);
        }
        {
            QPainter buffer(&m_buffer);
            // With no chart, the area is simply filled black.
            if (m_pChart)
                PaintScrollChart(*m_pChart, buffer, QRect(QPoint(0, 0), area.size()));
            else
                buffer.fillRect(QRect(QPoint(0, 0), area.size()), Qt::black);
        }
        QPainter painter(this);
        painter.drawPixmap(area.topLeft(), m_buffer);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int barHeight = m_scrollBar.sizeHint().height();
        // The bar is pinned full-width to the bottom at its preferred height, the same height
        // ChartRect subtracts.
        m_scrollBar.setGeometry(0, height() - barHeight, width(), barHeight);
    }

private:
    void SyncScrollBar(int page, int position)
    {
        // A Windows-style bar spans 0..1000 with the page inside it; Qt counts the range
        // without the page.
        const int page0 = std::clamp(page, 1, CHART_SCROLL_RANGE);
        // Moving the bar to follow the chart triggers a slider action; fed back as a thumb
        // drag it would snap the view to the bar's coarse steps.
        m_bSyncing = true;
        m_scrollBar.setPageStep(page0);
        // For example, a page of 250 gives pageStep 250 and range 0..750, so page plus range spans
        // the chart's 0..1000. Clamping the page to at least 1 keeps the range from going below 0.
        m_scrollBar.setRange(0, CHART_SCROLL_RANGE - page0);
        // The thumb is left alone while the user holds it, so a drag is not overridden by incoming
        // data.
        if (!m_scrollBar.isSliderDown())
            m_scrollBar.setSliderPosition(position);
        m_bSyncing = false;
    }

    void OnScrollAction(int action)
    {
        if (!m_pChart || m_bSyncing)
            return;
        int request = CHART_SCROLL_OTHER;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            request = CHART_SCROLL_LINE_LEFT;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            request = CHART_SCROLL_LINE_RIGHT;
            break;
        case QAbstractSlider::SliderPageStepSub:
            request = CHART_SCROLL_PAGE_LEFT;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            request = CHART_SCROLL_PAGE_RIGHT;
            break;
        case QAbstractSlider::SliderMove:
            request = CHART_SCROLL_TRACK;
            break;
        default:
            break;
        }
        // Read before Scroll: for a drag, this is where the user put the thumb, on the chart's
        // 0..1000 scale.
        const int track = m_scrollBar.sliderPosition();
        const int before = m_pChart->GetScrollPos();
        if (request == CHART_SCROLL_OTHER) {
            // Actions the chart ignores, such as jumps to either end, put the bar back where the
            // chart says the view is.
            m_scrollBar.setSliderPosition(before);
            return;
        }
        // Scroll only uses track for CHART_SCROLL_TRACK, as a fraction of the x range: 500 means
        // halfway between m_fXMin and m_fXMax.
        m_pChart->Scroll(request, track);
        // The chart decides where the view goes; the bar follows it, except under the
        // user's finger while the thumb is dragged.
        if (request != CHART_SCROLL_TRACK)
            m_scrollBar.setSliderPosition(m_pChart->GetScrollPos());
    }

    // Not owned; it is cleared by Detach or by the chart's destroyed signal.
    CScrollChart<T>* m_pChart;
    QScrollBar m_scrollBar;
    QPixmap m_buffer;
    // Set only for the length of SyncScrollBar.
    bool m_bSyncing = false;
};
