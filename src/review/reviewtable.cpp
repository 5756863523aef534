#include "review/reviewtable.h"

#include "logging/logfile.h"

#include <QFile>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr char DEGREE = '\xB0';
constexpr int MAX_LINE = 255;
constexpr qsizetype PROGRESS_EVERY = 1 << 16; // rows between two progress calls
constexpr qsizetype PROGRESS_CHUNKS = 16;     // chunks read between two progress calls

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

// Bytes read at a time: small enough that a chunk is still in the cache when it is looked
// through, large enough to keep the system calls few.
constexpr qsizetype READ_CHUNK = 1 << 18;

// Called with each chunk just read, [nFrom, nTo) of the bytes; returning false stops reading.
using FChunkRead = std::function<bool(qsizetype, qsizetype)>;

// Most of the time reading a large file goes into the kernel finding fresh pages for the buffer,
// one at a time as the copy reaches them. A helper thread asks for them ahead of the copy, on
// another processor; it only ever maps pages in, never writes to the buffer, and does nothing
// where the kernel cannot do it.
class CPagePrefetch
{
public:
    static constexpr qsizetype MIN_BYTES = 8 << 20; // smaller buffers are not worth a thread

    CPagePrefetch(char* pData, qsizetype nSize)
    {
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
        if (nSize < MIN_BYTES)
            return;
        const qsizetype nPage = qsizetype(sysconf(_SC_PAGESIZE));
        if (nPage <= 0)
            return;
        const auto nFirst =
            (quintptr(pData) + quintptr(nPage) - 1) / quintptr(nPage) * quintptr(nPage);
        const auto nEnd = quintptr(pData + nSize) / quintptr(nPage) * quintptr(nPage);
        m_thread = std::thread([this, nFirst, nEnd] {
            constexpr quintptr STEP = 1 << 20;
            for (quintptr p = nFirst; p < nEnd && !m_bStop.load(std::memory_order_relaxed);
                 p += STEP) {
                if (madvise(reinterpret_cast<void*>(p), std::min(STEP, nEnd - p),
                            MADV_POPULATE_WRITE) != 0)
                    break;
            }
        });
#else
        Q_UNUSED(pData);
        Q_UNUSED(nSize);
#endif
    }
    ~CPagePrefetch()
    {
        m_bStop.store(true, std::memory_order_relaxed);
        if (m_thread.joinable())
            m_thread.join();
    }
    CPagePrefetch(const CPagePrefetch&) = delete;
    CPagePrefetch& operator=(const CPagePrefetch&) = delete;

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The whole file in memory, read (never mapped) into one buffer of the size the file has when
// opened; a file cut short meanwhile gives what is left. CannotOpen / TooLarge as the status
// says.
ELoadStatus ReadWholeFile(const QString& path, QByteArray& bytes, const FChunkRead& onChunk = {})
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return ELoadStatus::CannotOpen;
    const qint64 nSize = file.size();
    if (nSize > qint64(std::numeric_limits<quint32>::max()))
        return ELoadStatus::TooLarge;
    bytes.resize(qsizetype(nSize));
    qsizetype nDone = 0;
    CPagePrefetch prefetch(bytes.data(), bytes.size());
    while (nDone < bytes.size()) {
        const qint64 n =
            file.read(bytes.data() + nDone, std::min(READ_CHUNK, bytes.size() - nDone));
        if (n < 0) {
            bytes.clear();
            return ELoadStatus::CannotOpen;
        }
        if (n == 0)
            break;
        const bool bGoOn = !onChunk || onChunk(nDone, nDone + qsizetype(n));
        nDone += qsizetype(n);
        if (!bGoOn)
            break;
    }
    bytes.truncate(nDone);
    return ELoadStatus::Ok;
}

