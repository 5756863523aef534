/*
 * Draws the setup's pictures with QPainter instead of loading image files. The banner is a
 * gradient with a faint zigzag trace, a drawn transmitter, a title and a subtitle. The shortcut
 * picture is a screen whose desktop carries the transmitter, with a flag for the chosen language.
 * DrawTransmitter places every part as a fraction of the box's width, while the flags fill
 * whatever rect they get. The two colour constants are shared by the gradient and the transmitter.
 */
#include "installer/setupartwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kSky(0x4F, 0xA8, 0xE0);
const QColor kDeep(0x17, 0x4E, 0x86);

// A small transmitter: the housing and its sky-blue sensor head, as on the program's icon.
void DrawTransmitter(QPainter& p, const QRectF& box)
{
    // Only the width sets the sizes; the height is never read. A 70 x 76 box draws a figure about
    // 70 wide and 64 high, because the body ends at 0.30 + 0.62 = 0.92 of the width.
    const qreal w = box.width();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xF2, 0xF6));
    p.drawRoundedRect(QRectF(box.left() + w * 0.18, box.top() + w * 0.30, w * 0.64, w * 0.62),
                      w * 0.08, w * 0.08);
    p.setBrush(kSky);
    p.drawEllipse(QRectF(box.left() + w * 0.30, box.top(), w * 0.40, w * 0.40));
    p.setBrush(kDeep);
    p.drawRect(QRectF(box.left() + w * 0.30, box.top() + w * 0.48, w * 0.40, w * 0.16));
    p.setBrush(QColor(0x3C, 0xC8, 0x6E));
    p.drawEllipse(QRectF(box.left() + w * 0.44, box.top() + w * 0.74, w * 0.12, w * 0.12));
}

void DrawItalianFlag(QPainter& p, const QRectF& r)
{
    // Three vertical bands of a third of the width each; a 48-pixel flag gets 16-pixel bands.
    const qreal third = r.width() / 3;
    p.fillRect(QRectF(r.left(), r.top(), third, r.height()), QColor(0x00, 0x92, 0x46));
    p.fillRect(QRectF(r.left() + third, r.top(), third, r.height()), Qt::white);
    p.fillRect(QRectF(r.left() + 2 * third, r.top(), third, r.height()), QColor(0xCE, 0x2B, 0x37));
}

void DrawBritishFlag(QPainter& p, const QRectF& r)
{
    const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
    p.fillRect(r, blue);
    // save and restore keep the clip and pens from leaking to the caller. The clip keeps the wide
    // diagonal pens inside r.
    p.save();
    p.setClipRect(r);
    // One unit is a thirtieth of the height, so a 30-pixel flag gives 1 pixel. The diagonals are 6
    // units of white under 2 of red, and the cross is 10 units of white under 6 of red.
    const qreal u = r.height() / 30;
    p.setPen(QPen(Qt::white, 6 * u));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.setPen(QPen(red, 2 * u));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    const QPointF c = r.center();
    p.fillRect(QRectF(r.left(), c.y() - 5 * u, r.width(), 10 * u), Qt::white);
    p.fillRect(QRectF(c.x() - 5 * u, r.top(), 10 * u, r.height()), Qt::white);
    p.fillRect(QRectF(r.left(), c.y() - 3 * u, r.width(), 6 * u), red);
    p.fillRect(QRectF(c.x() - 3 * u, r.top(), 6 * u, r.height()), red);
    p.restore();
}

} // namespace

QPixmap SetupBanner(const QString& subtitle)
{
    // The pixmap's contents start undefined; the gradient fillRect covers all of it before
    // anything else is drawn.
    QPixmap pixmap(420, 100);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 420, 100);
    sky.setColorAt(0, kDeep);
    sky.setColorAt(1, kSky);
    p.fillRect(pixmap.rect(), sky);
    // Faint readings running across the banner, as on a strip chart.
    QPainterPath trace;
    // Each step of 15 pixels picks an offset from x/15. A multiple of 3 gives -10, otherwise the
    // value modulo 2 gives 0 or +10. So x=150 gives y 70, x=165 gives 80 and x=180 gives 60.
    trace.moveTo(150, 78);
    for (int x = 150; x <= 420; x += 15)
        trace.lineTo(x, 70 + 10 * ((x / 15) % 3 == 0 ? -1 : (x / 15) % 2));
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    p.drawPath(trace);
    DrawTransmitter(p, QRectF(22, 12, 70, 76));
    p.setPen(Qt::white);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(112, 14, 300, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Stratovue"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(14);
    p.setFont(small);
    p.drawText(QRectF(114, 52, 300, 22), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    return pixmap;
}

QPixmap ShortcutPicture(SetupLanguage language)
{
    QPixmap pixmap(150, 120);
    // Filled transparent first, because the screen, its stand and the flag do not cover the whole
    // pixmap.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A screen with the shortcut on its desktop.
    p.setPen(QPen(QColor(0x44, 0x4C, 0x55), 2));
    p.setBrush(QColor(0x2E, 0x6E, 0xA8));
    p.drawRoundedRect(QRectF(30, 6, 114, 80), 5, 5);
    p.setBrush(QColor(0x44, 0x4C, 0x55));
    p.drawRect(QRectF(78, 86, 18, 12));
    p.drawRoundedRect(QRectF(62, 98, 50, 6), 2, 2);
    DrawTransmitter(p, QRectF(44, 16, 34, 38));
    p.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    p.setFont(font);
    p.drawText(QRectF(34, 56, 56, 14), Qt::AlignCenter, QStringLiteral("Stratovue"));
    const QRectF flag(4, 72, 48, 30);
    // Any language other than English gets the Italian flag.
    if (language == SetupLanguage::English)
        DrawBritishFlag(p, flag);
    else
        DrawItalianFlag(p, flag);
    // The frame is drawn after the flag so it lies on top; with NoBrush only the outline is
    // painted.
    p.setPen(QPen(QColor(0x44, 0x4C, 0x55), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(flag);
    return pixmap;
}
