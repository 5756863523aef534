#pragma once

#include <QObject>

#include <cstdint>

// Pen styles in the numbering the chart's callers pass in the low word of AddSeries flags.
enum ChartPenStyle : int
{
    CHART_PEN_SOLID = 0,
    CHART_PEN_DASH = 1,
    CHART_PEN_DOT = 2,
    CHART_PEN_DASHDOT = 3,
    CHART_PEN_DASHDOTDOT = 4,
    CHART_PEN_NULL = 5,
};

// Bit 17 of the AddSeries flags asks for a filled circle at every drawn point.
inline constexpr int CHART_FLAG_MARKS = 0x20000;

// Colours as 0xRRGGBB so that the chart's state needs no GUI module.
using ChartColor = std::uint32_t;
constexpr ChartColor ChartRgb(int red, int green, int blue)
{
    return (ChartColor(red & 0xFF) << 16) | (ChartColor(green & 0xFF) << 8) |
           ChartColor(blue & 0xFF);
}

// Requests of the horizontal scroll bar, as the user makes them.
enum ChartScroll : int
{
    CHART_SCROLL_LINE_LEFT,
    CHART_SCROLL_LINE_RIGHT,
    CHART_SCROLL_PAGE_LEFT,
    CHART_SCROLL_PAGE_RIGHT,
    CHART_SCROLL_TRACK,
    CHART_SCROLL_OTHER, // thumb released, top, bottom, end of scroll: ignored
};

// The scroll bar always spans 0..1000; page and position are fractions of the x range.
inline constexpr int CHART_SCROLL_RANGE = 1000;

// Signals of the strip chart. A template cannot carry them itself, so every CScrollChart<T>
// derives from this one class and its views connect here.
class CScrollChartBase : public QObject
{
    Q_OBJECT

public:
    explicit CScrollChartBase(QObject* parent = nullptr);
    ~CScrollChartBase() override;

Q_SIGNALS:
    // The drawing is out of date.
    void RepaintNeeded();
    // Page or position of the horizontal scroll bar changed.
    void ScrollBarChanged(int page, int position);
    // Range notifications for the owner: the x range in view, and the y range seen so far.
    void XRangeNotified(int xFrom, int xTo);
    void YRangeNotified(int yMin, int yMax);
};
