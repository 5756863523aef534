/*
 * Keeps one axis's title, unit and precision, and derives from them three printf-style formats,
 * which are rebuilt on construction and after every Set, with any "%" in the user text doubled.
 * Format builds the same three texts directly, joining title and unit as plain text, so the stored
 * formats are read only through GetFormat.
 */
#include "graph/axisprops.h"

#include <algorithm>

namespace {
// Precision beyond what a double can show only makes huge texts.
constexpr int MAX_PRECISION = 17;

QString Literal(const QString& str)
{
    QString strOut = str;
    return strOut.replace(QLatin1Char('%'), QLatin1String("%%"));
}
} // namespace

CAxisProps::CAxisProps()
{
    RebuildFormats();
}

void CAxisProps::Set(const QString& strTitle, const QString& strUnit, int nPrecision)
{
    m_strTitle = strTitle;
    m_strUnit = strUnit;
    m_nPrecision = nPrecision;
    RebuildFormats();
}

void CAxisProps::RebuildFormats()
{
    // A negative precision becomes 0 and one above 17 becomes 17; m_nPrecision keeps the given
    // value, so GetPrecision still returns what Set received.
    const int nPrec = std::clamp(m_nPrecision, 0, MAX_PRECISION);
    m_aFormats[0] = QString::asprintf("%%0.%df", nPrec);
    // With precision 2 and unit "%", this gives "%0.2f %%", which prints 1.5 as "1.50 %".
    m_aFormats[1] = QString::asprintf("%%0.%df ", nPrec) + Literal(m_strUnit);
    m_aFormats[2] =
        Literal(m_strTitle) + QString::asprintf(": %%0.%df ", nPrec) + Literal(m_strUnit);
}

QString CAxisProps::GetFormat(int nKind) const
{
    // Any kind outside 0..2 gives an empty text rather than an out-of-range read.
    return nKind >= 0 && nKind < 3 ? m_aFormats[nKind] : QString();
}

QString CAxisProps::Format(double dValue, int nKind) const
{
    // Title and unit are user text: they are joined as text, never read as a format.
    const int nPrec = std::clamp(m_nPrecision, 0, MAX_PRECISION);
    // The "*" takes the precision as an argument, so the width is never spliced into a format.
    const QString strValue = QString::asprintf("%0.*f", nPrec, dValue);
    switch (nKind) {
    case 0:
        return strValue;
    case 1:
        return strValue + QLatin1Char(' ') + m_strUnit;
    case 2:
        return m_strTitle + QLatin1String(": ") + strValue + QLatin1Char(' ') + m_strUnit;
    default:
        return QString();
    }
}

QString CAxisProps::GetCaption() const
{
    return m_strTitle + QLatin1String(", ") + m_strUnit;
}
