/*
 * Draws each channel's picture with QPainter onto a transparent square pixmap. Every coordinate is
 * a fraction of the side s, so the same drawing scales to any requested size. ChannelPixmap picks
 * the drawing by channel number, and an unknown channel yields the empty transparent square.
 * DropPath builds the drop outline that the humidity picture uses once and the dew picture uses
 * twice, at different sizes.
 */
#include "monitor/channelicon.h"

#include "registry/channels.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

void DrawThermometer(QPainter& p, qreal s, const QColor& fill)
{
    const QPen outline(QColor(60, 60, 70), s / 16.0);
    QPainterPath tube;
    // simplified() merges the tube and the bulb, so one outline goes around both without a line
    // where they overlap.
    tube.addRoundedRect(QRectF(s * 0.40, s * 0.06, s * 0.20, s * 0.62), s * 0.10, s * 0.10);
    tube.addEllipse(QPointF(s * 0.5, s * 0.76), s * 0.18, s * 0.18);
    p.setPen(outline);
    p.setBrush(Qt::white);
    p.drawPath(tube.simplified());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The mercury (bulb, then column) is filled without a pen inside the white tube drawn first.
    p.drawEllipse(QPointF(s * 0.5, s * 0.76), s * 0.12, s * 0.12);
    p.drawRect(QRectF(s * 0.46, s * 0.30, s * 0.08, s * 0.40));
    p.setPen(QPen(QColor(60, 60, 70), s / 20.0));
    // Three scale ticks, at 0.18, 0.30 and 0.42 of the height, to the right of the tube.
    for (int i = 0; i < 3; ++i) {
        const qreal y = s * (0.18 + 0.12 * i);
        p.drawLine(QPointF(s * 0.62, y), QPointF(s * 0.72, y));
    }
}

QPainterPath DropPath(const QPointF& tip, qreal height)
{
    // The round bottom has a radius of one third of the height, and its centre sits one radius
    // above tip.y + height, so the circle's lowest point is the drop's bottom.
    const qreal radius = height * 0.33;
    const QPointF centre(tip.x(), tip.y() + height - radius);
    QPainterPath path(tip);
    // The right side curves from the tip down to the circle's rightmost point.
    path.cubicTo(QPointF(tip.x() + radius * 0.3, tip.y() + height * 0.30),
                 QPointF(centre.x() + radius, centre.y() - radius * 0.6),
                 QPointF(centre.x() + radius, centre.y()));
    // Starting at 0° and sweeping -180° runs clockwise on screen through the bottom, tracing the
    // lower half of the circle to its leftmost point.
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0, -180);
    // The left side mirrors the right back to the tip, closing the outline.
    path.cubicTo(QPointF(centre.x() - radius, centre.y() - radius * 0.6),
                 QPointF(tip.x() - radius * 0.3, tip.y() + height * 0.30), tip);
    return path;
}

void DrawDrop(QPainter& p, qreal s)
{
    QLinearGradient gradient(QPointF(0, s * 0.1), QPointF(0, s * 0.9));
    gradient.setColorAt(0, QColor(120, 190, 255));
    gradient.setColorAt(1, QColor(20, 90, 200));
    p.setPen(QPen(QColor(20, 60, 140), s / 16.0));
    p.setBrush(gradient);
    p.drawPath(DropPath(QPointF(s * 0.5, s * 0.08), s * 0.84));
    p.setPen(QPen(QColor(255, 255, 255, 200), s / 14.0, Qt::SolidLine, Qt::RoundCap));
    // drawArc takes angles in sixteenths of a degree: the highlight starts at the left of its
    // rectangle and sweeps 70°.
    p.drawArc(QRectF(s * 0.30, s * 0.50, s * 0.26, s * 0.26), 180 * 16, 70 * 16);
}

void DrawDew(QPainter& p, qreal s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 120, 135));
    // The grey bar is the cold surface under the two drops.
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.80, s * 0.88, s * 0.12), s * 0.04, s * 0.04);
    QLinearGradient gradient(QPointF(0, s * 0.2), QPointF(0, s * 0.8));
    gradient.setColorAt(0, QColor(150, 230, 200));
    gradient.setColorAt(1, QColor(20, 150, 110));
    p.setPen(QPen(QColor(10, 90, 70), s / 18.0));
    p.setBrush(gradient);
    // The second drop is smaller and lower, at the right.
    p.drawPath(DropPath(QPointF(s * 0.36, s * 0.16), s * 0.62));
    p.drawPath(DropPath(QPointF(s * 0.74, s * 0.42), s * 0.36));
}

void DrawGauge(QPainter& p, qreal s)
{
    const QRectF dial(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    p.setPen(QPen(QColor(60, 60, 70), s / 14.0));
    p.setBrush(QColor(250, 248, 235));
    p.drawEllipse(dial);
    p.setPen(QPen(QColor(60, 60, 70), s / 20.0));
    const QPointF centre = dial.center();
    for (int i = 0; i <= 6; ++i) {
        // Seven ticks from 225° down to -45° in 45° steps form a 270° dial open at the bottom; sin
        // is negated because screen y grows downward.
        const qreal angle = (225.0 - i * 45.0) * M_PI / 180.0;
        const QPointF dir(std::cos(angle), -std::sin(angle));
        p.drawLine(centre + dir * s * 0.30, centre + dir * s * 0.38);
    }
    // The needle is fixed at 30°, pointing upper right, so the picture shows no reading.
    const qreal needle = 30.0 * M_PI / 180.0;
    p.setPen(QPen(QColor(200, 30, 30), s / 12.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(std::cos(needle), -std::sin(needle)) * s * 0.32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 70));
    p.drawEllipse(centre, s * 0.06, s * 0.06);
}

void DrawWind(QPainter& p, qreal s)
{
    p.setPen(QPen(QColor(40, 110, 170), s / 11.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const qreal rows[3] = {0.28, 0.50, 0.72};
    const qreal lengths[3] = {0.62, 0.80, 0.50};
    for (int i = 0; i < 3; ++i) {
        const qreal y = s * rows[i];
        const qreal end = s * (0.08 + lengths[i]);
        QPainterPath path(QPointF(s * 0.08, y));
        path.lineTo(QPointF(end, y));
        // The middle line stays straight; the top line curls in a rectangle above it, and the
        // bottom line in one below it.
        if (i != 1)
            path.arcTo(QRectF(end - s * 0.09, i == 0 ? y - s * 0.18 : y, s * 0.18, s * 0.18),
                       i == 0 ? -90 : 90, i == 0 ? 240 : -240);
        p.drawPath(path);
    }
}

} // namespace

QPixmap ChannelPixmap(int channel, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    switch (channel) {
    case CH_TEMPERATURE:
        DrawThermometer(painter, s, QColor(220, 40, 40));
        break;
    case CH_HUMIDITY:
        DrawDrop(painter, s);
        break;
    case CH_DEWPOINT:
        DrawDew(painter, s);
        break;
    case CH_PRESSURE:
        DrawGauge(painter, s);
        break;
    case CH_SPEED:
        DrawWind(painter, s);
        break;
    default:
        break;
    }
    return pixmap;
}

QIcon ChannelIcon(int channel, int size)
{
    return QIcon(ChannelPixmap(channel, size));
}
