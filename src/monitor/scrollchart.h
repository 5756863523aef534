#pragma once

#include "monitor/scrollchartbase.h"

#include <QList>
#include <QPoint>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

// Pixel coordinates are clamped to this magnitude: a point far outside the view (a huge or
// very negative reading) must still become a valid line end instead of overflowing an int.
inline constexpr double CHART_PIXEL_LIMIT = 1.0e6;
// Plotted values are clamped to this magnitude: far beyond any plotted reading, and still
// within what the int range notifications and the pixel maths can take.
inline constexpr double CHART_VALUE_LIMIT = 1.0e8;

// A chart coordinate as an int for the range notifications, clamped to the int range.
inline int ChartNotifiedInt(double value)
{
    if (!(value == value))
        return 0;
    return int(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
}

template <class T> struct SChartSeries
{
    // One y per x: a second point with the same x replaces the first.
    std::map<T, T> m_mapPoints;
    ChartColor m_crColor = 0;
    int m_nPenStyle = CHART_PEN_SOLID;
    int m_nPenWidth = 1;
    bool m_bVisible = true;
    bool m_bMarks = false;
};

// The geometry a painter needs, apart from the painting itself.
template <class T>
QPoint ChartPointToPixel(T x, T y, T xStart, T xWidth, T yMax, int width, int height)
{
    // With every y so far at or below 0 the top of the scale is undefined; a scale of 1 keeps
    // 0 on the bottom edge and anything lower below it, which is what a positive top gives.
    const double top = double(yMax) > 0.0 ? double(yMax) : 1.0;
    const double span = double(xWidth) > 0.0 ? double(xWidth) : 1.0;
    double px = (double(x) - double(xStart)) * width / span;
    double py = height - std::trunc(height * double(y) * 0.95 / top);
    px = std::clamp(px, -CHART_PIXEL_LIMIT, CHART_PIXEL_LIMIT);
    py = std::clamp(py, -CHART_PIXEL_LIMIT, CHART_PIXEL_LIMIT);
    return QPoint(int(px), int(py));
}

// Pixel columns of the vertical grid lines that fall inside the view.
template <class T> QList<int> ChartVerticalGridPixels(T xStart, T xWidth, int nXGrid, int width)
{
    QList<int> pixels;
    if (nXGrid <= 0 || !(double(xWidth) > 0.0))
        return pixels;
    const double spacing = double(xWidth) / nXGrid;
    const double end = double(xStart) + double(xWidth);
    for (double x = double(xStart) + spacing - std::fmod(double(xStart), double(xWidth)); x < end;
         x += spacing) {
        const int px = int(std::trunc((x - double(xStart)) * width / double(xWidth)));
        if (px >= 0 && px < width)
            pixels.append(px);
    }
    return pixels;
}

// Pixel rows of the horizontal grid lines.
inline QList<int> ChartHorizontalGridPixels(int height, int nYGrid)
{
    QList<int> pixels;
    if (nYGrid <= 0)
        return pixels;
    const int step = height / nYGrid;
    if (step <= 0)
        return pixels;
    for (int y = step; y < height; y += step)
        pixels.append(y);
    return pixels;
}

// The points a polyline goes through: the last point left of the view (or the first point
// when there is none), every point in view, and the first point right of the view, so that
// the line enters and leaves at the edges. Returns [first, last).
template <class T>
std::pair<typename std::map<T, T>::const_iterator, typename std::map<T, T>::const_iterator>
ChartDrawnRange(const std::map<T, T>& points, T xStart, T xWidth)
{
    auto first = points.lower_bound(xStart);
    if (first != points.begin())
        --first;
    auto last = points.upper_bound(T(xStart + xWidth));
    if (last != points.end())
        ++last;
    return {first, last};
}

// A strip chart of several (x, y) series that follows the newest data to the right, keeps a
// bounded history per series and lets the user scroll back through it. This class holds the
// chart's state and rules; a widget paints it and feeds it the scroll bar.
template <class T> class CScrollChart : public CScrollChartBase
{
public:
    explicit CScrollChart(QObject* parent = nullptr) : CScrollChartBase(parent) {}

    // Returns 0 when the series exists already.
    int AddSeries(int id, ChartColor color, int flags, int penWidth, bool visible)
    {
        if (m_setIds.count(id))
            return 0;
        SChartSeries<T> series;
        series.m_crColor = color;
        series.m_nPenStyle = flags & 0xFFFF;
        series.m_bMarks = (flags & CHART_FLAG_MARKS) != 0;
        series.m_nPenWidth = penWidth;
        series.m_bVisible = visible;
        m_mapSeries.emplace(id, std::move(series));
        m_setIds.insert(id);
        return 1;
    }

    void SetPenStyle(int id, int style, bool redraw)
    {
        if (SChartSeries<T>* series = FindSeries(id)) {
            series->m_nPenStyle = style;
            if (redraw)
                Q_EMIT RepaintNeeded();
        }
    }

    void SetPenWidth(int id, int width, bool redraw)
    {
        if (SChartSeries<T>* series = FindSeries(id)) {
            series->m_nPenWidth = width;
            if (redraw)
                Q_EMIT RepaintNeeded();
        }
    }

    void SetMarks(int id, bool marks, bool redraw)
    {
        if (SChartSeries<T>* series = FindSeries(id)) {
            series->m_bMarks = marks;
            if (redraw)
                Q_EMIT RepaintNeeded();
        }
    }

    void AddPoint(int id, T x, T y)
    {
        SChartSeries<T>* series = FindSeries(id);
        if (!series || !(y == y))
            return;
        y = T(std::clamp(double(y), -CHART_VALUE_LIMIT, CHART_VALUE_LIMIT));
        bool changed = false;
        if (AllSeriesEmpty()) {
            m_fYMax = m_fYMin = y;
            NotifyRanges();
        } else {
            bool scrolled = false;
            if (!series->m_mapPoints.empty()) {
                const T last = series->m_mapPoints.rbegin()->first;
                const bool newestInView =
                    m_fXStart <= last && double(last) <= double(m_fXStart) + double(m_fXWidth);
                // Following the data only while its newest point is on screen leaves a view
                // the user scrolled back alone.
                if (newestInView && double(x) > double(m_fXStart) + 0.9 * double(m_fXWidth)) {
                    m_fXStart = T(double(x) - 0.9 * double(m_fXWidth));
                    changed = true;
                    scrolled = true;
                }
            }
            if (!scrolled) {
                if (x > m_fXMax && x > m_fXWidth) {
                    m_fXMax = T(double(x) + 0.1 * double(m_fXWidth));
                    changed = true;
                } else if (x < m_fXMin) {
                    m_fXMin = x;
                    changed = true;
                }
            }
            if (y > m_fYMax) {
                m_fYMax = y;
                NotifyRanges();
            }
            if (y < m_fYMin) {
                m_fYMin = y;
                NotifyRanges();
            }
        }
        series->m_mapPoints[x] = y;
        if (Trim())
            changed = true;
        if (changed) {
            m_fXStart = std::max(m_fXStart, m_fXMin);
            if (m_fXStart + m_fXWidth > m_fXMax)
                m_fXMax = m_fXStart + m_fXWidth;
        }
        Q_EMIT RepaintNeeded();
        if (changed)
            UpdateScrollBar();
    }

    // Drops the oldest points beyond m_nMaxPoints. When a dropped point held an end of the
    // vertical scale, the scale shrinks to the points kept: one outlier (a reading far out
    // of range, a while in another unit) stretches it only while it is in the history.
    bool Trim()
    {
        if (m_nMaxPoints <= 0)
            return false;
        bool removed = false;
        bool rescale = false;
        for (auto& entry : m_mapSeries) {
            auto& points = entry.second.m_mapPoints;
            while (int(points.size()) > m_nMaxPoints) {
                const T y = points.begin()->second;
                rescale = rescale || y >= m_fYMax || y <= m_fYMin;
                points.erase(points.begin());
                removed = true;
            }
        }
        if (rescale)
            RescaleToKeptPoints();
        if (removed) {
            bool any = false;
            T smallest{};
            for (const auto& entry : m_mapSeries) {
                const auto& points = entry.second.m_mapPoints;
                if (points.empty())
                    continue;
                if (!any || points.begin()->first < smallest)
                    smallest = points.begin()->first;
                any = true;
            }
            if (any)
                m_fXMin = smallest;
        }
        return removed;
    }

    void UpdateScrollBar()
    {
        const double span = double(m_fXMax) - double(m_fXMin);
        if (span > 0.0) {
            m_nScrollPage = int(std::trunc(double(m_fXWidth) / span * CHART_SCROLL_RANGE));
            m_nScrollPos =
                int(std::trunc((double(m_fXStart) - double(m_fXMin)) / span * CHART_SCROLL_RANGE));
        } else {
            m_nScrollPage = CHART_SCROLL_RANGE;
            m_nScrollPos = 0;
        }
        Q_EMIT ScrollBarChanged(m_nScrollPage, m_nScrollPos);
        NotifyRanges();
    }

    // A request of the horizontal scroll bar; trackPos is the thumb position while dragging.
    void Scroll(int request, int trackPos = 0)
    {
        double start = double(m_fXStart);
        const double width = double(m_fXWidth);
        switch (request) {
        case CHART_SCROLL_LINE_LEFT:
            if (start < 1.0)
                return;
            start -= 0.01 * width;
            break;
        case CHART_SCROLL_LINE_RIGHT:
            start += 0.01 * width;
            break;
        case CHART_SCROLL_PAGE_LEFT:
            start = std::max(0.0, start - 0.5 * width);
            break;
        case CHART_SCROLL_PAGE_RIGHT:
            start += 0.5 * width;
            break;
        case CHART_SCROLL_TRACK:
            start = trackPos * 0.001 * (double(m_fXMax) - double(m_fXMin)) + double(m_fXMin);
            break;
        default:
            return;
        }
        start = std::min(start, double(m_fXMax) - width);
        start = std::max(start, double(m_fXMin));
        m_fXStart = T(start);
        Q_EMIT RepaintNeeded();
        UpdateScrollBar();
    }

    void NotifyRanges()
    {
        if (!m_bNotify)
            return;
        Q_EMIT XRangeNotified(ChartNotifiedInt(double(m_fXStart)),
                              ChartNotifiedInt(double(m_fXStart) + double(m_fXWidth)));
        Q_EMIT YRangeNotified(ChartNotifiedInt(double(m_fYMin)), ChartNotifiedInt(double(m_fYMax)));
    }

    const SChartSeries<T>* GetSeries(int id) const
    {
        auto it = m_mapSeries.find(id);
        return it == m_mapSeries.end() ? nullptr : &it->second;
    }
    int GetScrollPage() const { return m_nScrollPage; }
    int GetScrollPos() const { return m_nScrollPos; }

    QPoint ToPixel(T x, T y, int width, int height) const
    {
        return ChartPointToPixel<T>(x, y, m_fXStart, m_fXWidth, m_fYMax, width, height);
    }

    T m_fYMax{};
    T m_fYMin{};
    T m_fXStart = 0;
    T m_fXMax = 1000;
    T m_fXMin = 0;
    T m_fXWidth = 1000;
    std::map<int, SChartSeries<T>> m_mapSeries;
    ChartColor m_crBack = ChartRgb(0, 0, 0);
    bool m_bGrid = true;
    bool m_bNotify = false;
    int m_nXGrid = 7;
    int m_nYGrid = 14;
    int m_nMaxPoints = 0; // 0 keeps every point
    std::set<int> m_setIds;

private:
    SChartSeries<T>* FindSeries(int id)
    {
        auto it = m_mapSeries.find(id);
        return it == m_mapSeries.end() ? nullptr : &it->second;
    }

    void RescaleToKeptPoints()
    {
        bool any = false;
        T top{};
        T bottom{};
        for (const auto& entry : m_mapSeries) {
            for (const auto& point : entry.second.m_mapPoints) {
                if (!any || point.second > top)
                    top = point.second;
                if (!any || point.second < bottom)
                    bottom = point.second;
                any = true;
            }
        }
        if (!any || (top == m_fYMax && bottom == m_fYMin))
            return;
        m_fYMax = top;
        m_fYMin = bottom;
        NotifyRanges();
    }

    bool AllSeriesEmpty() const
    {
        for (const auto& entry : m_mapSeries)
            if (!entry.second.m_mapPoints.empty())
                return false;
        return true;
    }

    int m_nScrollPage = CHART_SCROLL_RANGE;
    int m_nScrollPos = 0;
};
