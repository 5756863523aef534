/*
 * Writes and reads the instrument log. A block is one time line followed by one line per
 * instrument; each instrument line holds the user code and address, then the channel values, each
 * followed by '#'. AppendLogBlock writes one block in Latin-1 with CRLF endings passed through
 * ToTextMode, and cuts the file back if the write falls short. ReadLog scans the bytes twice with
 * CLineCursor. The first pass takes the instrument names of the first block as the columns. The
 * second pass hands each block's time and values to an ILogRowSink, counting cut lines and blocks
 * of the wrong length.
 */
#include "logging/logfile.h"

#include "base/textfile.h"

#include <QFile>

namespace {

// One physical line, cut at LOG_MAX_LINE, without trailing white space.
struct SLine
{
    QByteArrayView text;
    bool bCut = false;
};

class CLineCursor
{
public:
    explicit CLineCursor(QByteArrayView bytes) : m_bytes(bytes) {}

    // A line "abc  \r\n" yields "abc". A line longer than LOG_MAX_LINE is cut to that length
    // before trailing spaces are trimmed, and bCut reports it. The position moves past the
    // newline, so a last line without a newline is still returned once.
    bool Next(SLine& line)
    {
        if (m_nPos >= m_bytes.size())
            return false;
        qsizetype end = m_bytes.indexOf('\n', m_nPos);
        if (end < 0)
            end = m_bytes.size();
        qsizetype len = end - m_nPos;
        line.bCut = len > LOG_MAX_LINE;
        if (line.bCut)
            len = LOG_MAX_LINE;
        const char* p = m_bytes.data() + m_nPos;
        while (len > 0 && IsTrailingSpace(p[len - 1]))
            --len;
        line.text = QByteArrayView(p, len);
        m_nPos = end + 1;
        return true;
    }

private:
    static bool IsTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    QByteArrayView m_bytes;
    qsizetype m_nPos = 0;
};

bool IsTimeLine(QByteArrayView line)
{
    return line.startsWith(QByteArrayView(LOG_TIME_PREFIX.data(), LOG_TIME_PREFIX.size()));
}

QByteArrayView NameOf(QByteArrayView line)
{
    // The name is everything before the first '#': "T1(12)#..." gives "T1(12)", and a line without
    // '#' is its own name.
    const qsizetype hash = line.indexOf('#');
    return hash < 0 ? line : line.first(hash);
}

} // namespace

QString LogTimeLine(const QDateTime& time)
{
    return LOG_TIME_PREFIX + time.toString(QStringLiteral("yyyy/MM/dd HH:mm:00"));
}

QString LogInstrumentLine(const QString& strUserCode, const QString& strAddress,
                          const QStringList& aChannels)
{
    // Each value is followed by '#', and channels missing from aChannels are filled with
    // LOG_NOT_LOGGED. With user code "T1", address "12" and one channel "21.5", the line starts
    // "T1(12)#21.5#".
    QString line = strUserCode + u'(' + strAddress + QStringLiteral(")#");
    for (int c = 0; c < LOG_CHANNELS; ++c)
        line += (c < aChannels.size() ? aChannels.at(c) : QString(LOG_NOT_LOGGED)) + u'#';
    return line;
}

bool TruncateLogFile(const QString& path)
{
    QFile file(path);
    // Opening with Truncate creates the file or empties it. False means it could not be opened.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool AppendLogBlock(const QString& path, const QString& timeLine, const QStringList& aInstrLines)
{
    // toLatin1 turns characters outside Latin-1 into '?'.
    QByteArray block = timeLine.toLatin1() + "\r\n";
    for (const QString& line : aInstrLines)
        block += line.toLatin1() + "\r\n";
    const QByteArray bytes = ToTextMode(block);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The size before the append is the length the file is cut back to on failure.
    const qint64 before = file.size();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // A full disk may take part of the block: cut the file back to its last whole block so
    // no reader meets a half line.
    if (!written)
        file.resize(before);
    file.close();
    // The file's error state is checked after close, so an error raised while closing also makes
    // the result false.
    return written && file.error() == QFile::NoError;
}

SLogReadResult ReadLog(QByteArrayView bytes, ILogRowSink& sink)
{
    SLogReadResult result;
    SLine line;

    // First pass: the instruments of the first block define the columns of the whole file.
    QList<QByteArrayView> aNames;
    {
        CLineCursor cursor(bytes);
        bool bInBlock = false;
        // Lines before the first time line are skipped, and the pass stops at the second time
        // line.
        while (cursor.Next(line)) {
            if (IsTimeLine(line.text)) {
                if (bInBlock)
                    break;
                bInBlock = true;
            } else if (bInBlock && !line.text.isEmpty()) {
                aNames.append(NameOf(line.text));
            }
        }
    }
    // The names are views into `bytes`, so the buffer must outlive the sink's use of them.
    result.nInstruments = int(aNames.size());
    sink.OnInstruments(aNames);

    // Second pass: rows.
    CLineCursor cursor(bytes);
    bool bInBlock = false;
    int nLinesInBlock = 0;
    // A block with 3 instrument lines under 2 columns counts as one mismatch. The lambda also runs
    // after the loop, for the last block.
    auto closeBlock = [&] {
        if (bInBlock && nLinesInBlock != result.nInstruments)
            ++result.nMismatchedBlocks;
    };
    while (cursor.Next(line)) {
        if (line.bCut)
            ++result.nLongLines;
        if (IsTimeLine(line.text)) {
            closeBlock();
            bInBlock = true;
            nLinesInBlock = 0;
            ++result.nRows;
            sink.OnRow(line.text.sliced(LOG_TIME_PREFIX.size()));
            continue;
        }
        // Blank lines carry nothing; a file edited by hand may have some.
        if (!bInBlock || line.text.isEmpty())
            continue;
        // Extra lines still count towards the mismatch check, but they emit no values.
        const int k = nLinesInBlock++;
        if (k >= result.nInstruments)
            continue; // no columns exist for the extra lines of a longer block
        QByteArrayView rest = line.text;
        qsizetype hash = rest.indexOf('#');
        // Values start after the first '#'; a line without '#' passes an empty value for every
        // channel.
        rest = hash < 0 ? QByteArrayView() : rest.sliced(hash + 1);
        for (int c = 0; c < LOG_CHANNELS; ++c) {
            QByteArrayView value;
            if (c < LOG_CHANNELS - 1) {
                hash = rest.indexOf('#');
                value = hash < 0 ? rest : rest.first(hash);
                rest = hash < 0 ? QByteArrayView() : rest.sliced(hash + 1);
            } else {
                value = rest;
            }
            // Column 0 is the time, so instrument k, channel c goes to column LOG_CHANNELS*k + c +
            // 1. The last channel takes everything left: for "T1(12)#a#...#e#" it receives "e#".
            sink.OnValue(LOG_CHANNELS * k + c + 1, value);
        }
    }
    closeBlock();
    return result;
}

// Removes every '#': "e#" becomes "e".
QByteArray RemoveLogSeparators(QByteArrayView value)
{
    QByteArray out = value.toByteArray();
    out.replace("#", "");
    return out;
}