// Calls onNewline(position) for every line feed in [nFrom, nTo) of p, in order.
template <class F> void ForEachNewline(const char* p, qsizetype nFrom, qsizetype nTo, F onNewline)
{
    qsizetype i = nFrom;
#if defined(__SSE2__)
    // Sixteen bytes compared at once: a recording's lines are short, and a library search per
    // line would cost more in calls than in looking.
    const __m128i newline = _mm_set1_epi8('\n');
    for (; i + 16 <= nTo; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        unsigned nMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newline)));
        while (nMask != 0) {
            onNewline(i + __builtin_ctz(nMask));
            nMask &= nMask - 1;
        }
    }
#endif
    for (; i < nTo; ++i)
        if (p[i] == '\n')
            onNewline(i);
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
    m_bLines = false;
    m_aLineStart.clear();
    for (SSplitLine& split : m_aSplit)
        split.nRow = -1;
}

void CReviewTable::ResetLines(QByteArray bytes, const QStringList& aHeaders,
                              std::vector<quint32> aLineStart)
{
    Q_ASSERT(!aHeaders.isEmpty() && aHeaders.size() <= MAX_LINE_COLUMNS);
    Reset(std::move(bytes), aHeaders.mid(0, MAX_LINE_COLUMNS));
    // Only starts inside the bytes: a start at the end would read past them.
    while (!aLineStart.empty() && qsizetype(aLineStart.back()) >= m_bytes.size())
        aLineStart.pop_back();
    m_aLineStart = std::move(aLineStart);
    m_nRows = qsizetype(m_aLineStart.size());
    m_bLines = true;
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
    // Opening finds where the lines start and nothing more, chunk by chunk as the file is
    // read: a line is split into its cells (time and five channels at the first five "#")
    // when a view asks for one of them.
    QByteArray bytes;
    std::vector<quint32> aLineStart;
    qsizetype nLineStart = -1; // the line being read; -1 while in the first (the header)
    qsizetype nTotal = 0;
    qsizetype nChunks = 0;
    bool bCancelled = false;
    const char* pBase = nullptr;
    // A line is a row unless it is blank within the 255 bytes a row keeps.
    auto endLine = [&](qsizetype nEnd) {
        if (nLineStart >= 0 &&
            !IsBlank(pBase + nLineStart, std::min<qsizetype>(nEnd - nLineStart, MAX_LINE)))
            aLineStart.push_back(quint32(nLineStart));
        nLineStart = nEnd + 1;
    };
    const ELoadStatus status = ReadWholeFile(path, bytes, [&](qsizetype nFrom, qsizetype nTo) {
        pBase = bytes.constData();
        nTotal = bytes.size();
        ForEachNewline(pBase, nFrom, nTo, endLine);
        if (nChunks++ == 0 && nTo < nTotal) {
            // Room for the rows at the first chunk's density and a good part more: pages
            // reserved and never written cost no memory, growing later would copy them all.
            const qsizetype nSeen = std::max<qsizetype>(1, qsizetype(aLineStart.size()));
            aLineStart.reserve(size_t(nSeen * (nTotal / nTo) * 5 / 4 + nSeen + 16));
        }
        if (progress && nChunks % PROGRESS_CHUNKS == 0 && !progress(nTo, nTotal))
            bCancelled = true;
        return !bCancelled;
    });
    if (status != ELoadStatus::Ok) {
        table.Reset(QByteArray(), RecordTableHeaders());
        return status;
    }
    if (bytes.isEmpty() || !ParseRecordHeader(ReviewLine(bytes, 0), header)) {
        table.Reset(QByteArray(), RecordTableHeaders());
        return ELoadStatus::InvalidFormat;
    }
    // The last line when no line end follows it.
    pBase = bytes.constData();
    if (!bCancelled && nLineStart >= 0 && nLineStart < bytes.size())
        endLine(bytes.size());
    table.ResetLines(std::move(bytes), RecordTableHeaders(), std::move(aLineStart));
    for (int c = 0; c < table.ColumnCount(); ++c)
        table.SetColumnCleanup(c, CReviewTable::CLEAN_DEGREE);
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
