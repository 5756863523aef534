#include "review/reviewtable.h"

#include "logging/logfile.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char DEGREE = '\xB0';
constexpr int MAX_LINE = 255;
constexpr qsizetype PROGRESS_EVERY = 1 << 16; // rows between two progress calls

bool IsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArrayView TrimTrailing(QByteArrayView text)
{
    qsizetype len = text.size();
    while (len > 0 && IsTrailingSpace(text[len - 1]))
        --len;
    return text.first(len);
}

// The whole file in memory; CannotOpen / TooLarge as the status says.
ELoadStatus ReadWholeFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ELoadStatus::CannotOpen;
    if (file.size() > qint64(std::numeric_limits<quint32>::max()))
        return ELoadStatus::TooLarge;
    bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return ELoadStatus::CannotOpen;
    return ELoadStatus::Ok;
}

bool IsBlank(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (!IsTrailingSpace(p[i]))
            return false;
    return true;
}

} // namespace

QByteArrayView ReviewLine(QByteArrayView bytes, qsizetype nStart)
{
    const char* p = bytes.data() + nStart;
    const qsizetype nAvail = std::min<qsizetype>(bytes.size() - nStart, MAX_LINE);
    const void* pEnd = nAvail > 0 ? std::memchr(p, '\n', size_t(nAvail)) : nullptr;
    const qsizetype len =
        pEnd ? static_cast<const char*>(pEnd) - p : std::max<qsizetype>(nAvail, 0);
    return TrimTrailing(QByteArrayView(p, len));
}

void CReviewTable::Reset(QByteArray bytes, const QStringList& aHeaders)
{
    m_bytes = std::move(bytes);
    m_aHeaders = aHeaders;
    m_aCleanup.assign(aHeaders.size(), CLEAN_NONE);
    m_aStartSlot.resize(aHeaders.size());
    for (qsizetype c = 0; c < aHeaders.size(); ++c)
        m_aStartSlot[size_t(c)] = int(c);
    m_nStarts = int(aHeaders.size());
    m_nRows = 0;
    m_aOffset.clear();
    m_aLength.clear();
    m_pMapped.reset(); // after the bytes that may point into it
    m_bLines = false;
    m_aLineStart.clear();
    for (SSplitLine& split : m_aSplit)
        split.nRow = -1;
}

void CReviewTable::ResetLines(QByteArray bytes, const QStringList& aHeaders,
                              std::shared_ptr<QFile> pMapped)
{
    Q_ASSERT(!aHeaders.isEmpty() && aHeaders.size() <= MAX_LINE_COLUMNS);
    Reset(std::move(bytes), aHeaders.mid(0, MAX_LINE_COLUMNS));
    m_pMapped = std::move(pMapped);
    m_bLines = true;
}

void CReviewTable::AppendLine(qsizetype nStart)
{
    if (!m_bLines || nStart < 0 || nStart >= m_bytes.size())
        return;
    m_aLineStart.push_back(quint32(nStart));
    ++m_nRows;
}

QByteArrayView CReviewTable::LineCell(qsizetype nRow, int nColumn) const
{
    const char* pLine = m_bytes.constData() + m_aLineStart[size_t(nRow)];
    SSplitLine& split = m_aSplit[size_t(nRow) % SPLIT_CACHE];
    if (split.nRow != nRow) {
        // The fields of the line, split at its first "#"s as the loader of stored cells does.
        const QByteArrayView line = ReviewLine(m_bytes, m_aLineStart[size_t(nRow)]);
        split.nRow = nRow;
        split.aStart.fill(0);
        split.aLength.fill(0);
        const int nLast = ColumnCount() - 1;
        QByteArrayView rest = line;
        bool bEnded = false;
        for (int c = 0; c < nLast && !bEnded; ++c) {
            split.aStart[size_t(c)] = quint8(rest.data() - line.data());
            const qsizetype hash = rest.indexOf('#');
            bEnded = hash < 0;
            split.aLength[size_t(c)] = quint8(bEnded ? rest.size() : hash);
            if (!bEnded)
                rest = rest.sliced(hash + 1);
        }
        if (!bEnded && !rest.isEmpty()) {
            split.aStart[size_t(nLast)] = quint8(rest.data() - line.data());
            split.aLength[size_t(nLast)] = quint8(rest.size());
        }
    }
    if (split.aLength[size_t(nColumn)] == 0)
        return {};
    return QByteArrayView(pLine + split.aStart[size_t(nColumn)], split.aLength[size_t(nColumn)]);
}

