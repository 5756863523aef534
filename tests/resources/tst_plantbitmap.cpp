/*
 * Builds bitmap files byte by byte in memory and checks what DecodeBitmap, LoadBitmapFile and
 * FindFileIgnoringCase make of them. MakeBmp lays out the file header, info header, optional mask
 * words, colour table and padded pixel rows from an SBmpLayout. MakeRle reuses those headers and
 * swaps the rows for run-length codes. Data-driven rows feed each file to the decoder and compare
 * every pixel, read top row first by PixelsOf, with the expected picture. Other rows damage single
 * header fields and demand a null image, or at least no picture larger than the one claimed.
 */
#include "resources/plantbitmap.h"

#include <QtTest>

#include <cstdint>
#include <vector>

namespace {
using Pixels = std::vector<std::uint32_t>;

// The 3 x 2 test picture, top row first: red, green, blue / white, black, grey.
const Pixels kPicture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
// Same six colours in the same order as kPicture, so a pixel's palette index equals its position
// in the picture; 1 bit addresses only the first two, red and green, which is why the 1 bpp rows
// use kTwoColours.
const Pixels kPalette = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};

// Writes the low 16 bits of v little-endian, low byte first, as the format stores its fields; the
// bytes must already exist, which MakeBmp ensures by sizing the array first.
void Put16(QByteArray& b, int offset, std::uint32_t v)
{
    b[offset] = char(v & 0xFF);
    b[offset + 1] = char((v >> 8) & 0xFF);
}
// Two 16-bit halves, low half first: 0x00014E20 gives the bytes 20 4E 01 00.
void Put32(QByteArray& b, int offset, std::uint32_t v)
{
    Put16(b, offset, v & 0xFFFF);
    Put16(b, offset + 2, v >> 16);
}

// The defaults describe the plain 3 x 2, 24 bpp, bottom-up picture with a 40-byte info header.
struct SBmpLayout
{
    int nBits = 24;
    int nInfoSize = 40;
    std::uint32_t dwCompression = 0;
    bool bTopDown = false;
    // Red, green, blue in that order; empty means the 5-5-5 or 8-8-8 defaults are used for packing
    // and no mask words are written.
    std::vector<std::uint32_t> aMasks; // bit fields
    // Zero means a full table of 1 << nBits entries for indexed formats; the value is also written
    // as the colours-used field.
    int nColorsUsed = 0;
    int nWidth = 3;
    int nHeight = 2;
    // Read top row first, nWidth * nHeight entries; for indexed formats every colour must be in
    // kPalette.
    const Pixels* pPixels = &kPicture;
};

// Keeps the top bits of an 8-bit channel and moves them to the mask's lowest set bit: 0xFF into
// 0xF800 keeps 0x1F and lands as 0xF800; 0x80 into 0x7C00 gives 0x10 << 10. Masks over 8 bits wide
// get the 8 bits at their low end; an empty mask gives 0.
std::uint32_t PackField(std::uint32_t value8, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::min(std::popcount(mask), 8);
    return ((value8 >> (8 - bits)) << shift) & mask;
}

