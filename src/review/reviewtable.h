#pragma once

#include "registry/dataitem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// The rows of a viewed file, held once: the file's bytes and, for every cell, its length and
// where it starts in them. A cell that follows the one before it on the same line (after one
// "#") stores no start of its own; a view asks for the texts of the cells it shows only.
// A table of lines (ResetLines) stores only where each row's line starts, 4 bytes a row, and
// splits a line into its cells when one of them is asked for; the last few rows split are kept.
// Not thread-safe: even the const readers update that small cache.
class CReviewTable
{
public:
    // How a column's stored text differs from its bytes in the file.
    enum : unsigned char
    {
        CLEAN_NONE = 0,
        CLEAN_DEGREE = 1, // every degree sign (0xB0) removed
        CLEAN_HASH = 2,   // every "#" removed (the last value of a log line)
    };

    void Reset(QByteArray bytes, const QStringList& aHeaders);
    void SetColumnCleanup(int nColumn, unsigned char nCleanup);
    // Column nColumn (> 0) always starts one byte after the end of the column before it: the
    // loader promises so, and the table keeps no start for it.
    void SetColumnFollows(int nColumn);

    // Loading: a new row of empty cells, then cells of the last row by column.
    void AppendRow();
    // value must lie inside the bytes given to Reset and be at most 255 bytes long.
    void SetCell(int nColumn, QByteArrayView value);
    void Reserve(qsizetype nRows);

    // A table of lines: each row is one line of the bytes, cut at 255 bytes and without its
    // trailing blanks, split at its first ColumnCount() - 1 "#" (at most MAX_LINE_COLUMNS).
    // aLineStart holds where each row's line starts, in ascending order, each inside the bytes.
    static constexpr int MAX_LINE_COLUMNS = 8;
    void ResetLines(QByteArray bytes, const QStringList& aHeaders, std::vector<quint32> aLineStart);
    const QByteArray& Bytes() const { return m_bytes; }

    qsizetype RowCount() const { return m_nRows; }
    int ColumnCount() const { return int(m_aHeaders.size()); }
    const QStringList& Headers() const { return m_aHeaders; }
    QString Header(int nColumn) const;

    // The stored text of a cell (cleanup applied); empty for a cell the file did not fill.
    QString Cell(qsizetype nRow, int nColumn) const;
    QByteArray CellBytes(qsizetype nRow, int nColumn) const;
    // Its number as data review counts it: ReviewValue of the stored text.
    double Value(qsizetype nRow, int nColumn) const;

    qsizetype MemoryBytes() const;

private:
    QByteArrayView Raw(qsizetype nRow, int nColumn) const;
    QByteArrayView LineCell(qsizetype nRow, int nColumn) const;

    // One split line: where each cell starts in the line and its length.
    struct SSplitLine
    {
        qsizetype nRow = -1;
        std::array<quint8, MAX_LINE_COLUMNS> aStart{};
        std::array<quint8, MAX_LINE_COLUMNS> aLength{};
    };
    static constexpr size_t SPLIT_CACHE = 64; // rows kept split, a screenful and more

    QByteArray m_bytes;
    QStringList m_aHeaders;
    std::vector<unsigned char> m_aCleanup;
    qsizetype m_nRows = 0;
    std::vector<int> m_aStartSlot;  // per column: its slot among a row's starts, -1 when it follows
    int m_nStarts = 0;              // starts stored per row
    std::vector<quint32> m_aOffset; // row-major, m_nStarts per row
    std::vector<quint8> m_aLength;  // row-major, ColumnCount() per row
    bool m_bLines = false;
    std::vector<quint32> m_aLineStart; // a table of lines: where each row's line starts
    mutable std::array<SSplitLine, SPLIT_CACHE> m_aSplit;
};

// A line of a viewed file as the readers take it: cut at 255 bytes, without trailing blanks.
QByteArrayView ReviewLine(QByteArrayView bytes, qsizetype nStart);

// The status texts an instrument sends in place of a value.
bool HasStatusText(QByteArrayView text);
// A value text as data review counts it: -999 for a status text, else its leading decimal
// number (after leading blanks, with sign, fraction and exponent), 0 when it has none.
double ReviewValue(QByteArrayView text);

// The outcome of opening a file for a viewer.
enum class ELoadStatus
{
    Ok,
    CannotOpen,
    InvalidFormat, // a recording whose first line lacks one of its three keys
    TooLarge,      // beyond the 4 GB the row offsets can address
};

// Called now and then while rows are read: bytes done and total. Returning false cancels.
using FLoadProgress = std::function<bool(qint64, qint64)>;

// The first line of a recording: "USERCODE=%s#SERIAL NUM=%s#ADDRESS=%s".
struct SRecordHeader
{
    QString strUserCode;
    QString strSerialNum;
    QString strAddress;
};
// The header fields by the positions of their keys; false when a key is missing.
bool ParseRecordHeader(QByteArrayView line, SRecordHeader& header);

// Row r of a loaded recording as the data row record, made when asked for: the table keeps no
// record per row.
CDataItem RecordRow(const CReviewTable& table, qsizetype nRow);

// "Date Time", "Temperature", "Humidity", "Dew Point", "Pressure", "Speed".
QStringList RecordTableHeaders();
// A recording (.idn): the header, then one row per data line (time and five channels split at
// the first five "#", degree signs removed). Lines are cut at 255 bytes; blank lines skipped.
ELoadStatus LoadRecordFile(const QString& path, CReviewTable& table, SRecordHeader& header,
                           const FLoadProgress& progress = {});

// A log (.ldn): "Date Time", then per instrument N + " (Temp)", " (Humid)", " (Dew Pt)",
// " (Press)", " (Speed)"; the temperature and dew-point texts without degree signs.
struct SLogLoadInfo
{
    QStringList aInstruments;
    int nMismatchedBlocks = 0;
    int nLongLines = 0;
};
ELoadStatus LoadLogFile(const QString& path, CReviewTable& table, SLogLoadInfo& info,
                        const FLoadProgress& progress = {});