void CReviewTable::SetColumnCleanup(int nColumn, unsigned char nCleanup)
{
    m_aCleanup.at(nColumn) = nCleanup;
}

void CReviewTable::SetColumnFollows(int nColumn)
{
    if (nColumn <= 0 || nColumn >= ColumnCount() || m_nRows > 0)
        return;
    m_aStartSlot[size_t(nColumn)] = -1;
    m_nStarts = 0;
    for (int& nSlot : m_aStartSlot)
        if (nSlot >= 0)
            nSlot = m_nStarts++;
}

void CReviewTable::AppendRow()
{
    ++m_nRows;
    m_aOffset.resize(m_aOffset.size() + size_t(m_nStarts), 0);
    m_aLength.resize(m_aLength.size() + size_t(m_aHeaders.size()), 0);
}

void CReviewTable::SetCell(int nColumn, QByteArrayView value)
{
    if (m_nRows == 0 || nColumn < 0 || nColumn >= ColumnCount())
        return;
    const size_t nRow = size_t(m_nRows - 1);
    m_aLength[nRow * size_t(ColumnCount()) + size_t(nColumn)] =
        quint8(std::min<qsizetype>(value.size(), MAX_LINE));
    const int nSlot = m_aStartSlot[size_t(nColumn)];
    // An empty cell still fixes where the cells that follow it start.
    const char* pBase = m_bytes.constData();
    if (nSlot >= 0 && value.data() >= pBase && value.data() <= pBase + m_bytes.size())
        m_aOffset[nRow * size_t(m_nStarts) + size_t(nSlot)] = quint32(value.data() - pBase);
}

void CReviewTable::Reserve(qsizetype nRows)
{
    m_aOffset.reserve(size_t(nRows) * size_t(m_nStarts));
    m_aLength.reserve(size_t(nRows) * size_t(ColumnCount()));
}

QString CReviewTable::Header(int nColumn) const
{
    return nColumn >= 0 && nColumn < ColumnCount() ? m_aHeaders.at(nColumn) : QString();
}

QByteArrayView CReviewTable::Raw(qsizetype nRow, int nColumn) const
{
    if (nRow < 0 || nRow >= m_nRows || nColumn < 0 || nColumn >= ColumnCount())
        return {};
    if (m_bLines)
        return LineCell(nRow, nColumn);
    const quint8* pLength = m_aLength.data() + size_t(nRow) * size_t(ColumnCount());
    if (pLength[nColumn] == 0)
        return {};
    // Walk back to the column whose start is stored; each one between adds its text and "#".
    int nFrom = nColumn;
    while (m_aStartSlot[size_t(nFrom)] < 0)
        --nFrom;
    size_t nOffset =
        m_aOffset[size_t(nRow) * size_t(m_nStarts) + size_t(m_aStartSlot[size_t(nFrom)])];
    for (int c = nFrom; c < nColumn; ++c)
        nOffset += size_t(pLength[c]) + 1;
    return QByteArrayView(m_bytes.constData() + nOffset, pLength[nColumn]);
}

QByteArray CReviewTable::CellBytes(qsizetype nRow, int nColumn) const
{
    const QByteArrayView raw = Raw(nRow, nColumn);
    const unsigned char nCleanup =
        raw.isEmpty() ? (unsigned char)CLEAN_NONE : m_aCleanup[size_t(nColumn)];
    QByteArray out = raw.toByteArray();
    if (nCleanup & CLEAN_DEGREE)
        out.replace(QByteArrayView(&DEGREE, 1), QByteArrayView());
    if (nCleanup & CLEAN_HASH)
        out.replace("#", "");
    return out;
}

QString CReviewTable::Cell(qsizetype nRow, int nColumn) const
{
    return QString::fromLatin1(CellBytes(nRow, nColumn));
}