// Writes a bitmap file the way the common writers do; pixels must be palette colours for
// indexed formats.
QByteArray MakeBmp(const SBmpLayout& s)
{
    const bool indexed = s.nBits <= 8;
    const int colours = indexed ? (s.nColorsUsed ? s.nColorsUsed : 1 << s.nBits) : 0;
    // Only a 40-byte header needs separate mask words after it; a larger header holds them inside.
    const bool masksAfterHeader = !s.aMasks.empty() && s.nInfoSize == 40;
    // Worked: a 40-byte header ends at 54; with three mask words after it, at 66.
    const int headerEnd = 14 + s.nInfoSize + (masksAfterHeader ? 4 * int(s.aMasks.size()) : 0);
    // A 12-byte header stores table entries as 3 bytes, others as 4: 16 colours take 48 or 64
    // bytes.
    const int paletteBytes = colours * (s.nInfoSize == 12 ? 3 : 4);
    const int offset = headerEnd + paletteBytes;
    // Rows pad to a multiple of 4 bytes: 3 pixels at 24 bits need 9 bytes and take 12; 9 pixels at
    // 1 bit and 3 at 4 bits each take 4.
    const int stride = ((s.nWidth * s.nBits + 31) / 32) * 4;
    // Zero-filled, so padding, unset fields and each table entry's fourth byte stay 0, and the 1-
    // and 4-bit cases can OR into their bytes. Default layout: 54 + 2 * 12 = 78 bytes.
    QByteArray b(offset + stride * s.nHeight, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, b.size());
    Put32(b, 10, offset);
    Put32(b, 14, s.nInfoSize);
    // The 12-byte header holds only 16-bit width, height, planes and bit count.
    if (s.nInfoSize == 12) {
        Put16(b, 18, s.nWidth);
        Put16(b, 20, s.nHeight);
        Put16(b, 22, 1);
        Put16(b, 24, s.nBits);
    } else {
        Put32(b, 18, s.nWidth);
        // A negative height marks rows stored top first.
        Put32(b, 22, std::uint32_t(s.bTopDown ? -s.nHeight : s.nHeight));
        Put16(b, 26, 1);
        Put16(b, 28, s.nBits);
        Put32(b, 30, s.dwCompression);
        Put32(b, 46, s.nColorsUsed);
        // Both branches give byte 54: right after a 40-byte header, or the mask fields inside a
        // larger one.
        for (std::size_t i = 0; i < s.aMasks.size(); ++i)
            Put32(b, (masksAfterHeader ? 14 + s.nInfoSize : 54) + 4 * int(i), s.aMasks[i]);
    }
    // Entries are written blue, green, red; those past the six palette colours stay black, so a
    // full 8-bit table has 250 black entries.
    for (int i = 0; i < colours; ++i) {
        const std::uint32_t c = i < int(kPalette.size()) ? kPalette[i] : 0;
        const int at = headerEnd + i * (s.nInfoSize == 12 ? 3 : 4);
        b[at] = char(c & 0xFF);
        b[at + 1] = char((c >> 8) & 0xFF);
        b[at + 2] = char((c >> 16) & 0xFF);
    }
    // With no masks given, 16-bit pixels are packed 5-5-5 and 32-bit 8-8-8.
    std::vector<std::uint32_t> masks = s.aMasks;
    if (masks.empty())
        masks = s.nBits == 16 ? std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}
                              : std::vector<std::uint32_t>{0xFF0000, 0xFF00, 0xFF};
    for (int y = 0; y < s.nHeight; ++y) {
        // Bottom-up files store the picture's last row first: with height 2, picture row 0 goes to
        // stored row 1.
        const int row = s.bTopDown ? y : s.nHeight - 1 - y;
        const int base = offset + row * stride;
        for (int x = 0; x < s.nWidth; ++x) {
            const std::uint32_t c = (*s.pPixels)[std::size_t(y * s.nWidth + x)];
            // The last matching entry wins; a colour missing from kPalette falls back to index 0.
            std::uint32_t index = 0;
            for (std::size_t i = 0; i < kPalette.size(); ++i)
                if (kPalette[i] == c)
                    index = std::uint32_t(i);
            const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
            switch (s.nBits) {
            case 1:
                // First pixel in the highest bit: x = 8 sets bit 7 of the row's second byte.
                b[base + x / 8] = char(b[base + x / 8] | (index << (7 - x % 8)));
                break;
            case 4:
                // Even x in the high nibble, odd x in the low one.
                b[base + x / 2] = char(b[base + x / 2] | (index << (x % 2 ? 0 : 4)));
                break;
            case 8:
                b[base + x] = char(index);
                break;
            case 16:
                Put16(b, base + 2 * x,
                      PackField(r, masks[0]) | PackField(g, masks[1]) | PackField(bl, masks[2]));
                break;
            case 24:
                // 24-bit pixels are stored blue, green, red.
                b[base + 3 * x] = char(bl);
                b[base + 3 * x + 1] = char(g);
                b[base + 3 * x + 2] = char(r);
                break;
            case 32:
                Put32(b, base + 4 * x,
                      PackField(r, masks[0]) | PackField(g, masks[1]) | PackField(bl, masks[2]));
                break;
            }
        }
    }
    return b;
}

