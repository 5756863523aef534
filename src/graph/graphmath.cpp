#include "graph/graphmath.h"

#include "graph/graphprops.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <cmath>

namespace {
// Far enough outside any device to keep lines straight, small enough for the rasteriser.
constexpr double PIXEL_LIMIT = 1 << 22;
// Safety net against runaway loops on absurd spans.
constexpr int MAX_TICKS = 10000;
} // namespace

void CRulerMap::Set(double dPixFrom, double dPixTo, double dValFrom, double dValTo)
{
    m_dPixFrom = dPixFrom;
    m_dPixTo = dPixTo;
    m_dValFrom = dValFrom;
    m_dValTo = dValTo;
    m_dFactor = dPixTo == dPixFrom ? 0.0 : (dValTo - dValFrom) / (dPixTo - dPixFrom);
}

double CRulerMap::PixelToValue(double dPixel) const
{
    if (m_dValFrom == m_dValTo)
        return m_dValFrom;
    return (dPixel - m_dPixFrom) * m_dFactor + m_dValFrom;
}

double CRulerMap::ValueToPixel(double dValue) const
{
    // A collapsed range (one point fitted, or no pixels) would divide by zero: everything
    // then stands at the start.
    if (m_dFactor == 0.0)
        return m_dPixFrom;
    return (dValue - m_dValFrom) / m_dFactor + m_dPixFrom;
}

int CRulerMap::ValueToPixelInt(double dValue) const
{
    const double d = ValueToPixel(dValue);
    if (std::isnan(d))
        return int(m_dPixFrom);
    return int(std::clamp(d, -PIXEL_LIMIT, PIXEL_LIMIT));
}

double TickStep(int nTicks, double a, double b)
{
    if (nTicks <= 0)
        return 0.1;
    const double dTarget = std::fabs(a - b) / nTicks;
    static const double aMantissa[3] = {1.0, 2.0, 5.0};
    for (int nPow = -1; nPow < 320; ++nPow) {
        const double dDecade = std::pow(10.0, nPow);
        for (double dMant : aMantissa) {
            const double dStep = dMant * dDecade;
            // A hair of tolerance so that 10 / 10 picks 1, not 2.
            if (dStep >= dTarget * (1 - 1e-12))
                return dStep;
        }
    }
    return 0.1;
}

namespace {
int DecimalExponent(double dMagnitude)
{
    if (dMagnitude == 0 || !std::isfinite(dMagnitude))
        return 0;
    if (dMagnitude >= 1)
        return int(std::floor(std::log10(dMagnitude)));
    return -int(std::floor(-std::log10(dMagnitude))) - 1;
}
} // namespace

SAxisTicks ComputeAxisTicks(double a, double b, int nTickCount)
{
    SAxisTicks ticks;
    if (!std::isfinite(a) || !std::isfinite(b))
        return ticks;
    int e = DecimalExponent(std::max(std::fabs(a), std::fabs(b)));
    double dScale = std::pow(10.0, -e);
    double sa = a * dScale;
    double sb = b * dScale;
    for (int nGuard = 0; nGuard < 40 && std::fabs(sa - sb) < 0.2 && std::fabs(sa) < 100 &&
                         std::fabs(sb) < 100 && !(sa == 0 && sb == 0);
         ++nGuard) {
        --e;
        dScale = std::pow(10.0, -e);
        sa = a * dScale;
        sb = b * dScale;
    }
    ticks.nExponent = e;
    const double s = TickStep(nTickCount, sa, sb);
    ticks.dStep = s;
    const double dUnit = std::pow(10.0, e);

    if (a == b) {
        const int n = std::clamp(nTickCount, 1, MAX_TICKS);
        ticks.aValues.assign(size_t(n), a);
        return ticks;
    }

    const double dLo = std::min(sa, sb);
    const double dHi = std::max(sa, sb);
    const double dEps = s * 1e-9;
    auto inside = [&](double v) { return v >= dLo - dEps && v <= dHi + dEps; };

    const double dBase = std::trunc(sa / s);
    bool bFound = false;
    double dStart = 0;
    for (int k = -2; k <= 2; ++k) {
        const double m = dBase + k;
        const double v = m * s;
        if (inside(v) && (!bFound || std::fabs(v - sa) < std::fabs(dStart * s - sa))) {
            dStart = m;
            bFound = true;
        }
    }
    if (!bFound)
        return ticks;
    const double dDir = sb >= sa ? 1.0 : -1.0;
    for (int i = 0; i < MAX_TICKS; ++i) {
        const double m = dStart + dDir * i;
        const double v = m * s;
        if (!inside(v))
            break;
        ticks.aValues.push_back(v * dUnit);
    }
    return ticks;
}

