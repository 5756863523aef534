/*
 * Writes sample recording (.idn) and log (.ldn) files whose five channels follow a smooth daily
 * wave plus small jitter. Each row's values are formatted by Fields from Channel, which depends
 * only on the row and instrument indexes, so the same arguments always give the same bytes. Rows
 * build up in a byte buffer that is flushed to the file each time it passes 1 MiB.
 */
#include "reviewsamples.h"

#include "logging/logfile.h"

#include <QDateTime>
#include <QFile>

#include <cmath>

namespace {
double Channel(int nChannel, int nRow, int nInstrument)
{
    // One full sine cycle spans 1440 rows, and the instrument index shifts the phase so that
    // instruments differ.
    const double dDay = std::sin(nRow * 2 * M_PI / 1440.0 + nInstrument);
    const double dNoise = std::sin(nRow * 12.9898 + nInstrument) * 43758.5453;
    // Subtracting the floor keeps only the fractional part, so the jitter lies in [-0.5, 0.5).
    const double dJitter = dNoise - std::floor(dNoise) - 0.5;
    switch (nChannel) {
    case 0:
        return 21 + 3 * dDay + 0.3 * dJitter + nInstrument;
    case 1:
        return 45 - 10 * dDay + dJitter;
    case 2:
        return 9 + 2 * dDay + 0.2 * dJitter;
    case 3:
        return 1013 + 4 * dDay + 0.3 * dJitter;
    default:
        // Channel 4 and any higher index use the non-negative |dDay|, so the value stays within
        // about 0.25 to 0.65.
        return 0.4 + 0.2 * std::fabs(dDay) + 0.1 * dJitter;
    }
}

QByteArray Fields(int nRow, int nInstrument, const char* pszSep)
{
    static const char* const aFormat[5] = {"%.1f  C", "%.1f %%", "%.1f  C", "%.1f mBar",
                                           "%.2f m/s"};
    QByteArray out;
    for (int c = 0; c < 5; ++c) {
        if (c > 0)
            out += pszSep;
        // Now and then an instrument reports a status text in place of a value.
        if (c == 1 && nRow % 99991 == 50000)
            out += "_ofl %";
        else
            out += QString::asprintf(aFormat[c], Channel(c, nRow, nInstrument)).toLatin1();
    }
    return out;
}
} // namespace

bool WriteSampleRecording(const QString& path, int nRows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("USERCODE=CLEANROOM 2#SERIAL NUM=21070412#ADDRESS=007\r\r\n");
    const QDateTime start(QDate(2026, 12, 17), QTime(8, 0));
    QByteArray chunk;
    for (int r = 0; r < nRows; ++r) {
        chunk += start.addSecs(r).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1();
        chunk += '#' + Fields(r, 0, "#") + "\r\r\n";
        // Flushing past 1 MiB bounds memory no matter how many rows are asked for.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    // A failed write is reported through the file's error state, which is checked once at the end.
    return file.error() == QFile::NoError;
}

bool WriteSampleLog(const QString& path, int nSamples, int nInstruments)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    static const char* const aNames[] = {"CLEANROOM 1", "CLEANROOM 2", "WAREHOUSE", "DOCK",
                                         "LAB",         "BOILER",      "ROOF",      "ATRIUM"};
    const QDateTime start(QDate(2026, 12, 17), QTime(8, 0));
    QByteArray chunk;
    for (int s = 0; s < nSamples; ++s) {
        // Samples are 60 seconds apart, each a time line followed by one line per instrument.
        chunk += LogTimeLine(start.addSecs(60 * qint64(s))).toLatin1() + "\r\r\n";
        for (int i = 0; i < nInstruments; ++i)
            chunk += QByteArray(aNames[i % 8]) + QString::asprintf("(%.3d)#", i + 1).toLatin1() +
                     Fields(s, i, "#") + "#\r\r\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.error() == QFile::NoError;
}
