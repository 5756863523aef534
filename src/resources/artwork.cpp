/*
 * Draws the program's pictures with QPainter at run time instead of loading image files: one icon
 * per command, a multi-size program icon, the start-up splash and a floor plan. The command
 * helpers (Stroke, DrawInstrument, DrawPlug, DrawBadge) all work in one fixed 32-unit space.
 * PaintCommand picks among them by command id, and CommandIcon renders the result and derives a
 * faded grey disabled state from it. DrawProgramMark draws in its own 64-unit space scaled to any
 * square, so ProgramIcon and SplashPixmap share it. DrawPlantPicture maps a 320 x 200 design space
 * onto the caller's rectangle and hands the painter back unchanged.
 */
#include "resources/artwork.h"

#include "base/productsettings.h"
#include "resources/commandids.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
// Every command drawing uses coordinates from 0 to 32 that match this side, so changing it without
// rescaling PaintCommand crops or shrinks the art.
constexpr int kIconSize = 32;

const QColor kInk(0x2B, 0x3A, 0x4A);
const QColor kBlue(0x1F, 0x6F, 0xB5);
const QColor kGreen(0x2E, 0x9B, 0x4F);
const QColor kRed(0xC8, 0x3A, 0x2E);
const QColor kPaper(0xFA, 0xFB, 0xFC);

// Round caps and joins keep short strokes at icon size from looking cut off at their ends; the
// width is in the same units as the caller's coordinates.
QPen Stroke(const QColor& colour, double width = 2.2)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A small instrument: a box with a display, used by several icons.
void DrawInstrument(QPainter& p, const QRectF& r)
{
    p.setPen(Stroke(kInk, 1.8));
    p.setBrush(QColor(0xE8, 0xEE, 0xF4));
    p.drawRoundedRect(r, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0x8D, 0xCF));
    // The display is inset 3 units on each side and takes 42% of the box height; for r = (3, 4,
    // 18, 22) it is a 12 x 9.24 strip at (6, 7).
    p.drawRect(QRectF(r.x() + 3, r.y() + 3, r.width() - 6, r.height() * 0.42));
    p.setBrush(kInk);
    // Both knobs sit at 72% of the height, at 30% and 70% across; for the 22-high box starting at
    // y 4 that puts them at y 19.84.
    const double y = r.y() + r.height() * 0.72;
    p.drawEllipse(QPointF(r.x() + r.width() * 0.3, y), 1.6, 1.6);
    p.drawEllipse(QPointF(r.x() + r.width() * 0.7, y), 1.6, 1.6);
}

// With apart false the two bodies meet at x 16 and the pins cover 16..19. With apart true (gap 4)
// the left body shrinks to x 7..14, the right one moves to 22..29 and the pins run from 14 to 21,
// so the halves visibly separate.
void DrawPlug(QPainter& p, const QColor& colour, bool apart)
{
    const double gap = apart ? 4.0 : 0.0;
    p.setPen(Stroke(kInk, 2.4));
    p.drawLine(QPointF(2, 16), QPointF(8, 16));
    p.drawLine(QPointF(24 + gap, 16), QPointF(30, 16));
    p.setPen(Stroke(kInk, 1.6));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(7, 10, 9 - gap / 2, 12), 2, 2);
    p.drawRoundedRect(QRectF(16 + gap / 2 + gap, 10, 9 - gap / 2, 12), 2, 2);
    p.setPen(Stroke(kInk, 2.0));
    p.drawLine(QPointF(16 - gap / 2, 13), QPointF(19 + gap / 2, 13));
    p.drawLine(QPointF(16 - gap / 2, 19), QPointF(19 + gap / 2, 19));
}

// Paints over whatever is already there at the lower right (centre 24,24, radius 7.5), so callers
// draw it last. The white bar alone reads as a minus, and plus adds the upright bar.
void DrawBadge(QPainter& p, const QColor& colour, bool plus)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(24, 24), 7.5, 7.5);
    p.setPen(Stroke(Qt::white, 2.6));
    p.drawLine(QPointF(20, 24), QPointF(28, 24));
    if (plus)
        p.drawLine(QPointF(24, 20), QPointF(24, 28));
}

