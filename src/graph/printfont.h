#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

// A font as the printed pages name it: a Windows face asked for at a cell height, that is the
// letters plus the line's internal leading (what a Windows font height means), in the device's
// pixels. "Times New Roman" and "Arial" fall back to their metric-compatible Liberation faces
// where the originals are not installed, so printed texts keep their widths.
QFont PrintFont(const QString& strFace, int nCellHeight, int nWeight, const QPaintDevice* pDevice);