int RulerTickCount(int nLength, int nInset, int nSampleWidth)
{
    const int nFree = nLength - nInset;
    if (nSampleWidth <= 0 || nFree <= 0)
        return 0;
    return (nFree + nSampleWidth - 1) / nSampleWidth;
}

QString TickNumberText(double dValue, int nExponent)
{
    return QString::asprintf("%.1f", dValue * std::pow(10.0, -nExponent));
}

QString YRulerCaption(const QString& strAxisCaption, int nExponent)
{
    if (nExponent == 0)
        return strAxisCaption;
    return strAxisCaption + QLatin1Char('E') + QString::number(nExponent);
}

QString TimeLabelText(const QString& strFull, int nTimeFormat)
{
    switch (nTimeFormat) {
    case TIME_FORMAT_DATE:
        return strFull.left(10);
    case TIME_FORMAT_TIME:
        return strFull.mid(11, 10);
    default:
        return strFull;
    }
}

bool IsLabelledTick(int nTick, int nTimeFormat)
{
    return nTick % (nTimeFormat == TIME_FORMAT_DATE_TIME ? 5 : 3) == 0;
}

QString LabelCell(const QAbstractItemModel* pLabels, int nRow, int nColumn)
{
    if (!pLabels || nRow < 0 || nRow >= pLabels->rowCount() || nColumn >= pLabels->columnCount())
        return QString();
    return pLabels->index(nRow, nColumn).data(Qt::DisplayRole).toString();
}

std::vector<SXLabel> SelectXRulerLabels(const SAxisTicks& ticks, int nTimeFormat,
                                        const QAbstractItemModel* pLabels,
                                        const std::function<bool(int, const QString&)>& bFits)
{
    std::vector<SXLabel> aLabels;
    for (size_t i = 0; i < ticks.aValues.size(); ++i) {
        const int nTick = int(i);
        if (!IsLabelledTick(nTick, nTimeFormat))
            continue;
        if (bFits && !bFits(nTick, TickNumberText(ticks.aValues[i], ticks.nExponent)))
            continue;
        const double dRow = ticks.aValues[i];
        const int nRow = std::fabs(dRow) < 2e9 ? int(dRow) : -1;
        aLabels.push_back({nTick, nRow, TimeLabelText(LabelCell(pLabels, nRow, 0), nTimeFormat)});
    }
    return aLabels;
}

QString BuildTooltipText(const QAbstractItemModel* pLabels, int nRow, int nTimeFormat,
                         const unsigned char* pVisibility, int nChannels)
{
    static const char* const aFormats[] = {"T: %1\n", "H: %1\n", "DP: %1\n", "P: %1\n", "S: %1\n"};
    QString strText =
        QStringLiteral("Time: %1\n\n").arg(TimeLabelText(LabelCell(pLabels, nRow, 0), nTimeFormat));
    for (int i = 0; i < std::min(nChannels, 5); ++i) {
        if (pVisibility && pVisibility[i])
            strText += QString::fromLatin1(aFormats[i]).arg(LabelCell(pLabels, nRow, i + 1));
    }
    return strText;
}