// Ids not listed fall to the default and draw nothing, leaving the caller's transparent canvas as
// it was.
void PaintCommand(QPainter& p, int id)
{
    switch (id) {
    case ID_FILE_OPEN: {
        p.setPen(Stroke(QColor(0x9A, 0x6B, 0x12), 1.8));
        p.setBrush(QColor(0xF3, 0xC6, 0x5F));
        p.drawRoundedRect(QRectF(3, 8, 24, 18), 2, 2);
        p.setBrush(QColor(0xFB, 0xDD, 0x8C));
        // The front flap is a slanted quadrilateral whose top edge sits to the right of the back
        // rectangle, so the folder reads as open.
        QPainterPath flap;
        flap.moveTo(3, 26);
        flap.lineTo(8, 14);
        flap.lineTo(30, 14);
        flap.lineTo(26, 26);
        flap.closeSubpath();
        p.drawPath(flap);
        break;
    }
    case ID_CONNECT:
        DrawPlug(p, kGreen, false);
        break;
    case ID_DISCONNECT:
        DrawPlug(p, kRed, true);
        break;
    case ID_ADD_INSTR:
        DrawInstrument(p, QRectF(3, 4, 18, 22));
        DrawBadge(p, kGreen, true);
        break;
    case ID_REMOVE_INSTR:
        DrawInstrument(p, QRectF(3, 4, 18, 22));
        DrawBadge(p, kRed, false);
        break;
    case ID_DATALOGGER: {
        p.setPen(Stroke(kInk, 1.6));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(4, 3, 24, 26), 2, 2);
        p.setPen(Stroke(QColor(0xB8, 0xC4, 0xD0), 1.0));
        // Faint ruled lines at y 9, 13, 17, 21 and 25 sit beneath the blue trace.
        for (int y = 9; y <= 25; y += 4)
            p.drawLine(QPointF(7, y), QPointF(25, y));
        p.setPen(Stroke(kBlue, 2.2));
        const QPointF line[] = {{7, 22}, {12, 15}, {16, 19}, {21, 9}, {25, 12}};
        p.drawPolyline(line, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(25, 6), 3, 3);
        break;
    }
    case ID_CONNECTION_SETUP: {
        p.setPen(Stroke(kInk, 1.6));
        p.setBrush(QColor(0x8A, 0x99, 0xA8));
        QPainterPath gear;
        const QPointF c(16, 16);
        // Eight 6 x 8 teeth, each reaching from 14 to 6 units above the centre, are turned in
        // 45-degree steps about (16, 16).
        for (int i = 0; i < 8; ++i) {
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(i * 45);
            gear.addRect(t.mapRect(QRectF(-3, -14, 6, 8)));
        }
        gear.addEllipse(c, 10, 10);
        // Winding fill followed by simplified() merges the teeth and the disc into one outline, so
        // the stroke traces only the outer edge of the gear rather than every overlapping shape.
        gear.setFillRule(Qt::WindingFill);
        p.drawPath(gear.simplified());
        p.setBrush(kPaper);
        p.drawEllipse(c, 4, 4);
        break;
    }
    case ID_AUTODETECT: {
        DrawInstrument(p, QRectF(3, 3, 16, 19));
        p.setPen(Stroke(kInk, 2.6));
        // A white brush at alpha 170 of 255 lets the instrument behind the lens show through.
        p.setBrush(QColor(255, 255, 255, 170));
        p.drawEllipse(QPointF(19, 19), 7, 7);
        p.drawLine(QPointF(24, 24), QPointF(30, 30));
        break;
    }
    case ID_HANDBOOK: {
        p.setPen(Stroke(QColor(0x15, 0x4A, 0x7A), 1.6));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(6, 3, 21, 26), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(6, 24, 21, 5));
        p.setPen(Qt::white);
        QFont f;
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        // The question mark is centred in the cover above the 5-unit page strip drawn at y 24.
        p.drawText(QRectF(6, 2, 21, 22), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    default:
        break;
    }
}

// Draws in a 64 x 64 design space with one scale, r.width() / 64, so only the width of r sets the
// size; a 96-wide rectangle gives a scale of 1.5. save and restore leave the caller's transform,
// pen and brush as they were.
void DrawProgramMark(QPainter& p, const QRectF& r)
{
    // A transmitter: a rounded body with a display and a sensor head on a short stem.
    const double s = r.width() / 64.0;
    p.save();
    p.translate(r.topLeft());
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    // The gradient is given in design units, so it scales together with the body it fills.
    QLinearGradient body(0, 20, 0, 62);
    body.setColorAt(0, QColor(0x2F, 0x80, 0xC8));
    body.setColorAt(1, QColor(0x17, 0x4E, 0x86));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(10, 22, 44, 38), 7, 7);
    p.setBrush(QColor(0xE6, 0xF4, 0xFF));
    p.drawRoundedRect(QRectF(16, 28, 32, 14), 3, 3);
    p.setPen(QPen(QColor(0x17, 0x4E, 0x86), 2.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF wave[] = {{19, 38}, {25, 33}, {30, 36}, {36, 31}, {45, 34}};
    p.drawPolyline(wave, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9B, 0xA8, 0xB5));
    p.drawRect(QRectF(29, 12, 6, 11));
    p.setBrush(QColor(0x6F, 0xC3, 0xF2));
    p.drawEllipse(QPointF(32, 10), 9, 8);
    p.setBrush(QColor(0x7C, 0xD9, 0x8C));
    p.drawEllipse(QPointF(20, 51), 3, 3);
    p.restore();
}
} // namespace

