#pragma once

#include "graph/pointarray.h"

#include <QtGlobal>

#include <cmath>
#include <vector>

// Lowest and highest finite y of a stretch of points; empty when none of them is finite.
struct SYRange
{
    double dLow;
    double dHigh;
    bool IsEmpty() const { return !(dLow <= dHigh); }
};

// A pyramid of y ranges over a series' points, so that the lowest and highest value of any
// stretch is read from a few dozen entries instead of every point: node k of level l (l >= 1)
// covers points [k * FANOUT^l, (k + 1) * FANOUT^l), with its lowest and highest value and a
// bound on the gaps between its values. It costs 20 / (FANOUT - 1) bytes a point.
// Appending points only touches the last node of each level; a change further in rebuilds the
// part after it, lazily, when the summary is next read.
class CPointSummary
{
public:
    static constexpr int FANOUT = 16;
    // Levels enough for any count of points a qsizetype holds.
    static constexpr int MAX_LEVELS = 16;

    // Points from nIndex on have changed, were inserted or removed.
    void Invalidate(qsizetype nIndex);
    void Clear();
    // Brings the summary up to date with the points.
    void Update(CPointArray points, qsizetype nCount);

    // Lowest and highest finite y of points [nFirst, nLast); the summary must be up to date.
    SYRange Range(CPointArray points, qsizetype nFirst, qsizetype nLast) const;

    // Splits [nFirst, nLast) into the fewest pieces the summary holds: single points at the
    // ragged ends (onPoint(index)) and whole nodes between them (onNode(level, index)).
    template <class FPoint, class FNode>
    void ForEachPiece(qsizetype nFirst, qsizetype nLast, FPoint onPoint, FNode onNode) const
    {
        qsizetype i = nFirst;
        qsizetype j = nLast;
        if (m_aLevels.empty() || j - i < FANOUT) {
            for (; i < j; ++i)
                onPoint(i);
            return;
        }
        while (i < j && (i % FANOUT) != 0)
            onPoint(i++);
        while (j > i && (j % FANOUT) != 0)
            onPoint(--j);
        i /= FANOUT;
        j /= FANOUT;
        for (int nLevel = 1; i < j; ++nLevel) {
            if (nLevel == GetLevels()) {
                for (; i < j; ++i)
                    onNode(nLevel, i);
                return;
            }
            while (i < j && (i % FANOUT) != 0)
                onNode(nLevel, i++);
            while (j > i && (j % FANOUT) != 0)
                onNode(nLevel, --j);
            i /= FANOUT;
            j /= FANOUT;
        }
    }

    // The same pieces handed on from the middle outwards, the largest first, each next to one
    // handed on before it: in a continuous series the values of each piece then mostly overlap
    // those before it.
    template <class FPoint, class FNode>
    void ForEachPieceFromMiddle(qsizetype nFirst, qsizetype nLast, FPoint onPoint,
                                FNode onNode) const
    {
        // ForEachPiece finds them from both ends inwards, at most FANOUT - 1 on each side of a
        // level and FANOUT at the top; they are handed on the other way round.
        struct SPiece
        {
            int nLevel;
            qsizetype nIndex;
        };
        SPiece aPieces[2 * (FANOUT - 1) * MAX_LEVELS + FANOUT];
        int n = 0;
        ForEachPiece(
            nFirst, nLast,
            [&](qsizetype i) {
                aPieces[n++] = {0, i};
            },
            [&](int nLevel, qsizetype k) {
                aPieces[n++] = {nLevel, k};
            });
        while (n > 0) {
            const SPiece& piece = aPieces[--n];
            if (piece.nLevel == 0)
                onPoint(piece.nIndex);
            else
                onNode(piece.nLevel, piece.nIndex);
        }
    }

    // Asks early for the memory that pieces starting or ending at point nIndex of nCount read
    // most: the points around it and the nodes around it on the first level.
    void Prefetch(CPointArray points, qsizetype nIndex, qsizetype nCount) const;

    // Levels above the points (0 for a series of at most FANOUT points).
    int GetLevels() const { return int(m_aLevels.size()); }
    const SYRange& GetNode(int nLevel, qsizetype nIndex) const
    {
        return m_aLevels[size_t(nLevel - 1)][size_t(nIndex)];
    }
    // No two of the node's values, taken in order of size, lie further apart than this (an
    // upper bound): a node whose values come this close leaves no empty row between its
    // lowest and highest mark once the gap is below two marks' reach.
    double GetGap(int nLevel, qsizetype nIndex) const
    {
        return m_aGaps[size_t(nLevel - 1)][size_t(nIndex)];
    }
    qsizetype GetNodeCount(int nLevel) const
    {
        return qsizetype(m_aLevels[size_t(nLevel - 1)].size());
    }
    // Points a node of level nLevel covers.
    static qsizetype NodeSpan(int nLevel);
    qsizetype GetBytes() const;

private:
    std::vector<std::vector<SYRange>> m_aLevels;
    std::vector<std::vector<float>> m_aGaps; // rounded up

    qsizetype m_nValid = 0; // points whose nodes are up to date
    qsizetype m_nCount = 0; // points when last brought up to date
};

// The empty range, which any finite value widens.
SYRange EmptyYRange();
// Widens r to take in other.
inline void JoinYRange(SYRange& r, const SYRange& other)
{
    r.dLow = other.dLow < r.dLow ? other.dLow : r.dLow;
    r.dHigh = other.dHigh > r.dHigh ? other.dHigh : r.dHigh;
}
// Widens r by y when y is finite; NaN and infinities are left out of every range.
inline void WidenYRange(SYRange& r, double y)
{
    if (!std::isfinite(y))
        return;
    r.dLow = y < r.dLow ? y : r.dLow;
    r.dHigh = y > r.dHigh ? y : r.dHigh;
}