// Rows of palette indices, run-length encoded (one run per pixel), bottom row first, in place
// of the pixels of an indexed bitmap.
QByteArray MakeRle(int bits, const Pixels& pixels)
{
    // Borrows the headers and colour table of a default 3 x 2 indexed file; its pixel rows are cut
    // off below.
    SBmpLayout layout;
    layout.nBits = bits;
    QByteArray b = MakeBmp(layout);
    // The offset's low two bytes are enough here: 8 bits give 14 + 40 + 1024 = 1078.
    const int offset = int(std::uint8_t(b[10])) | int(std::uint8_t(b[11])) << 8;
    b.truncate(offset);
    QByteArray rle;
    for (int y = layout.nHeight - 1; y >= 0; --y) {
        for (int x = 0; x < layout.nWidth; ++x) {
            const std::uint32_t c = pixels[std::size_t(y * layout.nWidth + x)];
            int index = 0;
            for (std::size_t i = 0; i < kPalette.size(); ++i)
                if (kPalette[i] == c)
                    index = int(i);
            // Each pixel as its own run of length 1; with 4 bits the index goes in the high
            // nibble, the only one a run of 1 uses.
            rle += char(1);
            rle += char(bits == 4 ? index << 4 : index);
        }
        // Every row ends with 0,0 except the last written, picture row 0, which ends with 0,1 to
        // close the picture.
        rle += QByteArray(y == 0 ? "\x00\x01" : "\x00\x00", 2);
    }
    b += rle;
    // The file size is rewritten because the data changed length; compression 1 marks 8-bit runs,
    // 2 the 4-bit ones, and byte 34 gets the encoded size.
    Put32(b, 2, b.size());
    Put32(b, 30, bits == 4 ? 2 : 1);
    Put32(b, 34, rle.size());
    return b;
}

// 16-bit fields lose the low bits of each colour; Qt widens them back by shifting.
const Pixels kPicture555 = {0xFFF80000, 0xFF00F800, 0xFF0000F8, 0xFFF8F8F8, 0xFF000000, 0xFF808080};
// 5-6-5 keeps one more bit of green, so green 0xFF comes back as 0xFC where 5-5-5 gives 0xF8; grey
// 0x80 survives both, its low bits being zero.
const Pixels kPicture565 = {0xFFF80000, 0xFF00FC00, 0xFF0000F8, 0xFFF8FCF8, 0xFF000000, 0xFF808080};
// Only red and green, indices 0 and 1, so it fits one bit per pixel.
const Pixels kTwoColours = {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00};
// Top row first, left to right, the order of the expected lists.
Pixels PixelsOf(const QImage& image)
{
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y));
    return pixels;
}
} // namespace

// Lets Pixels travel in QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Pixels)

class tst_PlantBitmap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesBitmapVariants_data();
    void decodesBitmapVariants();
    void brokenFilesGiveAnEmptyPicture_data();
    void brokenFilesGiveAnEmptyPicture();
    void damagedFilesGiveAtMostThePictureTheyClaim_data();
    void damagedFilesGiveAtMostThePictureTheyClaim();
    void shippedPlantPictureIsReadable();
    void plantFileIsFoundWhateverItsCase();
};