std::pair<qsizetype, qsizetype> VisiblePointRange(const SGraphPoint* pPoints, qsizetype nCount,
                                                  const CRulerMap& mapX, int nLeft, int nRight)
{
    if (nCount <= 0)
        return {0, 0};
    if (mapX.GetFactor() == 0.0)
        return {0, nCount};
    // Values of the pixel just outside each side; points beyond them are off the panel.
    const double v1 = mapX.PixelToValue(nLeft - 1);
    const double v2 = mapX.PixelToValue(nRight + 1);
    const double dLo = std::min(v1, v2);
    const double dHi = std::max(v1, v2);
    const SGraphPoint* pEnd = pPoints + nCount;
    const SGraphPoint* pFirst = std::lower_bound(
        pPoints, pEnd, dLo, [](const SGraphPoint& p, double v) { return p.x < v; });
    const SGraphPoint* pLast = std::upper_bound(
        pPoints, pEnd, dHi, [](double v, const SGraphPoint& p) { return v < p.x; });
    qsizetype nFirst = pFirst - pPoints;
    qsizetype nLast = pLast - pPoints;
    if (nFirst > 0)
        --nFirst;
    if (nLast < nCount)
        ++nLast;
    return {nFirst, nLast};
}

namespace {
void AppendVertex(std::vector<QPoint>& aLine, const QPoint& pt)
{
    if (aLine.empty() || aLine.back() != pt)
        aLine.push_back(pt);
}

QRect MarkRect(int x, int y0, int y1, int h)
{
    return QRect(x - h, y0 - h, 2 * h + 1, y1 - y0 + 2 * h + 1);
}

// Beyond this spread of a column's pixels, sorting beats a presence map.
constexpr int MAX_MARK_MAP = 8192;

// Marks of one column: distinct pixels, merged where their squares touch or overlap.
void EmitColumnMarks(int x, std::vector<int>& aYs, int yLow, int yHigh, int h,
                     std::vector<unsigned char>& aSeen, std::vector<QRect>& aMarks)
{
    const int nGap = 2 * h + 1;
    if (yHigh - yLow < MAX_MARK_MAP) {
        aSeen.assign(size_t(yHigh - yLow + 1), 0);
        for (int y : aYs)
            aSeen[size_t(y - yLow)] = 1;
        int nStart = yLow;
        int nPrev = yLow;
        for (int y = yLow + 1; y <= yHigh; ++y) {
            if (!aSeen[size_t(y - yLow)])
                continue;
            if (y - nPrev > nGap) {
                aMarks.push_back(MarkRect(x, nStart, nPrev, h));
                nStart = y;
            }
            nPrev = y;
        }
        aMarks.push_back(MarkRect(x, nStart, nPrev, h));
        aYs.clear();
        return;
    }
    std::sort(aYs.begin(), aYs.end());
    aYs.erase(std::unique(aYs.begin(), aYs.end()), aYs.end());
    size_t i = 0;
    while (i < aYs.size()) {
        size_t j = i;
        while (j + 1 < aYs.size() && aYs[j + 1] - aYs[j] <= nGap)
            ++j;
        aMarks.push_back(MarkRect(x, aYs[i], aYs[j], h));
        i = j + 1;
    }
    aYs.clear();
}

// End of the run of points from i that share pixel column x, in an x-ordered array: the
// column never goes back, so galloping and halving find it without mapping every x.
qsizetype OrderedRunEnd(const SGraphPoint* pPoints, qsizetype i, qsizetype nCount,
                        const CRulerMap& mapX, int x)
{
    auto column = [&](qsizetype k) { return mapX.ValueToPixelInt(pPoints[k].x); };
    qsizetype lo = i;
    qsizetype hi = i + 1;
    qsizetype nStep = 1;
    while (hi < nCount && column(hi) == x) {
        lo = hi;
        nStep *= 2;
        hi = i + nStep;
    }
    hi = std::min(hi, nCount);
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (column(mid) == x)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}
} // namespace

