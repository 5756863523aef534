// The instruments' number encodings: hex bytes and words, clock digits, leading numbers.
#include "base/codec.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const int byte = HexToByte(text);
    if (byte < 0 || byte > 255)
        std::abort();
    bool negative = false;
    const int word = HexToWord(text, true, &negative);
    if (word < 0 || word > 65536)
        std::abort();
    // Bytes up to 255 each: "20255/255/255 255:255:255" at most.
    if (DateTimeDigitsToText(text).size() > 25)
        std::abort();
    LeadingInt(text);
    if (!std::isfinite(LeadingDouble(text)))
        std::abort();
    return 0;
}
