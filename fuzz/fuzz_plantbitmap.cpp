// The plant picture: any file the user picks or a client receives is decoded by the core.
#include "resources/plantbitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage image = DecodeBitmap(file);
    if (!image.isNull() &&
        (image.format() != QImage::Format_RGB32 || image.width() > 8192 || image.height() > 8192))
        std::abort();
    return 0;
}