double CReviewTable::Value(qsizetype nRow, int nColumn) const
{
    // Neither a degree sign nor a "#" can change the status test or the leading number, except
    // a degree sign inside the number, which the stored text no longer has. That text is made
    // on the stack: a graph build asks for millions of values.
    const QByteArrayView raw = Raw(nRow, nColumn);
    if (!(m_aCleanup[size_t(nColumn)] & CLEAN_DEGREE) || !raw.contains(DEGREE))
        return ReviewValue(raw);
    std::array<char, MAX_LINE> aText;
    qsizetype n = 0;
    for (char c : raw)
        if (c != DEGREE)
            aText[size_t(n++)] = c;
    return ReviewValue(QByteArrayView(aText.data(), n));
}

qsizetype CReviewTable::MemoryBytes() const
{
    return m_bytes.capacity() + qsizetype(m_aOffset.capacity() * sizeof(quint32)) +
           qsizetype(m_aLength.capacity()) + qsizetype(m_aLineStart.capacity() * sizeof(quint32));
}

bool HasStatusText(QByteArrayView text)
{
    // One pass over the text: this runs for every cell of a graph build.
    const char* p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '_' && i + 4 <= n) {
            const QByteArrayView word(p + i, 4);
            if (word == "_err" || word == "_ofl" || word == "_und")
                return true;
        } else if (p[i] == '-' && i + 7 <= n && QByteArrayView(p + i, 7) == "---- --") {
            return true;
        }
    }
    return false;
}

double ReviewValue(QByteArrayView text)
{
    if (HasStatusText(text))
        return -999;
    const char* p = text.begin();
    const char* end = text.end();
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p != end && *p == '+')
        ++p;
    double value = 0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    // "nan" and "inf" are words here, not numbers a graph could place.
    return result.ec == std::errc() && std::isfinite(value) ? value : 0;
}

bool ParseRecordHeader(QByteArrayView line, SRecordHeader& header)
{
    const qsizetype nUser = line.indexOf("USERCODE=");
    const qsizetype nSerial = line.indexOf("SERIAL NUM=");
    const qsizetype nAddress = line.indexOf("ADDRESS=");
    if (nUser < 0 || nSerial < 0 || nAddress < 0)
        return false;
    // Each field ends two characters before the next key: the "#" in front of it is dropped.
    auto between = [&](qsizetype nFrom, qsizetype nNextKey) {
        const qsizetype len = nNextKey - 1 - nFrom;
        return len > 0 ? QString::fromLatin1(line.sliced(nFrom, len)) : QString();
    };
    header.strUserCode = between(nUser + 9, nSerial);
    header.strSerialNum = between(nSerial + 11, nAddress);
    header.strAddress = QString::fromLatin1(TrimTrailing(line.sliced(nAddress + 8)));
    return true;
}

CDataItem RecordRow(const CReviewTable& table, qsizetype nRow)
{
    CDataItem item;
    item.m_strDateTime = table.Cell(nRow, 0);
    item.m_strTemperature = table.Cell(nRow, 1);
    item.m_strHumidity = table.Cell(nRow, 2);
    item.m_strDewPoint = table.Cell(nRow, 3);
    item.m_strPressure = table.Cell(nRow, 4);
    item.m_strSpeed = table.Cell(nRow, 5);
    return item;
}

QStringList RecordTableHeaders()
{
    return {QStringLiteral("Date Time"), QStringLiteral("Temperature"), QStringLiteral("Humidity"),
            QStringLiteral("Dew Point"), QStringLiteral("Pressure"),    QStringLiteral("Speed")};
}

ELoadStatus LoadRecordFile(const QString& path, CReviewTable& table, SRecordHeader& header,
                           const FLoadProgress& progress)
{
    // Read, not mapped: a mapped file that another program (or a new recording of the same
    // instrument) truncates while it is shown would bring the viewer down at the next cell.
    QByteArray bytes;
    std::shared_ptr<QFile> pFile;
    const ELoadStatus status = ReadWholeFile(path, bytes);
    if (status != ELoadStatus::Ok)
        return status;

    const char* const base = bytes.constData();
    const qsizetype total = bytes.size();
    if (total == 0 || !ParseRecordHeader(ReviewLine(bytes, 0), header)) {
        table.Reset(QByteArray(), RecordTableHeaders());
        return ELoadStatus::InvalidFormat;
    }
    // Opening finds where the lines start and nothing more: a line is split into its cells
    // (time and five channels at the first five "#") when a view asks for one of them.
    table.ResetLines(bytes, RecordTableHeaders(), pFile);
    for (int c = 0; c < table.ColumnCount(); ++c)
        table.SetColumnCleanup(c, CReviewTable::CLEAN_DEGREE);
    auto lineEnd = [&](qsizetype nFrom) {
        const void* pEnd = std::memchr(base + nFrom, '\n', size_t(total - nFrom));
        return pEnd ? static_cast<const char*>(pEnd) - base : total;
    };
    qsizetype pos = std::min(lineEnd(0) + 1, total);
    // Room for the lines, estimated from the first one: the lines of a recording hardly differ
    // in length, and one pass over the file is all that opening it costs.
    if (pos < total)
        table.ReserveLines(
            (total - pos) / std::max<qsizetype>(1, lineEnd(pos) + 1 - pos) * 17 / 16 + 1);
    while (pos < total) {
        const qsizetype end = lineEnd(pos);
        if (!IsBlank(base + pos, std::min<qsizetype>(end - pos, MAX_LINE))) {
            table.AppendLine(pos);
            if (progress && table.RowCount() % PROGRESS_EVERY == 0 && !progress(end, total))
                break;
        }
        pos = end + 1;
    }
    return ELoadStatus::Ok;
}

