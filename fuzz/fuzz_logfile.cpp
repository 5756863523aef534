// The log file (.ldn): the reader of the logging subsystem over the bytes, then the log
// viewer's loader over the same bytes as a file, reading every cell it loaded.
#include "fuzzfile.h"
#include "logging/logfile.h"
#include "review/reviewtable.h"

#include <cstddef>
#include <cstdint>

namespace {

// Touches every view the reader hands out, so a view past the bytes shows up under ASan.
class CTouchSink : public ILogRowSink
{
public:
    void OnInstruments(const QList<QByteArrayView>& aNames) override
    {
        for (QByteArrayView name : aNames)
            m_nSum += Touch(name);
    }
    void OnRow(QByteArrayView time) override { m_nSum += Touch(time); }
    void OnValue(int nColumn, QByteArrayView value) override
    {
        m_nSum += std::size_t(nColumn) + Touch(value);
        if (nColumn % LOG_CHANNELS == 0)
            m_nSum += std::size_t(RemoveLogSeparators(value).size());
    }
    std::size_t m_nSum = 0;

private:
    static std::size_t Touch(QByteArrayView text)
    {
        std::size_t sum = 0;
        for (char c : text)
            sum += static_cast<unsigned char>(c);
        return sum;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CTouchSink sink;
    ReadLog(bytes, sink);

    const QString path = FuzzInputFile(QStringLiteral("Fuzz.ldn"), data, size);
    if (path.isEmpty())
        return 0;
    CReviewTable table;
    SLogLoadInfo info;
    if (LoadLogFile(path, table, info) != ELoadStatus::Ok)
        return 0;
    for (qsizetype row = 0; row < table.RowCount(); ++row)
        for (int column = 0; column < table.ColumnCount(); ++column) {
            table.Cell(row, column);
            table.Value(row, column);
        }
    return 0;
}
