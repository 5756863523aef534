// The plant picture: any file the user picks or a client receives is decoded by the core.
#include "app/plantbitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const SPlantPixels pixels = DecodeBitmap(file);
    if (!pixels.IsEmpty() &&
        pixels.aArgb.size() != std::size_t(pixels.nWidth) * std::size_t(pixels.nHeight))
        std::abort();
    return 0;
}
