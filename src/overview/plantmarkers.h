#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The file beside "NetConfig.ini" that keeps the markers of the plant picture. The picture
// itself is never written.
inline constexpr char PLANT_MARKERS_INI[] = "PlantMarkers.ini";

// What a load found wrong, line by line; the good lines are kept.
struct SMarkerLoadResult
{
    bool bRead = false; // the file was there and could be read
    QStringList aProblems;
};

// The markers on the plant picture: one per instrument address, at a place given as fractions
// of the picture's width and height (0..1), so a marker stays on the same spot of the plant
// when the picture is shown larger or replaced by a bigger drawing of the same plant.
//
// The file holds one marker a line, "<address>=<x>;<y>", the address as three digits and
// the fractions with a decimal point whatever the desktop's language, e.g. "005=0.2500;0.6125".
// Lines starting with ';' are comments.
class CPlantMarkers
{
public:
    SMarkerLoadResult Load(const QString& path);
    // Written whole through a temporary file, so a crash never leaves half a file.
    bool Save(const QString& path) const;

    // Places (or moves) the marker; the place is kept inside the picture.
    void Place(int address, const QPointF& relative);
    bool Remove(int address);
    void Clear() { m_markers.clear(); }
    std::optional<QPointF> Position(int address) const;
    QList<int> Addresses() const { return m_markers.keys(); }
    int Count() const { return int(m_markers.size()); }

private:
    QMap<int, QPointF> m_markers;
};

// Where a picture of `picture` pixels is drawn in an area of `area` pixels: at its own size,
// centred, as the main view shows the plant.
QRectF PictureRectIn(const QRectF& area, const QSize& picture);
// A marker's place in the widget, and back. The way back is not clamped.
QPointF MarkerToWidget(const QPointF& relative, const QRectF& picture);
QPointF WidgetToMarker(const QPointF& point, const QRectF& picture);
// A marker dragged this far outside the picture (in pixels) is taken off it.
inline constexpr double MARKER_DROP_OFF_MARGIN = 8.0;
bool IsDraggedOff(const QPointF& point, const QRectF& picture);
