#include "graph/pointsummary.h"

#include "graph/graphprops.h"

#include <algorithm>
#include <cmath>
#include <limits>

SYRange EmptyYRange()
{
    return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
}

namespace {
// A float no smaller than d, so the stored bound stays a bound.
float RoundedUp(double d)
{
    float f = float(d);
    if (double(f) < d)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}
} // namespace

qsizetype CPointSummary::NodeSpan(int nLevel)
{
    qsizetype n = 1;
    for (int l = 0; l < nLevel; ++l)
        n *= FANOUT;
    return n;
}

void CPointSummary::Invalidate(qsizetype nIndex)
{
    m_nValid = std::min(m_nValid, std::max<qsizetype>(0, nIndex));
}

void CPointSummary::Clear()
{
    m_aLevels.clear();
    m_aLevels.shrink_to_fit();
    m_aGaps.clear();
    m_aGaps.shrink_to_fit();
    m_nValid = 0;
    m_nCount = 0;
}

void CPointSummary::Update(CPointArray points, qsizetype nCount)
{
    if (m_nValid == nCount && m_nCount == nCount)
        return;
    // Level by level: the first stale node, the new node count, then the stale nodes anew.
    qsizetype nDirty = std::min(m_nValid, nCount);
    qsizetype nBelow = nCount; // entries of the level below
    int nLevel = 0;
    while (nBelow > FANOUT) {
        const qsizetype nNodes = (nBelow + FANOUT - 1) / FANOUT;
        if (int(m_aLevels.size()) <= nLevel)
            m_aLevels.emplace_back();
        if (int(m_aGaps.size()) <= nLevel)
            m_aGaps.emplace_back();
        std::vector<SYRange>& aNodes = m_aLevels[size_t(nLevel)];
        std::vector<float>& aGaps = m_aGaps[size_t(nLevel)];
        aNodes.resize(size_t(nNodes));
        aGaps.resize(size_t(nNodes));
        const qsizetype nFirstNode = nDirty / FANOUT;
        for (qsizetype k = nFirstNode; k < nNodes; ++k) {
            SYRange r = EmptyYRange();
            const qsizetype nStart = k * FANOUT;
            const qsizetype nEnd = std::min(nBelow, nStart + FANOUT);
            double dGap = 0;
            if (nLevel == 0) {
                // The widest step between the block's values in order of size.
                double aValues[FANOUT];
                int n = 0;
                for (qsizetype i = nStart; i < nEnd; ++i) {
                    const double y = points.Y(i);
                    WidenYRange(r, y);
                    if (std::isfinite(y))
                        aValues[n++] = y;
                }
                std::sort(aValues, aValues + n);
                for (int i = 1; i < n; ++i)
                    dGap = std::max(dGap, aValues[i] - aValues[i - 1]);
            } else {
                // Two values in order of size with none between lie within one child's range
                // (so no further apart than its gap) or in a hole between the children's
                // ranges: the widest of those bounds the node's gaps.
                const std::vector<SYRange>& aChildren = m_aLevels[size_t(nLevel - 1)];
                const std::vector<float>& aChildGaps = m_aGaps[size_t(nLevel - 1)];
                SYRange aRanges[FANOUT];
                int n = 0;
                for (qsizetype i = nStart; i < nEnd; ++i) {
                    JoinYRange(r, aChildren[size_t(i)]);
                    if (!aChildren[size_t(i)].IsEmpty()) {
                        aRanges[n++] = aChildren[size_t(i)];
                        dGap = std::max(dGap, double(aChildGaps[size_t(i)]));
                    }
                }
                std::sort(aRanges, aRanges + n,
                          [](const SYRange& a, const SYRange& b) { return a.dLow < b.dLow; });
                double dReach = n > 0 ? aRanges[0].dHigh : 0;
                for (int i = 1; i < n; ++i) {
                    dGap = std::max(dGap, aRanges[i].dLow - dReach);
                    dReach = std::max(dReach, aRanges[i].dHigh);
                }
            }
            aNodes[size_t(k)] = r;
            aGaps[size_t(k)] = RoundedUp(dGap);
        }
        nDirty = nFirstNode;
        nBelow = nNodes;
        ++nLevel;
    }
    m_aLevels.resize(size_t(nLevel));
    m_aGaps.resize(size_t(nLevel));
    m_nValid = nCount;
    m_nCount = nCount;
}

SYRange CPointSummary::Range(CPointArray points, qsizetype nFirst, qsizetype nLast) const
{
    SYRange r = EmptyYRange();
    ForEachPiece(
        nFirst, nLast, [&](qsizetype i) { WidenYRange(r, points.Y(i)); },
        [&](int nLevel, qsizetype k) { JoinYRange(r, GetNode(nLevel, k)); });
    return r;
}

namespace {
// Every cache line of [pFrom, pTo].
void PrefetchLines(const void* pFrom, const void* pTo)
{
    constexpr quintptr LINE = 64;
    for (quintptr p = quintptr(pFrom) & ~(LINE - 1); p <= quintptr(pTo); p += LINE)
        __builtin_prefetch(reinterpret_cast<const void*>(p));
}
} // namespace

void CPointSummary::Prefetch(CPointArray points, qsizetype nIndex, qsizetype nCount) const
{
    // A ragged end holds fewer than FANOUT points, or nodes of a level, on either side. The
    // nodes of higher levels are few, and mostly at hand from the columns before.
    if (nIndex < 0 || nIndex >= nCount)
        return;
    PrefetchLines(points.Address(std::max<qsizetype>(0, nIndex - FANOUT)),
                  points.Address(std::min(nCount - 1, nIndex + FANOUT)));
    if (m_aLevels.empty())
        return;
    const qsizetype nNode = std::min(GetNodeCount(1) - 1, nIndex / FANOUT);
    const size_t nFrom = size_t(std::max<qsizetype>(0, nNode - FANOUT));
    const size_t nTo = size_t(std::min(GetNodeCount(1) - 1, nNode + FANOUT));
    PrefetchLines(&m_aLevels[0][nFrom], &m_aLevels[0][nTo]);
    PrefetchLines(&m_aGaps[0][nFrom], &m_aGaps[0][nTo]);
}

qsizetype CPointSummary::GetBytes() const
{
    qsizetype n = 0;
    for (const auto& aNodes : m_aLevels)
        n += qsizetype(aNodes.capacity() * sizeof(SYRange));
    for (const auto& aGaps : m_aGaps)
        n += qsizetype(aGaps.capacity() * sizeof(float));
    return n;
}