// s carries over from row to row and only s = {} resets it, so each row changes one thing: the 4
// bpp row keeps the 6-colour table, and the 12-byte header row returns to the full 16.
void tst_PlantBitmap::decodesBitmapVariants_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Pixels>("expected");

    auto row = [](const char* name, const SBmpLayout& layout, const Pixels& expected) {
        QTest::newRow(name) << MakeBmp(layout) << expected;
    };
    SBmpLayout s;
    row("24 bpp bottom-up", s, kPicture);
    s.bTopDown = true;
    row("24 bpp top-down", s, kPicture);
    s = {};
    s.nBits = 32;
    row("32 bpp", s, kPicture);
    // Compression 3 with red in the low byte checks that the masks are read instead of assumed.
    s.dwCompression = 3;
    s.aMasks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    row("32 bpp bit fields, red in the low byte", s, kPicture);
    s = {};
    s.nBits = 16;
    row("16 bpp 5-5-5", s, kPicture555);
    s.dwCompression = 3;
    s.aMasks = {0xF800, 0x07E0, 0x001F};
    row("16 bpp bit fields 5-6-5", s, kPicture565);
    // A 124-byte header carries the masks inside itself, at byte 54.
    s.nInfoSize = 124;
    s.bTopDown = true;
    row("16 bpp 5-6-5 masks inside a V5 header, top-down", s, kPicture565);
    s = {};
    s.nBits = 8;
    row("8 bpp full colour table", s, kPicture);
    s.nColorsUsed = 6;
    row("8 bpp colour table of the colours used", s, kPicture);
    s.nBits = 4;
    row("4 bpp", s, kPicture);
    s.nInfoSize = 12;
    s.nColorsUsed = 0;
    row("4 bpp with the old 12-byte header", s, kPicture);
    s = {};
    s.nBits = 1;
    s.pPixels = &kTwoColours;
    row("1 bpp", s, kTwoColours);
    // Width 9 at 1 bit: the ninth pixel lands in the second byte of a 4-byte row.
    s.nWidth = 9;
    s.nHeight = 1;
    static const Pixels nine = {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000,
                                0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00};
    s.pPixels = &nine;
    row("1 bpp row spanning two bytes", s, nine);
    QTest::newRow("8 bpp run-length compressed") << MakeRle(8, kPicture) << kPicture;
    QTest::newRow("4 bpp run-length compressed") << MakeRle(4, kPicture) << kPicture;
}

void tst_PlantBitmap::decodesBitmapVariants()
{
    QFETCH(QByteArray, file);
    QFETCH(Pixels, expected);
    const QImage image = DecodeBitmap(file);
    QVERIFY(!image.isNull());
    QCOMPARE(PixelsOf(image), expected);
}

void tst_PlantBitmap::brokenFilesGiveAnEmptyPicture_data()
{
    QTest::addColumn<QByteArray>("file");
    // Default 78-byte 24 bpp file; each row below breaks one thing in it.
    const QByteArray good = MakeBmp({});
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only the magic") << QByteArray("BM");
    QTest::newRow("file header only") << good.left(14);
    QTest::newRow("not BM") << QByteArray("PK").append(good.mid(2));
    QTest::newRow("info header cut short") << good.left(30);

    // Copy of good with one field overwritten, 4 bytes wide or 2 when size is 2.
    auto patched = [&good](int offset, std::uint32_t value, int size = 4) {
        QByteArray b = good;
        if (size == 4)
            Put32(b, offset, value);
        else
            Put16(b, offset, value);
        return b;
    };
    // Byte 22 is the height field; 18 is the width, 14 the header size, 28 the bit count, 30 the
    // compression.
    QTest::newRow("huge width and height") << patched(22, 0x7FFFFFFF);
    QTest::newRow("zero width") << patched(18, 0);
    // 0xFFFFFFFD reads as -3 in the signed field.
    QTest::newRow("negative width") << patched(18, 0xFFFFFFFD);
    QTest::newRow("most negative height") << patched(22, 0x80000000);
    QTest::newRow("info header larger than the file") << patched(14, 100000);
    QTest::newRow("unknown header size") << patched(14, 20);
    QTest::newRow("run-length compression") << patched(30, 1);
    QTest::newRow("unknown compression") << patched(30, 99);
    QTest::newRow("2 bits per pixel") << patched(28, 2, 2);
    QTest::newRow("bit fields on 24 bits") << patched(30, 3);

    SBmpLayout indexed;
    indexed.nBits = 8;
    QByteArray lies = MakeBmp(indexed);
    // Colours used raised to 300 where 8 bits index at most 256.
    Put32(lies, 46, 300);
    QTest::newRow("more colours than 8 bits address") << lies;
    // Keeps 154 bytes, only 100 of the 1024-byte colour table.
    QByteArray shortTable = MakeBmp(indexed).left(14 + 40 + 100);
    QTest::newRow("colour table cut short") << shortTable;
}

