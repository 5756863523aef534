#include "graph/graphmath.h"

#include "graph/graphprops.h"
#include "graph/pointsummary.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {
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

int LabelStride(int nTimeFormat)
{
    return nTimeFormat == TIME_FORMAT_DATE_TIME ? 5 : 3;
}

bool IsLabelledTick(int nTick, int nTimeFormat)
{
    return nTick % LabelStride(nTimeFormat) == 0;
}

SAxisTicks RowTicks(double a, double b, int nTickCount, int nExponent)
{
    SAxisTicks ticks;
    ticks.nExponent = nExponent;
    if (!std::isfinite(a) || !std::isfinite(b) || a == b || nTickCount <= 0)
        return ticks;
    const double dTarget = std::fabs(b - a) / nTickCount;
    double dStep = 1;
    for (double dDecade = 1; dDecade < 1e300; dDecade *= 10) {
        const double aSteps[3] = {dDecade, 2 * dDecade, 5 * dDecade};
        const double* pStep =
            std::find_if(aSteps, aSteps + 3, [&](double d) { return d >= dTarget * (1 - 1e-12); });
        if (pStep != aSteps + 3) {
            dStep = *pStep;
            break;
        }
    }
    ticks.dStep = dStep * std::pow(10.0, -nExponent);
    const double dDir = b >= a ? 1.0 : -1.0;
    // The first whole multiple of the step at or after a, going towards b.
    double m = dDir > 0 ? std::ceil(a / dStep) : std::floor(a / dStep);
    for (int i = 0; i < MAX_TICKS; ++i, m += dDir) {
        const double v = m * dStep;
        if (dDir > 0 ? v > b : v < b)
            break;
        ticks.aValues.push_back(v);
    }
    return ticks;
}

QString LabelCell(const QAbstractItemModel* pLabels, int nRow, int nColumn)
{
    if (!pLabels || nRow < 0 || nRow >= pLabels->rowCount() || nColumn >= pLabels->columnCount())
        return QString();
    return pLabels->index(nRow, nColumn).data(Qt::DisplayRole).toString();
}

