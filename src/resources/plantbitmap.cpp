#include "resources/plantbitmap.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <limits>

namespace {
// The picture is meant to be 320 x 200; no plant floor plan comes near this, and a header
// that claims more is not believed (nor is memory taken for it).
constexpr int kMaxSide = 8192;
constexpr qint64 kMaxFileBytes = qint64(kMaxSide) * kMaxSide * 4 + (1 << 20);

qint32 Le32(const QByteArray& b, int at)
{
    return qint32(quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
                  quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24);
}
} // namespace

QImage DecodeBitmap(const QByteArray& original)
{
    // Qt's reader refuses top-down bitmaps (a negative height), which common editors write:
    // they are read as bottom-up ones and turned over.
    QByteArray file = original;
    bool topDown = false;
    if (file.size() >= 26 && file.startsWith("BM") && Le32(file, 14) >= 40) {
        const qint32 height = Le32(file, 22);
        if (height == std::numeric_limits<qint32>::min())
            return QImage();
        if (height < 0) {
            topDown = true;
            const quint32 flipped = quint32(-height);
            for (int i = 0; i < 4; ++i)
                file[22 + i] = char((flipped >> (8 * i)) & 0xFF);
        }
    }
    QBuffer buffer;
    buffer.setData(file);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    // The format is fixed: a file that only calls itself a bitmap is not read as a PNG.
    QImageReader reader(&buffer, "bmp");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    image = image.convertToFormat(QImage::Format_RGB32);
    return topDown ? image.mirrored() : image;
}

QImage LoadBitmapFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return QImage();
    return DecodeBitmap(file.readAll());
}

QString FindFileIgnoringCase(const QString& folder, const QString& name)
{
    QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
}