void tst_PlantBitmap::brokenFilesGiveAnEmptyPicture()
{
    QFETCH(QByteArray, file);
    QVERIFY(DecodeBitmap(file).isNull());
}

void tst_PlantBitmap::damagedFilesGiveAtMostThePictureTheyClaim_data()
{
    // Qt's reader keeps what it could read of these (the rest of the picture black) rather
    // than nothing; what matters is that nothing larger than claimed comes out, and no crash.
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = MakeBmp({});
    auto patched = [&good](int offset, std::uint32_t value) {
        QByteArray b = good;
        Put32(b, offset, value);
        return b;
    };
    QTest::newRow("pixels cut short") << good.left(good.size() - 1);
    QTest::newRow("pixel offset past the end") << patched(10, 0x7FFFFFF0);
    QTest::newRow("pixel offset inside the header") << patched(10, 20);
    // Width 3000 with data for 3 pixels per row; 3000 is also the largest width the check below
    // accepts.
    QTest::newRow("width larger than the data") << patched(18, 3000);
    SBmpLayout fields;
    fields.nBits = 16;
    fields.dwCompression = 3;
    // Green mask 0; the next rows give blue a bit above 16 and then a mask with gaps, 0x15.
    fields.aMasks = {0xF800, 0, 0x001F};
    QTest::newRow("empty colour mask") << MakeBmp(fields);
    fields.aMasks = {0xF800, 0x07E0, 0x10001};
    QTest::newRow("mask wider than the pixel") << MakeBmp(fields);
    fields.aMasks = {0xF800, 0x07E0, 0x0015};
    QTest::newRow("mask with holes") << MakeBmp(fields);
}

void tst_PlantBitmap::damagedFilesGiveAtMostThePictureTheyClaim()
{
    QFETCH(QByteArray, file);
    const QImage image = DecodeBitmap(file);
    // Null, or no larger than the claimed 3000 x 2; none of these rows changes the height of 2.
    QVERIFY(image.isNull() || (image.width() <= 3000 && image.height() <= 2));
}

void tst_PlantBitmap::shippedPlantPictureIsReadable()
{
    const QString path = QStringLiteral(SV_BIN_DIR "/Plant.bmp");
    // The test is skipped, not failed, when the picture is absent.
    if (!QFileInfo::exists(path))
        QSKIP("the demo plant picture is made by the stratovue_files target");
    QCOMPARE(LoadBitmapFile(path).size(), QSize(320, 200));
}

void tst_PlantBitmap::plantFileIsFoundWhateverItsCase()
{
    // A fresh folder holding only PLANT.BMP, so the search has nothing else to find.
    QTemporaryDir dir;
    QFile file(dir.filePath("PLANT.BMP"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(MakeBmp({}));
    file.close();
    // The found path must keep the name as it is on disk, upper case.
    const QString found = FindFileIgnoringCase(dir.path(), QLatin1String(PLANT_BITMAP));
    QCOMPARE(QFileInfo(found).fileName(), QString("PLANT.BMP"));
    QCOMPARE(LoadBitmapFile(found).width(), 3);
    // For a name not in the folder, whatever path comes back must load as a null image.
    QVERIFY(LoadBitmapFile(FindFileIgnoringCase(dir.path(), "other.bmp")).isNull());
}

QTEST_GUILESS_MAIN(tst_PlantBitmap)
#include "tst_plantbitmap.moc"
