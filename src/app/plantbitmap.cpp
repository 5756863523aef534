/*
 * Decodes Windows bitmap bytes into 0xAARRGGBB pixels without image plug-ins, and finds files by
 * name regardless of case. DecodeBitmap reads the file header, then either the 12-byte core header
 * or an info header of 40 bytes or more. It checks size, compression and depth, reads bit-field
 * masks and the colour table, then walks the rows through a bounds-checked CByteReader, flipping
 * bottom-up pictures. Each failed check returns an empty SPlantPixels. LoadBitmapFile refuses
 * oversized files before reading them, then hands the bytes to DecodeBitmap.
 */
#include "app/plantbitmap.h"

#include <QDir>
#include <QFile>

#include <array>
#include <bit>

namespace {
// The info header starts right after the 14-byte file header; its size field tells a 12-byte core
// header from a 40-byte or larger one.
constexpr int kFileHeaderSize = 14;
constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;
// Far beyond any plant picture; keeps width x height x 4 well inside memory and int range.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;
// Each side is capped at 65536 so width times bit count and the stride stay small.
constexpr std::int32_t kMaxSide = 1 << 16;

// Compression codes the decoder accepts; every other code is refused.
enum : std::uint32_t
{
    BI_RGB = 0,
    BI_BITFIELDS = 3,
    BI_ALPHABITFIELDS = 6,
};

// Every read is checked against the end of the file's bytes.
class CByteReader
{
public:
    // Keeps a reference, so the QByteArray must outlive the reader.
    explicit CByteReader(const QByteArray& data) : m_data(data) {}

    // The U8, U16, U32 and Bytes readers do no range checks of their own, so every read must be
    // covered by a Has call first. Example: in a 54-byte file Has(50, 4) holds and Has(51, 4) does
    // not.
    bool Has(std::int64_t offset, std::int64_t count) const
    {
        return offset >= 0 && count >= 0 && offset + count <= m_data.size();
    }
    std::uint32_t U8(std::int64_t offset) const { return std::uint8_t(m_data[qsizetype(offset)]); }
    // Little-endian: bytes 0x34 then 0x12 give 0x1234.
    std::uint32_t U16(std::int64_t offset) const { return U8(offset) | (U8(offset + 1) << 8); }
    std::uint32_t U32(std::int64_t offset) const { return U16(offset) | (U16(offset + 2) << 16); }
    const std::uint8_t* Bytes(std::int64_t offset) const
    {
        return reinterpret_cast<const std::uint8_t*>(m_data.constData()) + offset;
    }

private:
    const QByteArray& m_data;
};

// One colour channel described by a bit-field mask, widened to 8 bits.
struct SChannel
{
    std::uint32_t dwMask = 0;
    int nShift = 0;
    int nBits = 0;

    // A zero mask leaves shift and width at zero, so Extract yields 0 for that channel. Example:
    // mask 0x03E0 gives shift 5 and 5 bits.
    explicit SChannel(std::uint32_t mask) : dwMask(mask)
    {
        if (mask == 0)
            return;
        nShift = std::countr_zero(mask);
        nBits = std::popcount(mask >> nShift);
    }
    std::uint32_t Extract(std::uint32_t value) const
    {
        if (nBits == 0)
            return 0;
        const std::uint32_t v = (value & dwMask) >> nShift;
        // Wider fields keep their top 8 bits: a 10-bit value 0x3FF becomes 0xFF.
        if (nBits >= 8)
            return v >> (nBits - 8);
        // Replicate the top bits so that a full field becomes 255.
        std::uint32_t out = 0;
        int filled = 0;
        // Example with 5 bits: v = 16 repeats to binary 1000010000, shifted right by 2 to 132; v =
        // 31 gives 255.
        while (filled < 8) {
            out = (out << nBits) | v;
            filled += nBits;
        }
        return out >> (filled - 8);
    }
};

// Accepts only masks that are non-zero, fit in bitCount bits and form one contiguous run of set
// bits.
bool MasksAreSane(const std::array<std::uint32_t, 3>& masks, int bitCount)
{
    const std::uint64_t limit = (std::uint64_t(1) << bitCount) - 1;
    for (std::uint32_t m : masks) {
        if (m == 0 || m > limit)
            return false;
        // A mask is one run of set bits.
        const std::uint32_t shifted = m >> std::countr_zero(m);
        // Shifted down to bit 0, a run is 2^k - 1, so adding 1 shares no bits with it: 0x1F & 0x20
        // is 0, while 0x5 & 0x6 is 4.
        if ((shifted & (shifted + 1)) != 0)
            return false;
    }
    return true;
}

// Alpha is forced to 0xFF; each channel must already be in 0..255.
constexpr std::uint32_t Opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}
} // namespace

