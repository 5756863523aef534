// The recording (.idn) loader of the viewers, then the cells of every loaded row as the table
// view asks for them (a table of lines splits a row only when one of its cells is read).
#include "fuzzfile.h"
#include "review/reviewtable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzInputFile(QStringLiteral("Fuzz.idn"), data, size);
    if (path.isEmpty())
        return 0;
    CReviewTable table;
    SRecordHeader header;
    if (LoadRecordFile(path, table, header) != ELoadStatus::Ok)
        return 0;
    for (qsizetype row = 0; row < table.RowCount(); ++row) {
        for (int column = 0; column < table.ColumnCount(); ++column) {
            table.Cell(row, column);
            table.Value(row, column);
        }
        RecordRow(table, row);
    }
    // Back to the first row once the split cache has moved on.
    if (table.RowCount() > 0)
        table.CellBytes(0, table.ColumnCount() - 1);
    return 0;
}
