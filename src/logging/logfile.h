#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The log file (.ldn) of a timed logging run: no header, a sequence of sample blocks, each a
// time line and one line per logged instrument. Lines reach the disk as text + CR CR LF, in
// the 8-bit code page the instruments' texts use (Latin-1 here).

inline constexpr QLatin1StringView LOG_TIME_PREFIX("DATE-TIME: ");
// The longest line a reader takes; longer lines are cut there (the writer's stay far below).
inline constexpr int LOG_MAX_LINE = 255;
inline constexpr int LOG_CHANNELS = 5;
// "---": a channel that is not logged, or an instrument offline at the sample.
inline constexpr QLatin1StringView LOG_NOT_LOGGED("---");

// "DATE-TIME: %Y/%m/%d %H:%M:00": the sample time cut to the minute.
QString LogTimeLine(const QDateTime& time);
// "%s(%s)#" then the five channel texts, each followed by "#". Channels not logged are given
// as LOG_NOT_LOGGED by the caller.
QString LogInstrumentLine(const QString& strUserCode, const QString& strAddress,
                          const QStringList& aChannels);

// Empties the file (creates it when missing). False when it cannot be opened.
bool TruncateLogFile(const QString& path);
// Opens for appending, writes the time line and the instrument lines, closes. The block is
// written with one write so a reader never sees half a block where the disk allows it.
bool AppendLogBlock(const QString& path, const QString& timeLine, const QStringList& aInstrLines);

// Reader. Values are handed out as views into the bytes the reader was given, so a caller can
// keep offsets instead of copies.
class ILogRowSink
{
public:
    virtual ~ILogRowSink() = default;
    // Once, before the first row: the names of the instruments of the first block.
    virtual void OnInstruments(const QList<QByteArrayView>& aNames) = 0;
    // A time line: a new row with its time text.
    virtual void OnRow(QByteArrayView time) = 0;
    // Value column nColumn (1 to 5 × instruments) of the current row. The fifth value of an
    // instrument line still holds any "#" the rest of its line had: the caller drops them
    // (RemoveLogSeparators) when it reads the text.
    virtual void OnValue(int nColumn, QByteArrayView value) = 0;
};

struct SLogReadResult
{
    int nInstruments = 0;
    qsizetype nRows = 0;
    int nLongLines = 0;        // lines cut at LOG_MAX_LINE
    int nMismatchedBlocks = 0; // blocks with fewer or more instrument lines than the first
};

// Interprets the whole file content: the instrument set from the first block, then one row
// per time line; values by position only.
SLogReadResult ReadLog(QByteArrayView bytes, ILogRowSink& sink);

// The fifth value as stored: the rest of the line without any "#".
QByteArray RemoveLogSeparators(QByteArrayView value);
