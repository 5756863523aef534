#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The plant picture is a Windows bitmap, read with Qt's own bitmap reader (built into Qt
// Gui, so no plug-in decides what is accepted and no display is needed): 1, 4, 8, 16, 24 and
// 32 bits per pixel, bit fields, bottom-up or top-down, run-length compressed 4 and 8 bit.
// A file that is not a bitmap, cannot be read in full or claims a size no plant picture has
// gives a null image. Pixels come opaque (QImage::Format_RGB32): the view has no
// transparency.
QImage DecodeBitmap(const QByteArray& file);
// Null when the file cannot be opened or decoded.
QImage LoadBitmapFile(const QString& path);

inline constexpr const char* PLANT_BITMAP = "Plant.bmp";
inline constexpr const char* PLANT_BITMAP_WRITTEN = "plant.bmp";
inline constexpr const char* PLANT_BITMAP_BACKUP = "plant_old.bmp";

// The path of the file called `name` in `folder`, matched without regard to case (an exact
// match wins); folder + name when no such file exists.
QString FindFileIgnoringCase(const QString& folder, const QString& name);
