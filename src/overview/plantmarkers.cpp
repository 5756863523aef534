/*
 * Keeps one place per address, as picture fractions clamped to 0..1, in a map ordered by address.
 * It reads and writes these places as address=x;y text and converts between fractions and widget
 * pixels. Load empties the map first, keeps every good line through Place and reports the bad
 * lines by number. Save writes the whole map in ascending address order as one committed file.
 */
#include "overview/plantmarkers.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kDecimals = 4;

QByteArray Fraction(double value)
{
    // Fixed notation with four decimals, so 0.25 gives "0.2500".
    return QByteArray::number(value, 'f', kDecimals);
}

std::optional<double> ParseFraction(const QByteArray& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Infinity and NaN are refused as well as text that is not a number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

SMarkerLoadResult CPlantMarkers::Load(const QString& path)
{
    SMarkerLoadResult result;
    // The old markers are dropped even when the file cannot be opened; bRead then stays false.
    m_markers.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.bRead = true;
    int number = 0;
    while (!file.atEnd()) {
        // Comments and blank lines are counted too, so reported numbers match the file's own
        // lines.
        ++number;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        const int eq = line.indexOf('=');
        // For "005=0.2500;0.6125", eq is 3 and semi is 10, so x is the six bytes from 4 and y is
        // everything after 10; a missing ';' gives -1 and fails semi > eq.
        const int semi = line.indexOf(';', eq + 1);
        bool addressOk = false;
        const int address = eq > 0 ? line.left(eq).trimmed().toInt(&addressOk) : -1;
        const auto x = semi > eq ? ParseFraction(line.mid(eq + 1, semi - eq - 1)) : std::nullopt;
        const auto y = semi > eq ? ParseFraction(line.mid(semi + 1)) : std::nullopt;
        // A later good line for the same address replaces an earlier one, since Place overwrites.
        if (!addressOk || address < 0 || address > 255 || !x || !y) {
            result.aProblems.append(QStringLiteral("line %1: \"%2\" is not address=x;y")
                                        .arg(number)
                                        .arg(QString::fromUtf8(line.left(60))));
            continue;
        }
        Place(address, QPointF(*x, *y));
    }
    return result;
}

bool CPlantMarkers::Save(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "; Stratovue plant markers: address=x;y, fractions of the picture\r\n";
    for (auto it = m_markers.cbegin(); it != m_markers.cend(); ++it)
        text += QByteArray::number(it.key()).rightJustified(3, '0') + '=' +
                Fraction(it.value().x()) + ';' + Fraction(it.value().y()) + "\r\n";
    file.write(text);
    // The old file is replaced only if commit succeeds.
    return file.commit();
}

void CPlantMarkers::Place(int address, const QPointF& relative)
{
    m_markers.insert(
        address, QPointF(std::clamp(relative.x(), 0.0, 1.0), std::clamp(relative.y(), 0.0, 1.0)));
}

bool CPlantMarkers::Remove(int address)
{
    return m_markers.remove(address) > 0;
}

std::optional<QPointF> CPlantMarkers::Position(int address) const
{
    const auto it = m_markers.constFind(address);
    if (it == m_markers.cend())
        return std::nullopt;
    return *it;
}

QRectF PictureRectIn(const QRectF& area, const QSize& picture)
{
    if (picture.isEmpty())
        return QRectF();
    const QSizeF size(picture);
    // A 200x100 picture in a 400x300 area is centred on (200,150), so its top-left is (100,100).
    return QRectF(area.center() - QPointF(size.width() / 2.0, size.height() / 2.0), size);
}

QPointF MarkerToWidget(const QPointF& relative, const QRectF& picture)
{
    return picture.topLeft() +
           QPointF(relative.x() * picture.width(), relative.y() * picture.height());
}

QPointF WidgetToMarker(const QPointF& point, const QRectF& picture)
{
    if (picture.isEmpty())
        return QPointF();
    const QPointF offset = point - picture.topLeft();
    // In that rectangle, (150,125) gives (0.25, 0.25); points off the picture give values below 0
    // or above 1.
    return QPointF(offset.x() / picture.width(), offset.y() / picture.height());
}

bool IsDraggedOff(const QPointF& point, const QRectF& picture)
{
    return !picture
                .adjusted(-MARKER_DROP_OFF_MARGIN, -MARKER_DROP_OFF_MARGIN, MARKER_DROP_OFF_MARGIN,
                          MARKER_DROP_OFF_MARGIN)
                .contains(point);
}