namespace {

// Puts what the log reader hands out into the table, as offsets into the file's bytes.
class CLogTableSink : public ILogRowSink
{
public:
    CLogTableSink(CReviewTable& table, const QByteArray& bytes, SLogLoadInfo& info,
                  const FLoadProgress& progress)
        : m_table(table), m_bytes(bytes), m_info(info), m_progress(progress)
    {
    }

    void OnInstruments(const QList<QByteArrayView>& aNames) override
    {
        static const char* const aSuffix[LOG_CHANNELS] = {" (Temp)", " (Humid)", " (Dew Pt)",
                                                          " (Press)", " (Speed)"};
        QStringList aHeaders{QStringLiteral("Date Time")};
        for (QByteArrayView name : aNames) {
            const QString strName = QString::fromLatin1(name);
            m_info.aInstruments.append(strName);
            // Only the first column of an instrument carries its name.
            aHeaders.append(strName + QLatin1String(aSuffix[0]));
            for (int c = 1; c < LOG_CHANNELS; ++c)
                aHeaders.append(QLatin1String(aSuffix[c]));
        }
        m_table.Reset(m_bytes, aHeaders);
        for (int col = 1; col < m_table.ColumnCount(); ++col) {
            const int nChannel = (col - 1) % LOG_CHANNELS;
            if (nChannel > 0)
                m_table.SetColumnFollows(col); // an instrument's values share its line
            m_table.SetColumnCleanup(col, nChannel == 0 || nChannel == 2
                                              ? CReviewTable::CLEAN_DEGREE
                                          : nChannel == 4 ? CReviewTable::CLEAN_HASH
                                                          : CReviewTable::CLEAN_NONE);
        }
        // One row per time line, counted before any row is stored.
        m_table.Reserve(m_bytes.count("DATE-TIME: "));
    }
    void OnRow(QByteArrayView time) override
    {
        if (m_bCancelled)
            return;
        m_table.AppendRow();
        m_table.SetCell(0, time);
        if (m_progress && m_table.RowCount() % PROGRESS_EVERY == 0 &&
            !m_progress(time.data() - m_bytes.constData(), m_bytes.size()))
            m_bCancelled = true;
    }
    void OnValue(int nColumn, QByteArrayView value) override
    {
        if (!m_bCancelled)
            m_table.SetCell(nColumn, value);
    }

private:
    CReviewTable& m_table;
    const QByteArray& m_bytes;
    SLogLoadInfo& m_info;
    const FLoadProgress& m_progress;
    bool m_bCancelled = false;
};

} // namespace

ELoadStatus LoadLogFile(const QString& path, CReviewTable& table, SLogLoadInfo& info,
                        const FLoadProgress& progress)
{
    QByteArray bytes;
    info = SLogLoadInfo();
    const ELoadStatus status = ReadWholeFile(path, bytes);
    if (status != ELoadStatus::Ok) {
        table.Reset(QByteArray(), {QStringLiteral("Date Time")});
        return status;
    }
    CLogTableSink sink(table, bytes, info, progress);
    const SLogReadResult result = ReadLog(bytes, sink);
    info.nMismatchedBlocks = result.nMismatchedBlocks;
    info.nLongLines = result.nLongLines;
    return ELoadStatus::Ok;
}
