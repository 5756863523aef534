/*
 * Draws the legend of a printed graph: a heading, then one name and one filled colour swatch for
 * each of five channels in a fixed order with fixed colours. All positions are offsets from a left
 * edge taken from the page height. Fonts are Times New Roman at fixed cell heights, built by
 * PrintFont for the painter's device, and text is placed by its top edge so that every y passed in
 * is a top coordinate.
 */
#include "graph/graphlegend.h"

#include "graph/printfont.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {
// The heights are Windows cell heights, leading included, not the letters' em.
QFont LegendFont(QPainter& painter, int nHeight)
{
    return PrintFont(QStringLiteral("Times New Roman"), nHeight, 400, painter.device());
}

void TextAt(QPainter& painter, int x, int y, const QString& str)
{
    // drawText places text by its baseline, so the ascent is added to make y the top of the text.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), str);
}
} // namespace

QString LegendChannelName(int nChannel)
{
    // The order of these names must match the colour table, since the same index pairs them; an
    // out-of-range index gives an empty name.
    static const char* const aNames[LEGEND_CHANNELS] = {"Temperature", "Humidity", "Dew Point",
                                                        "Pressure", "Speed"};
    return nChannel >= 0 && nChannel < LEGEND_CHANNELS ? QString::fromLatin1(aNames[nChannel])
                                                       : QString();
}

QColor LegendChannelColor(int nChannel)
{
    static const QColor aColors[LEGEND_CHANNELS] = {QColor(255, 0, 0), QColor(0, 255, 0),
                                                    QColor(0, 0, 255), QColor(190, 190, 0),
                                                    QColor(0, 255, 255)};
    // An out-of-range index gives a default-constructed, invalid QColor.
    return nChannel >= 0 && nChannel < LEGEND_CHANNELS ? aColors[nChannel] : QColor();
}

int LegendLeft(int nPageHeight)
{
    // For example, a page 3300 units high puts the legend's left edge at 231.
    return nPageHeight * 7 / 100;
}

void RenderGraphLegend(QPainter& painter, int y, int nPageHeight, int nPageWidth, int nLayout)
{
    Q_UNUSED(nPageWidth); // the legend is placed by the page height only
    // save and restore keep the font and brush set below from leaking into the caller's painter.
    painter.save();
    const int x0 = LegendLeft(nPageHeight);
    painter.setFont(LegendFont(painter, LEGEND_HEADING_HEIGHT));
    TextAt(painter, x0, y, QStringLiteral("Legend"));
    painter.setFont(LegendFont(painter, LEGEND_NAME_HEIGHT));
    for (int i = 0; i < LEGEND_CHANNELS; ++i) {
        QPoint ptName;
        QRect rc;
        if (nLayout == LEGEND_LAYOUT_SIDE_BY_SIDE) {
            // Side by side, each channel is 400 units to the right of the last, with its name at y
            // + 200 and its swatch below it, from y + 280 to y + 400.
            ptName = QPoint(x0 + 400 * i, y + 200);
            rc = QRect(QPoint(x0 + 400 * i, y + 280), QPoint(x0 + 400 * i + 200, y + 400));
        } else {
            // Stacked, the rows are 80 apart with the name indented by 50, so channel 2's name
            // sits at y + 360 and its swatch spans x0 + 1080 to x0 + 1380 on the right.
            ptName = QPoint(x0 + 50, y + 200 + 80 * i);
            rc = QRect(QPoint(x0 + 1080, y + 180 + 80 * i), QPoint(x0 + 1380, y + 300 + 80 * i));
        }
        TextAt(painter, ptName.x(), ptName.y(), LegendChannelName(i));
        painter.setBrush(LegendChannelColor(i));
        painter.drawRect(rc);
    }
    painter.restore();
}