// The inner block destroys the QPainter, which ends painting, before the pixmap is read into the
// icon and the grey copy.
QIcon CommandIcon(int commandId)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        PaintCommand(p, commandId);
    }
    QIcon icon(pixmap);
    // Disabled buttons must read as disabled, not as a grey smudge.
    QImage grey = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // The grey level is squeezed into 150..213: qGray gives 0..255, a quarter of that is
            // 0..63, and 150 is added. So dark ink becomes 150 and white becomes 213. Alpha is cut
            // to three fifths, so an opaque 255 becomes 153 and transparent pixels stay
            // transparent.
            const int g = 150 + qGray(line[x]) / 4;
            line[x] = qRgba(g, g, g, qAlpha(line[x]) * 3 / 5);
        }
    }
    // The grey image is used only for the Disabled mode; the other modes use the coloured pixmap.
    icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    return icon;
}

// Each size is painted at its own resolution instead of scaling one bitmap. end() finishes
// painting before the pixmap is added.
QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        DrawProgramMark(p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The pixmap is not cleared first because the gradient fill right after covers every pixel.
QPixmap SplashPixmap()
{
    QPixmap pixmap(410, 300);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(0x0E, 0x3A, 0x63));
    sky.setColorAt(1, QColor(0x1B, 0x6C, 0xA8));
    p.fillRect(pixmap.rect(), sky);

    // Soft contour lines, like isobars on a weather chart.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1.5));
    p.setBrush(Qt::NoBrush);
    // Seven ellipses around (330, 250) grow by 34 and 26 units per step, from 60 x 40 up to 264 x
    // 196. Their centre is near the lower right corner, so mostly arcs show.
    for (int i = 0; i < 7; ++i)
        p.drawEllipse(QPointF(330, 250), 60.0 + i * 34, 40.0 + i * 26);

    DrawProgramMark(p, QRectF(36, 52, 96, 96));

    p.setPen(Qt::white);
    QFont title;
    title.setPixelSize(38);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(146, 62, 256, 56), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Stratovue"));
    QFont sub;
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(QColor(0xCF, 0xE6, 0xF7));
    p.drawText(QRectF(148, 116, 250, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Environmental transmitter monitoring"));

    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(QPointF(36, 196), QPointF(374, 196));
    QFont small;
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(0xE4, 0xF0, 0xFA));
    p.drawText(QRectF(36, 204, 338, 40), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Temperature \u00B7 Relative humidity \u00B7 Dew point\n"
                              "Barometric pressure \u00B7 Air speed"));
    // The bottom band shows the text from AboutVersionText, in the same small font and colour as
    // the channel list.
    p.drawText(QRectF(36, 258, 338, 22), Qt::AlignLeft | Qt::AlignVCenter, AboutVersionText());
    p.setPen(QPen(QColor(0x0A, 0x2A, 0x48), 1));
    p.setBrush(Qt::NoBrush);
    // adjusted(0, 0, -1, -1) keeps the right and bottom edges of the 1-pixel frame inside the 410
    // x 300 pixmap.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return pixmap;
}

