#include "graph/printfont.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {
// Faces whose widths match the Windows fonts the pages were laid out with.
QString MetricTwin(const QString& strFace)
{
    if (strFace.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (strFace.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return QString();
}
} // namespace

QFont PrintFont(const QString& strFace, int nCellHeight, int nWeight, const QPaintDevice* pDevice)
{
    QFont font;
    QStringList aFamilies{strFace};
    const QString strTwin = MetricTwin(strFace);
    if (!strTwin.isEmpty())
        aFamilies << strTwin;
    font.setFamilies(aFamilies);
    font.setWeight(nWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferOutline);
    // A pixel size sets the em; the cell is ascent plus descent, some 10-15 % more. Measure
    // the face at a large size and scale down to the cell asked for.
    constexpr int REFERENCE = 1000;
    font.setPixelSize(REFERENCE);
    const double dCell = QFontMetricsF(font, const_cast<QPaintDevice*>(pDevice)).height();
    const int nPixels =
        dCell > 0 ? int(std::lround(double(nCellHeight) * REFERENCE / dCell)) : nCellHeight;
    font.setPixelSize(std::max(1, nPixels));
    return font;
}