namespace {
// Lines of an x-ordered series: each column's run is found without mapping every x, and its
// lowest and highest pixels come from its lowest and highest values, the mapping being
// monotonic. The vertices are the ones the general walk would produce.
void BuildOrderedLine(const SGraphPoint* pPoints, qsizetype nCount, const CRulerMap& mapX,
                      const CRulerMap& mapY, std::vector<QPoint>& aLine)
{
    qsizetype i = 0;
    while (i < nCount) {
        const int x = mapX.ValueToPixelInt(pPoints[i].x);
        const qsizetype j = OrderedRunEnd(pPoints, i, nCount, mapX, x);
        double dLow = pPoints[i].y;
        double dHigh = dLow;
        for (qsizetype k = i + 1; k < j; ++k) {
            dLow = std::min(dLow, pPoints[k].y);
            dHigh = std::max(dHigh, pPoints[k].y);
        }
        const int yA = mapY.ValueToPixelInt(dLow);
        const int yB = mapY.ValueToPixelInt(dHigh);
        AppendVertex(aLine, QPoint(x, mapY.ValueToPixelInt(pPoints[i].y)));
        AppendVertex(aLine, QPoint(x, std::min(yA, yB)));
        AppendVertex(aLine, QPoint(x, std::max(yA, yB)));
        AppendVertex(aLine, QPoint(x, mapY.ValueToPixelInt(pPoints[j - 1].y)));
        i = j;
    }
}
} // namespace

void BuildSeriesPath(const SGraphPoint* pPoints, qsizetype nCount, const CRulerMap& mapX,
                     const CRulerMap& mapY, bool bLines, bool bMarks, int nMarkHalf, bool bReduce,
                     bool bOrdered, SSeriesPath& path)
{
    path.Clear();
    if (nCount <= 0 || (!bLines && !bMarks))
        return;
    const int h = std::max(0, nMarkHalf);

    if (!bReduce) {
        QPoint ptPrev;
        for (qsizetype i = 0; i < nCount; ++i) {
            const QPoint pt(mapX.ValueToPixelInt(pPoints[i].x), mapY.ValueToPixelInt(pPoints[i].y));
            if (i > 0 && pt == ptPrev)
                continue;
            if (bMarks)
                path.aMarks.push_back(MarkRect(pt.x(), pt.y(), pt.y(), h));
            if (bLines)
                path.aLine.push_back(pt);
            ptPrev = pt;
        }
        return;
    }

    if (bOrdered && !bMarks) {
        BuildOrderedLine(pPoints, nCount, mapX, mapY, path.aLine);
        return;
    }

    std::vector<int> aYs;
    std::vector<unsigned char> aSeen;
    qsizetype i = 0;
    while (i < nCount) {
        const int x = mapX.ValueToPixelInt(pPoints[i].x);
        const int yFirst = mapY.ValueToPixelInt(pPoints[i].y);
        int yMin = yFirst;
        int yMax = yFirst;
        int yLast = yFirst;
        if (bMarks)
            aYs.push_back(yFirst);
        const qsizetype nEnd = bOrdered ? OrderedRunEnd(pPoints, i, nCount, mapX, x) : nCount;
        qsizetype j = i + 1;
        for (; j < nEnd; ++j) {
            if (!bOrdered && mapX.ValueToPixelInt(pPoints[j].x) != x)
                break;
            yLast = mapY.ValueToPixelInt(pPoints[j].y);
            yMin = std::min(yMin, yLast);
            yMax = std::max(yMax, yLast);
            if (bMarks && aYs.back() != yLast)
                aYs.push_back(yLast);
        }
        if (bLines) {
            // Within one column every segment is vertical, so the run covers exactly the
            // span from its lowest to its highest pixel, entered at the first and left at
            // the last: four vertices draw the same pixels.
            AppendVertex(path.aLine, QPoint(x, yFirst));
            AppendVertex(path.aLine, QPoint(x, yMin));
            AppendVertex(path.aLine, QPoint(x, yMax));
            AppendVertex(path.aLine, QPoint(x, yLast));
        }
        if (bMarks)
            EmitColumnMarks(x, aYs, yMin, yMax, h, aSeen, path.aMarks);
        i = j;
    }
}
