#pragma once

#include <QIcon>
#include <QPixmap>

// The small pictures left of the value boxes, drawn rather than shipped as files so they stay
// sharp at any size: thermometer, drop, drop on a cold surface, gauge, wind.
QPixmap ChannelPixmap(int channel, int size);
QIcon ChannelIcon(int channel, int size);
