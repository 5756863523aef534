#pragma once

#include "graph/pointarray.h"

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class CPointSummary;
class QAbstractItemModel;

// Graph time formats chosen in the viewers: which part of a row's time text labels the graph.
enum GraphTimeFormat : int
{
    TIME_FORMAT_DATE_TIME = 0,
    TIME_FORMAT_DATE = 1,
    TIME_FORMAT_TIME = 2,
};

// Linear mapping between a pixel span and a value span of one axis.
class CRulerMap
{
public:
    void Set(double dPixFrom, double dPixTo, double dValFrom, double dValTo);
    double PixelToValue(double dPixel) const;
    // Inline: painting maps a few values for every pixel column.
    double ValueToPixel(double dValue) const
    {
        // A collapsed range (one point fitted, or no pixels) would divide by zero: everything
        // then stands at the start.
        if (m_dFactor == 0.0)
            return m_dPixFrom;
        return (dValue - m_dValFrom) / m_dFactor + m_dPixFrom;
    }
    // Pixel rounded toward zero, held within a range the painter can take.
    int ValueToPixelInt(double dValue) const
    {
        // Far enough outside any device to keep lines straight, small enough for the
        // rasteriser.
        constexpr double PIXEL_LIMIT = 1 << 22;
        const double d = ValueToPixel(dValue);
        if (d != d) // NaN
            return int(m_dPixFrom);
        return int(d < -PIXEL_LIMIT ? -PIXEL_LIMIT : (d > PIXEL_LIMIT ? PIXEL_LIMIT : d));
    }

    double GetPixFrom() const { return m_dPixFrom; }
    double GetPixTo() const { return m_dPixTo; }
    double GetValFrom() const { return m_dValFrom; }
    double GetValTo() const { return m_dValTo; }
    double GetFactor() const { return m_dFactor; }

private:
    double m_dPixFrom = 0;
    double m_dPixTo = 0;
    double m_dValFrom = 0;
    double m_dValTo = 0;
    double m_dFactor = 0;
};

// Step for nTicks ticks over a..b: 0.1 for no ticks, else the first of 0.1, 0.2, 0.5, 1, 2, 5,
// 10 ... not below |a - b| / nTicks.
double TickStep(int nTicks, double a, double b);

struct SAxisTicks
{
    int nExponent = 0;           // labels show value x 10^-nExponent
    double dStep = 0;            // in scaled units
    std::vector<double> aValues; // real values, from the axis start towards its end
};
SAxisTicks ComputeAxisTicks(double a, double b, int nTickCount);

// Ticks that fit in nLength pixels: (length - inset) / width of "9.99 ", rounded up.
int RulerTickCount(int nLength, int nInset, int nSampleWidth);
// "%.1f" of the value in units of 10^exponent.
QString TickNumberText(double dValue, int nExponent);

// Caption of the vertical ruler: the axis caption, then "E" and the exponent when not 0.
QString YRulerCaption(const QString& strAxisCaption, int nExponent);

// Part of a row's time text shown for a time format: all, the date, or the time.
QString TimeLabelText(const QString& strFull, int nTimeFormat);
// Date and time labels are long, so only every fifth tick carries one; otherwise every third.
bool IsLabelledTick(int nTick, int nTimeFormat);
// Column text of the label list, empty outside it.
QString LabelCell(const QAbstractItemModel* pLabels, int nRow, int nColumn);

struct SXLabel
{
    int nTick;
    int nRow;
    QString strText;
};
// Labels of the horizontal ruler; bFits tells whether the numeric label of tick i fits. Every
// nStride-th tick is a candidate, or (nStride 0) every fifth or third by the time format.
std::vector<SXLabel> SelectXRulerLabels(const SAxisTicks& ticks, int nTimeFormat,
                                        const QAbstractItemModel* pLabels,
                                        const std::function<bool(int, const QString&)>& bFits,
                                        int nStride = 0);
// Tick stride of labelled ticks for a time format: 5 for date and time, else 3.
int LabelStride(int nTimeFormat);

// Ticks of a time axis zoomed in so far that the usual ticks (never closer than 0.1 in the
// axis's scaled units) would leave it without labels: on whole rows, at a step of 1, 2, 5, 10,
// 20 ... rows, the first not below |a - b| / nTickCount. nExponent is kept for the labels'
// placement.
SAxisTicks RowTicks(double a, double b, int nTickCount, int nExponent);

// Tooltip text for a row: the time, then the shown channels' values.
QString BuildTooltipText(const QAbstractItemModel* pLabels, int nRow, int nTimeFormat,
                         const unsigned char* pVisibility, int nChannels);

// What one series puts on a panel, all in its colour: straight segments (both end pixels
// drawn), one-pixel-wide vertical bars and the filled squares of its point marks.
struct SSeriesPath
{
    std::vector<QLine> aSegments;
    std::vector<QRect> aBars;
    std::vector<QRect> aMarks;
    void Clear()
    {
        aSegments.clear();
        aBars.clear();
        aMarks.clear();
    }
};

// Index range [first, last) of an x-ordered array worth drawing in pixel columns
// nLeft..nRight: everything mapping inside plus one neighbour on each side for the joining lines.
std::pair<qsizetype, qsizetype> VisiblePointRange(CPointArray points, qsizetype nCount,
                                                  const CRulerMap& mapX, int nLeft, int nRight);

// The points of a series as the painter reads them: [nFirst, nLast) of the array, with the
// value summary of the whole array (bOrdered: x never decreases and is always a number).
struct SSeriesSpan
{
    CPointArray points;
    qsizetype nFirst = 0;
    qsizetype nLast = 0;
    const CPointSummary* pSummary = nullptr;
    bool bOrdered = false;
};

// Builds the pixels of a series. Points whose x or y is not a finite number are left out.
// Without bReduce every point is mapped and joined to the one before: the plain rule, kept as
// the yardstick. With bReduce the points falling into one pixel column become one vertical bar
// from their lowest to their highest pixel, joined to the next column by one segment, and the
// marks of one column the touching runs they form: the same pixels, at a few primitives a
// column. For an ordered series with a summary, each column's lowest and highest
// value and the rows its marks cover are read from the summary, so the cost follows the pixel
// columns, not the points; bars and segments that the series' own marks fill are left out.
// nMarkHalf is the mark's half width (marks are 2h + 1 pixels square); marks are worked out only
// for the rows between mapY's two pixel ends, and the painter must clip to those rows.
void BuildSeriesPath(const SSeriesSpan& span, const CRulerMap& mapX, const CRulerMap& mapY,
                     bool bLines, bool bMarks, int nMarkHalf, bool bReduce, SSeriesPath& path);