SPlantPixels DecodeBitmap(const QByteArray& file)
{
    const CByteReader in(file);
    if (!in.Has(0, kFileHeaderSize) || in.U16(0) != 19778) // "BM"
        return {};
    // Offset of the pixel array, kept in bytes 10 to 13 of the file header.
    const std::uint32_t pixelOffset = in.U32(10);
    const std::int64_t info = kFileHeaderSize;
    if (!in.Has(info, 4))
        return {};
    const std::uint32_t infoSize = in.U32(info);

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colorsUsed = 0;
    int paletteEntrySize = 4;
    if (infoSize == kCoreHeaderSize) {
        if (!in.Has(info, kCoreHeaderSize))
            return {};
        // Core headers hold an unsigned 16-bit width, a signed 16-bit height and three-byte colour
        // table entries.
        width = in.U16(info + 4);
        height = std::int16_t(in.U16(info + 6));
        bitCount = in.U16(info + 10);
        paletteEntrySize = 3;
    } else {
        if (infoSize < kInfoHeaderSize || !in.Has(info, infoSize))
            return {};
        width = std::int32_t(in.U32(info + 4));
        // Height is signed: a negative value means rows are stored top to bottom.
        height = std::int32_t(in.U32(info + 8));
        bitCount = in.U16(info + 14);
        compression = in.U32(info + 16);
        colorsUsed = in.U32(info + 32);
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    // Example: 8192 x 8192 is exactly 2^26 pixels and passes; 8193 x 8192 is refused.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        width * height > kMaxPixels)
        return {};

    const bool bitFields = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    // Bit fields are taken only at 16 or 32 bits; run-length and every other compression gives an
    // empty picture.
    if (compression != BI_RGB && !(bitFields && (bitCount == 16 || bitCount == 32)))
        return {};
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return {};
    }

    // Masks: inside a V2..V5 header, otherwise right after the 40-byte header.
    std::int64_t tableStart = info + infoSize;
    // Defaults when no masks are given: 5-5-5 for 16 bits and 8-8-8 for 32 bits. 24-bit and
    // indexed pictures never use them.
    std::array<std::uint32_t, 3> masks{0x7C00, 0x03E0, 0x001F};
    if (bitCount == 32)
        masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (bitFields) {
        std::int64_t maskAt = info + kInfoHeaderSize;
        // A plain 40-byte header keeps its masks after it, pushing the colour table and default
        // pixel start back by 12 or 16 bytes. Larger headers hold the masks inside and must be at
        // least 52 bytes long.
        if (infoSize == kInfoHeaderSize) {
            const int maskBytes = compression == BI_ALPHABITFIELDS ? 16 : 12;
            if (!in.Has(tableStart, maskBytes))
                return {};
            tableStart += maskBytes;
        } else if (infoSize < kInfoHeaderSize + 12) {
            return {};
        }
        // The masks sit at the same place in both layouts, right after the first 40 header bytes.
        masks = {in.U32(maskAt), in.U32(maskAt + 4), in.U32(maskAt + 8)};
        if (!MasksAreSane(masks, int(bitCount)))
            return {};
    }

    // Only indexed pictures need a colour table; a count beyond what the pixels can address
    // is a file that lies about itself.
    std::vector<std::uint32_t> palette;
    if (bitCount <= 8) {
        // Example: 4 bits allow 16 entries; colorsUsed 0 means all 16, and 17 is refused.
        const std::uint32_t maxColors = 1u << bitCount;
        const std::uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
        if (count > maxColors || !in.Has(tableStart, std::int64_t(count) * paletteEntrySize))
            return {};
        palette.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::int64_t e = tableStart + std::int64_t(i) * paletteEntrySize;
            // Entries are stored blue, green, red, with a pad byte in four-byte entries.
            palette[i] = Opaque(in.U8(e + 2), in.U8(e + 1), in.U8(e));
        }
        tableStart += std::int64_t(count) * paletteEntrySize;
    }

    // The pixels start where the file header says; writers that leave the offset at 0 put
    // them straight after the colour table.
    std::int64_t bits = pixelOffset == 0 ? tableStart : std::int64_t(pixelOffset);
    // A pixel offset pointing back into the headers is refused.
    if (bits < info + infoSize)
        return {};
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, rounded up to 96, so the stride
    // is 12 bytes.
    const std::int64_t stride = ((width * bitCount + 31) / 32) * 4;
    if (!in.Has(bits, stride * height))
        return {};

    SPlantPixels out;
    out.nWidth = int(width);
    out.nHeight = int(height);
    out.aArgb.resize(std::size_t(width * height));
    const SChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    // Indexes past a short colour table show as opaque black instead of reading beyond it.
    auto indexed = [&palette](std::uint32_t index) {
        return index < palette.size() ? palette[index] : 0xFF000000u;
    };
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* src = in.Bytes(bits + row * stride);
        // Bottom-up files store the lowest screen row first, so file row 0 goes to y = height - 1.
        const std::int64_t y = topDown ? row : height - 1 - row;
        std::uint32_t* dst = out.aArgb.data() + y * width;
        for (std::int64_t x = 0; x < width; ++x) {
            switch (bitCount) {
            case 1:
                // The leftmost pixel is in the high bit: x = 9 reads bit 6 of byte 1.
                dst[x] = indexed((src[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                // Even x takes the high nibble, odd x the low one.
                dst[x] = indexed((src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
                break;
            case 8:
                dst[x] = indexed(src[x]);
                break;
            case 16: {
                const std::uint32_t v = src[2 * x] | (std::uint32_t(src[2 * x + 1]) << 8);
                dst[x] = Opaque(red.Extract(v), green.Extract(v), blue.Extract(v));
                break;
            }
            case 24:
                // Stored blue, green, red.
                dst[x] = Opaque(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            case 32: {
                const std::uint8_t* p = src + 4 * x;
                const std::uint32_t v = p[0] | (std::uint32_t(p[1]) << 8) |
                                        (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
                // The screen bitmap has no transparency: the fourth byte is not shown.
                dst[x] = Opaque(red.Extract(v), green.Extract(v), blue.Extract(v));
                break;
            }
            }
        }
    }
    return out;
}

SPlantPixels LoadBitmapFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A picture larger than any plant picture could be is not read into memory at all.
    if (file.size() > kMaxPixels * 4 + (1 << 20))
        return {};
    return DecodeBitmap(file.readAll());
}

// An exact match is tried first. After that the folder's files, including hidden and system
// entries, are scanned, and the first case-insensitive match in list order is taken.
QString FindFileIgnoringCase(const QString& folder, const QString& name)
{
    QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    // With no match the plain joined path is returned, naming a file that does not exist yet.
    return dir.filePath(name);
}