std::vector<SXLabel> SelectXRulerLabels(const SAxisTicks& ticks, int nTimeFormat,
                                        const QAbstractItemModel* pLabels,
                                        const std::function<bool(int, const QString&)>& bFits,
                                        int nStride)
{
    std::vector<SXLabel> aLabels;
    for (size_t i = 0; i < ticks.aValues.size(); ++i) {
        const int nTick = int(i);
        if (nStride > 0 ? nTick % nStride != 0 : !IsLabelledTick(nTick, nTimeFormat))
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

std::pair<qsizetype, qsizetype> VisiblePointRange(CPointArray points, qsizetype nCount,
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
    // The first index whose x passes the test, x being ordered: by halving.
    auto firstWhere = [&](auto passes) {
        qsizetype lo = 0;
        qsizetype hi = nCount;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (passes(points.X(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    qsizetype nFirst = firstWhere([dLo](double x) { return !(x < dLo); });
    qsizetype nLast = firstWhere([dHi](double x) { return dHi < x; });
    if (nFirst > 0)
        --nFirst;
    if (nLast < nCount)
        ++nLast;
    return {nFirst, nLast};
}

namespace {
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
// column never goes back, so the end is found by galloping and halving from a guess, without
// mapping every x. The guess (where the next column's x starts, at the series' mean spacing)
// is right for evenly spaced rows, which keeps the probes to one or two cache lines.
qsizetype OrderedRunEnd(CPointArray points, qsizetype i, qsizetype nCount, const CRulerMap& mapX,
                        int x, qsizetype nGuess)
{
    auto inColumn = [&](qsizetype k) { return mapX.ValueToPixelInt(points.X(k)) == x; };
    qsizetype lo = i; // last index known in the column
    qsizetype hi;     // first index known past it (or nCount)
    nGuess = std::clamp(nGuess, i + 1, nCount);
    if (nGuess < nCount && inColumn(nGuess)) {
        lo = nGuess;
        qsizetype nStep = 1;
        hi = lo + nStep;
        while (hi < nCount && inColumn(hi)) {
            lo = hi;
            nStep *= 2;
            hi = lo + nStep;
        }
        hi = std::min(hi, nCount);
    } else {
        hi = nGuess;
        qsizetype nStep = 1;
        while (hi - nStep > lo && !inColumn(hi - nStep)) {
            hi -= nStep;
            nStep *= 2;
        }
        lo = std::max(lo, hi - nStep);
    }
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (inColumn(mid))
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

// Writes the columns of a reduced series: a bar over each column's pixels and a segment from
// the last pixel of one column to the first of the next. A segment between neighbouring pixels
// draws nothing the bars do not, and a one-pixel bar nothing a segment ending on it does; both
// are left out, which keeps a sparse series at about one primitive a point.
class CColumnWriter
{
public:
    explicit CColumnWriter(SSeriesPath& path) : m_path(path) {}
    ~CColumnWriter()
    {
        // A series of one pixel has nothing to join: no line, as without reduction.
        if (m_bDot && !m_bDotAlone)
            m_path.aBars.push_back(m_rcDot);
    }

    void Column(int x, int yFirst, int yLow, int yHigh, int yLast)
    {
        Column(x, yFirst, yLow, yHigh, yLast, [](int, int, int) { return false; });
    }
    // filled(xFrom, nLow, nHigh) tells whether the series' marks fill rows nLow..nHigh of every
    // pixel column from xFrom to x: a bar or segment within them draws nothing new.
    template <class FFilled>
    void Column(int x, int yFirst, int yLow, int yHigh, int yLast, FFilled filled)
    {
        const QPoint ptFirst(x, yFirst);
        bool bJoined = false;
        if (m_bAny && !Redundant(ptFirst, yLow, yHigh)) {
            // A segment stays within the rows and columns of its two ends.
            if (!filled(m_ptLast.x(), std::min(yFirst, m_ptLast.y()),
                        std::max(yFirst, m_ptLast.y())))
                m_path.aSegments.emplace_back(m_ptLast, ptFirst);
            bJoined = true;
        }
        if (m_bDot && !bJoined)
            m_path.aBars.push_back(m_rcDot);
        m_bDot = false;
        const QRect rcBar(x, yLow, 1, yHigh - yLow + 1);
        if (filled(x, yLow, yHigh)) {
            // Nothing to draw, nor to wait for.
        } else if (yLow != yHigh) {
            m_path.aBars.push_back(rcBar);
        } else if (!bJoined) {
            // Wait for the next column: a segment leaving this pixel draws it.
            m_rcDot = rcBar;
            m_bDot = true;
            m_bDotAlone = !m_bAny;
        }
        m_ptLast = QPoint(x, yLast);
        m_nLastLow = yLow;
        m_nLastHigh = yHigh;
        m_bAny = true;
    }

private:
    // A segment to the neighbouring column draws only pixels of its two columns between its
    // two ends: nothing new where both columns' bars span those rows already, or where it
    // joins neighbouring pixels.
    bool Redundant(const QPoint& ptFirst, int yLow, int yHigh) const
    {
        if (std::abs(ptFirst.x() - m_ptLast.x()) > 1)
            return false;
        const int nFrom = std::min(ptFirst.y(), m_ptLast.y());
        const int nTo = std::max(ptFirst.y(), m_ptLast.y());
        if (nTo - nFrom <= 1)
            return true;
        return ptFirst.x() != m_ptLast.x() && yLow <= nFrom && nTo <= yHigh &&
               m_nLastLow <= nFrom && nTo <= m_nLastHigh;
    }

    SSeriesPath& m_path;
    QPoint m_ptLast;
    int m_nLastLow = 0;
    int m_nLastHigh = 0;
    QRect m_rcDot;
    bool m_bAny = false;
    bool m_bDot = false;
    bool m_bDotAlone = false;
};
} // namespace

namespace {
bool IsDrawable(SGraphPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Rows covered in one pixel column, one bit a row over the rows that can show. Only the words
// a column touched are cleared after it, so a column costs its own height in words, not the
// panel's.
class CRowCover
{
public:
    CRowCover(int nLow, int nHigh)
        : m_nBase(nLow), m_nTop(nHigh), m_aWords(size_t((nHigh - nLow) / 64 + 1), 0)
    {
    }
    bool Covers(int nLow, int nHigh) const
    {
        for (int r = nLow; r <= nHigh;) {
            const int nBit = (r - m_nBase) & 63;
            const int nBits = std::min(64 - nBit, nHigh - r + 1);
            const quint64 nMask = Mask(nBit, nBits);
            if ((m_aWords[Word(r)] & nMask) != nMask)
                return false;
            r += nBits;
        }
        return true;
    }
    void Add(int nLow, int nHigh)
    {
        m_nTouchedLow = std::min(m_nTouchedLow, nLow);
        m_nTouchedHigh = std::max(m_nTouchedHigh, nHigh);
        for (int r = nLow; r <= nHigh;) {
            const int nBit = (r - m_nBase) & 63;
            const int nBits = std::min(64 - nBit, nHigh - r + 1);
            m_aWords[Word(r)] |= Mask(nBit, nBits);
            r += nBits;
        }
    }
    // Hands the touched words to fn(words, first, last, row of bit 0 of word 0) and clears them.
    template <class F> void TakeWords(F fn)
    {
        if (m_nTouchedLow <= m_nTouchedHigh) {
            const size_t w0 = Word(m_nTouchedLow);
            const size_t w1 = Word(m_nTouchedHigh);
            fn(m_aWords.data(), w0, w1, m_nBase);
            std::fill(m_aWords.begin() + qsizetype(w0), m_aWords.begin() + qsizetype(w1) + 1, 0);
        }
        m_nTouchedLow = std::numeric_limits<int>::max();
        m_nTouchedHigh = std::numeric_limits<int>::min();
    }
    // Covers every row nLow..nHigh that lies within the rows it keeps.
    bool CoversKept(int nLow, int nHigh) const
    {
        nLow = std::max(nLow, m_nBase);
        nHigh = std::min(nHigh, m_nTop);
        return nLow > nHigh || Covers(nLow, nHigh);
    }
    size_t GetWords() const { return m_aWords.size(); }
    // Rows from the lowest to the highest touched since the last take; 0 when none.
    int GetTouchedRows() const
    {
        return m_nTouchedLow <= m_nTouchedHigh ? m_nTouchedHigh - m_nTouchedLow + 1 : 0;
    }

private:
    size_t Word(int r) const { return size_t((r - m_nBase) >> 6); }
    static quint64 Mask(int nBit, int nBits)
    {
        return (nBits >= 64 ? ~quint64(0) : ((quint64(1) << nBits) - 1)) << nBit;
    }

    int m_nBase;
    int m_nTop;
    std::vector<quint64> m_aWords;
    int m_nTouchedLow = std::numeric_limits<int>::max();
    int m_nTouchedHigh = std::numeric_limits<int>::min();
};

// Hands the runs of set bits in words [w0, w1] to fn(low, high), rows counted from nBase.
template <class F> void ForEachRun(const quint64* pWords, size_t w0, size_t w1, int nBase, F fn)
{
    bool bIn = false;
    int nStart = 0;
    for (size_t w = w0; w <= w1; ++w) {
        const quint64 v = pWords[w];
        const int nRow0 = nBase + int(w * 64);
        int nBit = 0;
        while (nBit < 64) {
            const quint64 nLook = (bIn ? ~v : v) >> nBit;
            if (nLook == 0)
                break;
            nBit += std::countr_zero(nLook);
            if (bIn)
                fn(nStart, nRow0 + nBit - 1);
            else
                nStart = nRow0 + nBit;
            bIn = !bIn;
        }
    }
    if (bIn)
        fn(nStart, nBase + int((w1 + 1) * 64) - 1);
}

// The marks of a series' columns, filled as the pixels they cover. Neighbouring columns' marks
// overlap in all but one of their 2h + 1 pixel columns, so filling them as squares paints a
// dense series' pixels many times over. Instead each pixel column takes the union of the rows
// of every mark reaching it, and a stretch of pixel columns covered by one run each gives the
// rows they all share as one wide rectangle, leaving each column only its ends.
class CMarkUnion
{
public:
    CMarkUnion(size_t nWords, int nBase, int h, std::vector<QRect>& aMarks)
        : m_nBase(nBase), m_h(h), m_nWords(nWords), m_aSlots(std::bit_ceil(size_t(2 * h + 1))),
          m_aWords(m_aSlots.size() * nWords, 0), m_aMarks(aMarks)
    {
    }
    ~CMarkUnion()
    {
        // What is left lies within one mark of the last column, in order from it.
        std::vector<int> aLeft;
        for (const SSlot& slot : m_aSlots)
            if (slot.bUsed)
                aLeft.push_back(slot.x);
        std::sort(aLeft.begin(), aLeft.end());
        if (!aLeft.empty() && m_nLastX > aLeft.front())
            std::reverse(aLeft.begin(), aLeft.end());
        for (int x : aLeft)
            Flush(SlotOf(x));
        CloseBlock();
    }

    // The rows the marks of pixel column x cover: the set bits of words [w0, w1].
    void AddColumn(int x, const quint64* pWords, size_t w0, size_t w1)
    {
        for (int xPixel = x - m_h; xPixel <= x + m_h; ++xPixel) {
            const size_t nSlot = SlotOf(xPixel);
            SSlot& slot = m_aSlots[nSlot];
            // Columns come in order of x, so a slot held by another pixel column holds one
            // that no later mark reaches.
            if (slot.bUsed && slot.x != xPixel)
                Flush(nSlot);
            if (!slot.bUsed) {
                slot = {xPixel, w0, w1, true};
            } else {
                slot.w0 = std::min(slot.w0, w0);
                slot.w1 = std::max(slot.w1, w1);
            }
            quint64* pUnion = &m_aWords[nSlot * m_nWords];
            for (size_t w = w0; w <= w1; ++w)
                pUnion[w] |= pWords[w];
        }
    }

private:
    struct SSlot
    {
        int x = 0;
        size_t w0 = 0;
        size_t w1 = 0;
        bool bUsed = false;
    };

    // A ring of at least 2h + 1 slots, a power of two so that no division is needed.
    size_t SlotOf(int x) const { return size_t(x) & (m_aSlots.size() - 1); }

    void Flush(size_t nSlot)
    {
        SSlot& slot = m_aSlots[nSlot];
        quint64* pUnion = &m_aWords[nSlot * m_nWords];
        m_aRuns.clear();
        ForEachRun(pUnion, slot.w0, slot.w1, m_nBase,
                   [&](int nLow, int nHigh) { m_aRuns.emplace_back(nLow, nHigh); });
        std::fill(pUnion + slot.w0, pUnion + slot.w1 + 1, 0);
        slot.bUsed = false;
        m_nLastX = slot.x;
        TakePixelColumn(slot.x);
    }

    // A pixel column's runs, in m_aRuns: one run joins the open stretch while the rows all its
    // columns share stay at least 7/8 of the stretch's first run. A rectangle costs about the
    // same to fill a row of whatever its width, so a longer stretch saves shared rows but leaves
    // each column longer ends of its own; as the band of a dense series drifts, this balance
    // fills about a third of the rows of one rectangle a pixel column.
    void TakePixelColumn(int x)
    {
        if (m_aRuns.size() != 1) {
            CloseBlock();
            for (const auto& [nLow, nHigh] : m_aRuns)
                m_aMarks.emplace_back(x, nLow, 1, nHigh - nLow + 1);
            return;
        }
        const auto [nLow, nHigh] = m_aRuns.front();
        if (!m_aBlock.empty()) {
            const bool bNext = x == m_aBlock.back().x + 1 || x == m_aBlock.back().x - 1;
            const int nShareLow = std::max(m_nShareLow, nLow);
            const int nShareHigh = std::min(m_nShareHigh, nHigh);
            if (bNext && 8 * (nShareHigh - nShareLow + 1) >= 7 * m_nFirstHeight) {
                m_nShareLow = nShareLow;
                m_nShareHigh = nShareHigh;
                m_aBlock.push_back({x, nLow, nHigh});
                return;
            }
            CloseBlock();
        }
        m_aBlock.push_back({x, nLow, nHigh});
        m_nShareLow = nLow;
        m_nShareHigh = nHigh;
        m_nFirstHeight = nHigh - nLow + 1;
    }

    void CloseBlock()
    {
        if (m_aBlock.empty())
            return;
        const int xFrom = std::min(m_aBlock.front().x, m_aBlock.back().x);
        m_aMarks.emplace_back(xFrom, m_nShareLow, int(m_aBlock.size()),
                              m_nShareHigh - m_nShareLow + 1);
        // The ends follow the lowest and highest rows a mark's width of columns reach, which
        // stay put for several columns at a time: neighbours with the same end share a rectangle.
        TakeEnds(&SRun::nLow, [&](int nLow) { return std::pair(nLow, m_nShareLow - 1); });
        TakeEnds(&SRun::nHigh, [&](int nHigh) { return std::pair(m_nShareHigh + 1, nHigh); });
        m_aBlock.clear();
    }

    struct SRun
    {
        int x;
        int nLow;
        int nHigh;
    };

    // Fills rows(end) = [low, high] of each column of the open stretch, one rectangle for each
    // series of neighbours with the same end; empty rows are left out.
    template <class F> void TakeEnds(int SRun::*pEnd, F rows)
    {
        for (size_t i = 0; i < m_aBlock.size();) {
            const int nEnd = m_aBlock[i].*pEnd;
            size_t j = i + 1;
            while (j < m_aBlock.size() && m_aBlock[j].*pEnd == nEnd)
                ++j;
            const auto [nLow, nHigh] = rows(nEnd);
            if (nLow <= nHigh) {
                const int xFrom = std::min(m_aBlock[i].x, m_aBlock[j - 1].x);
                m_aMarks.emplace_back(xFrom, nLow, int(j - i), nHigh - nLow + 1);
            }
            i = j;
        }
    }

    int m_nBase;
    int m_h;
    size_t m_nWords;
    std::vector<SSlot> m_aSlots;
    std::vector<quint64> m_aWords; // each slot's union, m_nWords apiece
    std::vector<QRect>& m_aMarks;
    std::vector<std::pair<int, int>> m_aRuns;
    std::vector<SRun> m_aBlock;
    int m_nShareLow = 0;
    int m_nShareHigh = 0;
    int m_nFirstHeight = 0;
    int m_nLastX = 0;
};

// Values taken piece by piece: their range and a bound on the gaps between them in order of
// size. Two values with none between lie within one piece (no further apart than its gap) or on
// either side of a hole between the pieces' ranges. Taken from the middle outwards, a piece of a
// continuous series mostly overlaps the range of those before it, which keeps the bound close.
struct SValueChain
{
    SYRange range = EmptyYRange();
    double dGap = 0;
    // r is not empty.
    void Take(const SYRange& r, double dPieceGap)
    {
        if (!range.IsEmpty())
            dPieceGap = std::max({dPieceGap, r.dLow - range.dHigh, range.dLow - r.dHigh});
        dGap = std::max(dGap, dPieceGap);
        JoinYRange(range, r);
    }
};

// Pixel columns of an x-ordered series with its summary: each column's run of points is found
// by galloping over x, its lowest and highest value read from the summary (the mapping is
// monotonic, so they give the lowest and highest pixel). Values whose gaps (in order of size)
// lie within one mark's reach cover their whole span, since neighbouring marks touch: this
// settles most crowded columns from the summary's gaps alone. Other columns' marks are worked
// out node by node with the same rule; a node adding nothing to rows already covered is passed
// over. Only nodes that could open a gap are looked into.
class COrderedColumns
{
public:
    static constexpr int PREFETCH_COLUMNS = 4;
    // Marks of a column reaching over at most this many marks' heights are filled as squares.
    static constexpr int MAX_SQUARE_ROWS = 4;

    COrderedColumns(const SSeriesSpan& span, const CRulerMap& mapX, const CRulerMap& mapY,
                    int nMarkHalf)
        : m_points(span.points), m_summary(*span.pSummary), m_mapX(mapX), m_mapY(mapY),
          m_h(nMarkHalf), m_nClipLow(ClipRow(mapY, false)), m_nClipHigh(ClipRow(mapY, true)),
          m_cover(m_nClipLow, m_nClipHigh),
          m_dPixelsPerValue(mapY.GetFactor() != 0 ? 1.0 / std::fabs(mapY.GetFactor()) : 0.0)
    {
    }

    void Build(qsizetype nFirst, qsizetype nLast, bool bLines, bool bMarks, SSeriesPath& path)
    {
        if (nLast <= nFirst)
            return;
        // Points per unit of x, for guessing where each column ends.
        const double dSpan = m_points.X(nLast - 1) - m_points.X(nFirst);
        const double dDensity = dSpan > 0 ? double(nLast - nFirst - 1) / dSpan : 0.0;
        const bool bRising = m_mapX.GetFactor() > 0;
        CColumnWriter writer(path);
        CMarkUnion marks(m_cover.GetWords(), m_nClipLow, m_h, path.aMarks);
        qsizetype i = nFirst;
        while (i < nLast) {
            const int x = m_mapX.ValueToPixelInt(m_points.X(i));
            const double dEdge = m_mapX.PixelToValue(bRising ? x + 1 : x);
            const double dAhead = (dEdge - m_points.X(i)) * dDensity;
            const qsizetype nGuess =
                i + (dAhead > 0 && dAhead < double(nLast - i) ? qsizetype(std::ceil(dAhead))
                                                              : nLast - i);
            // The end of a column lies a whole column of points further on, out of every
            // cache; asking for the pieces at a later column's end now lets those reads
            // overlap.
            const double dAheadLater =
                (m_mapX.PixelToValue(bRising ? x + PREFETCH_COLUMNS : x - PREFETCH_COLUMNS + 1) -
                 m_points.X(i)) *
                dDensity;
            // Sparse columns' points are near at hand already.
            if (dAheadLater > 2 * CPointSummary::FANOUT && dAheadLater < double(nLast - i))
                m_summary.Prefetch(m_points, i + qsizetype(dAheadLater), nLast);
            const qsizetype j = OrderedRunEnd(m_points, i, nLast, m_mapX, x, nGuess);
            const SYRange r = bMarks ? AddColumnMarks(i, j) : m_summary.Range(m_points, i, j);
            if (!r.IsEmpty()) {
                if (bLines) {
                    const int yA = Pixel(r.dLow);
                    const int yB = Pixel(r.dHigh);
                    // The column's marks reach h pixel columns either side; rows off the panel
                    // are clipped anyway.
                    auto filled = [&](int xFrom, int nLow, int nHigh) {
                        return bMarks && std::abs(x - xFrom) <= m_h &&
                               m_cover.CoversKept(nLow, nHigh);
                    };
                    writer.Column(x, Pixel(FirstY(i)), std::min(yA, yB), std::max(yA, yB),
                                  Pixel(LastY(j)), filled);
                }
                if (bMarks)
                    TakeColumnMarks(x, marks, path.aMarks);
            }
            i = j;
        }
    }

private:
    struct SNode
    {
        int nLevel;
        qsizetype nIndex;
        int yLow;
        int yHigh;
    };

    static int ClipRow(const CRulerMap& mapY, bool bHigh)
    {
        const double d1 = std::floor(mapY.GetPixFrom());
        const double d2 = std::floor(mapY.GetPixTo());
        return int(bHigh ? std::max(d1, d2) : std::min(d1, d2));
    }

    int Pixel(double y) const { return m_mapY.ValueToPixelInt(y); }
    // The first and last finite value of a run that has one.
    double FirstY(qsizetype i) const
    {
        while (!std::isfinite(m_points.Y(i)))
            ++i;
        return m_points.Y(i);
    }
    double LastY(qsizetype j) const
    {
        while (!std::isfinite(m_points.Y(j - 1)))
            --j;
        return m_points.Y(j - 1);
    }

    // The rows of one mark centred on row y, as far as they can show.
    void CoverMark(int y)
    {
        const int nLow = std::max(y - m_h, m_nClipLow);
        const int nHigh = std::min(y + m_h, m_nClipHigh);
        if (nLow <= nHigh)
            m_cover.Add(nLow, nHigh);
    }

    void TakePoint(qsizetype k)
    {
        if (std::isfinite(m_points.Y(k)))
            CoverMark(Pixel(m_points.Y(k)));
    }

    // Values no further apart than 2h pixels (less a hair for rounding) map to pixels at most
    // 2h + 1 apart, whose marks touch.
    bool MarksTouch(double dGap) const { return dGap * m_dPixelsPerValue <= 2 * m_h - 0.001; }

    // Values spanning pixels yLow..yHigh, no two of them in order of size further apart than
    // dGap: when their marks are sure to touch, covers their whole span and returns true.
    bool CoverSpan(int yLow, int yHigh, double dGap)
    {
        if (yHigh - yLow > 2 * m_h + 1 && !MarksTouch(dGap))
            return false;
        const int nLow = std::max(yLow - m_h, m_nClipLow);
        const int nHigh = std::min(yHigh + m_h, m_nClipHigh);
        if (nLow <= nHigh)
            m_cover.Add(nLow, nHigh);
        return true;
    }

    // The marks of a node's lowest and highest point are certain; the rows between them are
    // settled when the node is taken from the stack.
    void TakeNode(int nLevel, qsizetype k)
    {
        const SYRange& r = m_summary.GetNode(nLevel, k);
        if (r.IsEmpty())
            return;
        const int yA = Pixel(r.dLow);
        const int yB = Pixel(r.dHigh);
        const int yLow = std::min(yA, yB);
        const int yHigh = std::max(yA, yB);
        if (CoverSpan(yLow, yHigh, m_summary.GetGap(nLevel, k)))
            return;
        CoverMark(yA);
        CoverMark(yB);
        m_aStack.push_back({nLevel, k, yLow, yHigh});
    }

    // Covers the rows of the marks of points [i, j) and returns their range. The pieces whose
    // own gaps lie within a mark's reach are chained first, from the values alone: in a
    // crowded column they mostly leave no gap between them either, and then cover their whole
    // span at the cost of two mapped values. Other nodes, and all pieces when the chain leaves
    // a gap, are taken one by one.
    SYRange AddColumnMarks(qsizetype i, qsizetype j)
    {
        m_aStack.clear();
        SYRange all = EmptyYRange();
        SValueChain chain;
        m_summary.ForEachPieceFromMiddle(
            i, j,
            [&](qsizetype k) {
                const double y = m_points.Y(k);
                if (std::isfinite(y))
                    chain.Take({y, y}, 0);
            },
            [&](int nLevel, qsizetype k) {
                const SYRange& r = m_summary.GetNode(nLevel, k);
                if (r.IsEmpty())
                    return;
                const double dGap = m_summary.GetGap(nLevel, k);
                if (MarksTouch(dGap)) {
                    chain.Take(r, dGap);
                } else {
                    JoinYRange(all, r);
                    TakeNode(nLevel, k);
                }
            });
        if (!chain.range.IsEmpty()) {
            JoinYRange(all, chain.range);
            const int yA = Pixel(chain.range.dLow);
            const int yB = chain.range.dHigh == chain.range.dLow ? yA : Pixel(chain.range.dHigh);
            if (!CoverSpan(std::min(yA, yB), std::max(yA, yB), chain.dGap)) {
                m_summary.ForEachPiece(
                    i, j, [this](qsizetype k) { TakePoint(k); },
                    [this](int nLevel, qsizetype k) {
                        if (MarksTouch(m_summary.GetGap(nLevel, k)))
                            TakeNode(nLevel, k);
                    });
            }
        }
        while (!m_aStack.empty()) {
            const SNode node = m_aStack.back();
            m_aStack.pop_back();
            const int nLow = std::max(node.yLow - m_h, m_nClipLow);
            const int nHigh = std::min(node.yHigh + m_h, m_nClipHigh);
            if (nLow > nHigh || m_cover.Covers(nLow, nHigh))
                continue;
            if (node.yHigh - node.yLow <= 2 * m_h + 1) {
                m_cover.Add(nLow, nHigh);
                continue;
            }
            // Nodes from ForEachPiece are whole, and so are their children.
            const qsizetype nStart = node.nIndex * CPointSummary::FANOUT;
            const qsizetype nEnd = nStart + CPointSummary::FANOUT;
            for (qsizetype k = nStart; k < nEnd; ++k) {
                if (node.nLevel == 1)
                    TakePoint(k);
                else
                    TakeNode(node.nLevel - 1, k);
            }
        }
        return all;
    }

    // Hands the rows covered in pixel column x on as marks.
    void TakeColumnMarks(int x, CMarkUnion& marks, std::vector<QRect>& aMarks)
    {
        // A few marks' worth of rows costs less as squares than as the union's thin columns.
        const bool bSquares = m_cover.GetTouchedRows() <= MAX_SQUARE_ROWS * (2 * m_h + 1);
        m_cover.TakeWords([&](const quint64* pWords, size_t w0, size_t w1, int nBase) {
            if (!bSquares) {
                marks.AddColumn(x, pWords, w0, w1);
                return;
            }
            ForEachRun(pWords, w0, w1, nBase, [&](int nLow, int nHigh) {
                aMarks.emplace_back(x - m_h, nLow, 2 * m_h + 1, nHigh - nLow + 1);
            });
        });
    }

    CPointArray m_points;
    const CPointSummary& m_summary;
    const CRulerMap& m_mapX;
    const CRulerMap& m_mapY;
    int m_h;
    int m_nClipLow;
    int m_nClipHigh;
    CRowCover m_cover;
    double m_dPixelsPerValue;
    std::vector<SNode> m_aStack;
};
} // namespace

void BuildSeriesPath(const SSeriesSpan& span, const CRulerMap& mapX, const CRulerMap& mapY,
                     bool bLines, bool bMarks, int nMarkHalf, bool bReduce, SSeriesPath& path)
{
    path.Clear();
    const CPointArray points = span.points;
    if (span.nLast <= span.nFirst || (!bLines && !bMarks))
        return;
    const int h = std::max(0, nMarkHalf);

    if (!bReduce) {
        QPoint ptPrev;
        bool bAny = false;
        for (qsizetype i = span.nFirst; i < span.nLast; ++i) {
            if (!IsDrawable(points[i]))
                continue;
            const QPoint pt(mapX.ValueToPixelInt(points.X(i)), mapY.ValueToPixelInt(points.Y(i)));
            if (bAny && pt == ptPrev)
                continue;
            if (bMarks)
                path.aMarks.push_back(MarkRect(pt.x(), pt.y(), pt.y(), h));
            if (bLines && bAny)
                path.aSegments.emplace_back(ptPrev, pt);
            ptPrev = pt;
            bAny = true;
        }
        return;
    }

    if (span.bOrdered && span.pSummary) {
        COrderedColumns columns(span, mapX, mapY, h);
        columns.Build(span.nFirst, span.nLast, bLines, bMarks, path);
        return;
    }

    // Any order: a column lasts while consecutive drawable points stay in it.
    CColumnWriter writer(path);
    std::vector<int> aYs;
    std::vector<unsigned char> aSeen;
    qsizetype i = span.nFirst;
    while (i < span.nLast) {
        if (!IsDrawable(points[i])) {
            ++i;
            continue;
        }
        const int x = mapX.ValueToPixelInt(points.X(i));
        const int yFirst = mapY.ValueToPixelInt(points.Y(i));
        int yMin = yFirst;
        int yMax = yFirst;
        int yLast = yFirst;
        if (bMarks)
            aYs.push_back(yFirst);
        qsizetype j = i + 1;
        for (; j < span.nLast; ++j) {
            if (!IsDrawable(points[j]))
                continue;
            if (mapX.ValueToPixelInt(points.X(j)) != x)
                break;
            yLast = mapY.ValueToPixelInt(points.Y(j));
            yMin = std::min(yMin, yLast);
            yMax = std::max(yMax, yLast);
            if (bMarks && aYs.back() != yLast)
                aYs.push_back(yLast);
        }
        // Within one column every segment is vertical, so the run covers exactly the span from
        // its lowest to its highest pixel, entered at the first and left at the last.
        if (bLines)
            writer.Column(x, yFirst, yMin, yMax, yLast);
        if (bMarks)
            EmitColumnMarks(x, aYs, yMin, yMax, h, aSeen, path.aMarks);
        i = j;
    }
}
