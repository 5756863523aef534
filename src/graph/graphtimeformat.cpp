/*
 * Holds a time-format choice limited to 0, 1 and 2; an invalid constructor value falls back to 0.
 */
#include "graph/graphtimeformat.h"

namespace {
bool IsTimeFormat(int nFormat)
{
    return nFormat >= 0 && nFormat <= 2;
}
} // namespace

CGraphTimeFormat::CGraphTimeFormat(int nFormat, QObject* pParent)
    : QObject(pParent), m_nFormat(IsTimeFormat(nFormat) ? nFormat : 0)
{
}

void CGraphTimeFormat::Set(int nFormat)
{
    if (!IsTimeFormat(nFormat) || nFormat == m_nFormat)
        return;
    m_nFormat = nFormat;
    Q_EMIT Changed(nFormat);
}
