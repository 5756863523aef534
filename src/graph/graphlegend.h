#pragma once

#include <QColor>
#include <QString>

class QPainter;

// Legend of a printed graph page. All five channels are listed whatever the graph shows, so a
// page always explains every colour a reader may meet.
inline constexpr int LEGEND_CHANNELS = 5;
inline constexpr int LEGEND_HEADING_HEIGHT = 70;
inline constexpr int LEGEND_NAME_HEIGHT = 65;
inline constexpr int LEGEND_LAYOUT_STACKED = 1;
inline constexpr int LEGEND_LAYOUT_SIDE_BY_SIDE = 2;

QString LegendChannelName(int nChannel);
QColor LegendChannelColor(int nChannel);
// Left edge of the legend: 7/100 of the page height.
int LegendLeft(int nPageHeight);

// Draws the legend with its top at y; sizes are in the device's units.
void RenderGraphLegend(QPainter& painter, int y, int nPageHeight, int nPageWidth, int nLayout);