// The x and y scales are separate, so the plan stretches to the aspect of rect. Antialiasing is
// off for the grid, rooms and walls and is turned on only for the boiler and the sensors. The
// painter state is restored at the end.
void DrawPlantPicture(QPainter& p, const QRect& rect)
{
    p.save();
    p.translate(rect.topLeft());
    p.scale(rect.width() / 320.0, rect.height() / 200.0);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QColor wall(0x3A, 0x3F, 0x47);
    const QColor floor(0xF4, 0xF1, 0xEA);
    p.fillRect(QRect(0, 0, 320, 200), floor);
    // Light drawing grid.
    p.setPen(QColor(0xE6, 0xE1, 0xD6));
    // Grid lines every 10 units stop at 319 and 199, so they stay inside the 320 x 200 floor fill.
    for (int x = 0; x < 320; x += 10)
        p.drawLine(x, 0, x, 199);
    for (int y = 0; y < 200; y += 10)
        p.drawLine(0, y, 319, y);

    struct SRoom
    {
        QRect rc;
        QColor fill;
        const char* name;
    };
    // The rooms tile the area inside the outer wall. The corridor's name is empty, so the loop
    // only fills it, and its label is drawn after the loop, centred in a smaller font.
    const SRoom rooms[] = {
        {QRect(10, 10, 120, 80), QColor(0xDC, 0xEE, 0xFA), "Cleanroom"},
        {QRect(130, 10, 120, 80), QColor(0xE4, 0xF2, 0xE2), "Laboratory"},
        {QRect(250, 10, 60, 60), QColor(0xF2, 0xEA, 0xDA), "Offices"},
        {QRect(10, 90, 240, 20), QColor(0xFB, 0xFA, 0xF7), ""},
        {QRect(10, 110, 170, 80), QColor(0xEE, 0xE8, 0xD8), "Warehouse"},
        {QRect(180, 110, 70, 80), QColor(0xF7, 0xDE, 0xD6), "Boiler room"},
        {QRect(250, 70, 60, 120), QColor(0xE8, 0xE4, 0xF1), "Server room"},
    };
    QFont label;
    label.setPixelSize(10);
    label.setBold(true);
    p.setFont(label);
    for (const SRoom& room : rooms) {
        p.fillRect(room.rc, room.fill);
        p.setPen(QColor(0x5E, 0x59, 0x50));
        p.drawText(room.rc.adjusted(5, 4, -3, -3), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromLatin1(room.name));
    }
    QFont small;
    small.setPixelSize(9);
    p.setFont(small);
    p.setPen(QColor(0x9A, 0x94, 0x88));
    p.drawText(QRect(10, 90, 240, 20), Qt::AlignCenter, QStringLiteral("Corridor"));

    // Furniture: benches in the cleanroom and laboratory, shelves, the boiler, server racks.
    p.setPen(QColor(0x4E, 0x7E, 0xA8));
    p.setBrush(QColor(0xB9, 0xDA, 0xF0));
    p.drawRect(QRect(22, 30, 40, 18));
    p.drawRect(QRect(74, 30, 40, 18));
    p.setPen(QColor(0x5C, 0x8C, 0x58));
    p.setBrush(QColor(0xC6, 0xE3, 0xC1));
    p.drawRect(QRect(142, 30, 60, 14));
    p.drawRect(QRect(142, 56, 60, 14));
    p.setPen(QColor(0x8C, 0x7A, 0x58));
    p.setBrush(QColor(0xD9, 0xC9, 0xA5));
    // Four shelves in the warehouse, at x 20, 55, 90 and 125.
    for (int x = 20; x <= 125; x += 35)
        p.drawRect(QRect(x, 128, 22, 52));
    p.setPen(QColor(0x6C, 0x66, 0x88));
    p.setBrush(QColor(0xC9, 0xC3, 0xDE));
    // Four racks in the server room, at y 100, 122, 144 and 166.
    for (int y = 100; y <= 166; y += 22)
        p.drawRect(QRect(262, y, 28, 14));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x9C, 0x4A, 0x3A), 1.5));
    p.setBrush(QColor(0xEE, 0xB4, 0xA4));
    p.drawEllipse(QPointF(212, 160), 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0x6A, 0x2C));
    // Two cubic curves meet at the top (212, 149) and the bottom (212, 170) to form a flame inside
    // the boiler circle.
    QPainterPath flame;
    flame.moveTo(212, 149);
    flame.cubicTo(221, 159, 219, 170, 212, 170);
    flame.cubicTo(205, 170, 203, 159, 212, 149);
    p.drawPath(flame);
    p.setRenderHint(QPainter::Antialiasing, false);

    // Walls, with gaps for the doors.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(wall, 3, Qt::SolidLine, Qt::SquareCap));
    p.drawRect(QRect(10, 10, 300, 180));
    p.setPen(QPen(wall, 2, Qt::SolidLine, Qt::SquareCap));
    // Draws a wall from x1 to x2 with a 14-unit gap centred on door; hWall(10, 130, 90, 70) draws
    // 10..63 and 77..130 along y 90. vWall does the same vertically.
    const auto hWall = [&p](int x1, int x2, int y, int door) {
        p.drawLine(x1, y, door - 7, y);
        p.drawLine(door + 7, y, x2, y);
    };
    const auto vWall = [&p](int x, int y1, int y2, int door) {
        p.drawLine(x, y1, x, door - 7);
        p.drawLine(x, door + 7, x, y2);
    };
    // These walls have no door, so they are plain lines.
    p.drawLine(130, 10, 130, 90);
    p.drawLine(250, 10, 250, 90);
    hWall(250, 310, 70, 280);
    hWall(10, 130, 90, 70);
    hWall(130, 250, 90, 190);
    hWall(10, 180, 110, 95);
    hWall(180, 250, 110, 215);
    vWall(250, 90, 190, 100);
    p.drawLine(180, 110, 180, 190);

    // Transmitter positions: the instruments of the demo bus.
    const QPoint sensors[] = {{118, 78}, {238, 78}, {298, 58}, {168, 122}, {238, 178}, {300, 82}};
    p.setRenderHint(QPainter::Antialiasing, true);
    // Each of the six positions gets a blue dot with a white ring and a green centre.
    for (const QPoint& s : sensors) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0x1F, 0x6F, 0xB5));
        p.drawEllipse(s, 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x7C, 0xD9, 0x8C));
        p.drawEllipse(s, 2, 2);
    }
    p.restore();
}
