#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The plant picture as plain pixels: 0xAARRGGBB, rows top to bottom. The core decodes the
// Windows bitmap file itself so that the rule for which files are accepted does not depend on
// the image plug-ins installed on a machine; the window turns the pixels into an image.
struct SPlantPixels
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<std::uint32_t> aArgb;

    bool IsEmpty() const { return nWidth <= 0 || nHeight <= 0; }
};

// Decodes an uncompressed Windows bitmap (1, 4, 8, 16, 24 or 32 bits per pixel, bit fields,
// bottom-up or top-down). Anything it cannot read in full gives an empty picture.
SPlantPixels DecodeBitmap(const QByteArray& file);
// Empty when the file cannot be opened or decoded.
SPlantPixels LoadBitmapFile(const QString& path);

inline constexpr const char* PLANT_BITMAP = "Plant.bmp";
inline constexpr const char* PLANT_BITMAP_WRITTEN = "plant.bmp";
inline constexpr const char* PLANT_BITMAP_BACKUP = "plant_old.bmp";

// The path of the file called `name` in `folder`, matched without regard to case (an exact
// match wins); folder + name when no such file exists.
QString FindFileIgnoringCase(const QString& folder, const QString& name);
