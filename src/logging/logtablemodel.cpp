/*
 * Stores each sample or mark as one block that remembers its first row, and derives every cell
 * from the blocks on demand. Append gives each block the running row total, so nFirstRow strictly
 * increases, as BlockOf's binary search needs. Text maps a row to its block and to the line within
 * it. Columns only grow, and only when a sample brings more instruments than there are titles.
 */
#include "logging/logtablemodel.h"

#include <algorithm>

void CLogTableModel::SetInstrumentColumns(const QStringList& titles)
{
    beginResetModel();
    m_aTitles = titles;
    endResetModel();
}

void CLogTableModel::Append(SBlock block)
{
    // For example, after one mark row and one sample, the next block starts at row 1 + 6 = 7.
    block.nFirstRow = m_nRows;
    const int rows = block.Rows();
    beginInsertRows(QModelIndex(), m_nRows, m_nRows + rows - 1);
    m_aBlocks.append(std::move(block));
    m_nRows += rows;
    endInsertRows();
}

void CLogTableModel::AppendMarkRow(const QString& time, const QString& text)
{
    SBlock block;
    block.strTime = time;
    // IsMark requires a non-null strText, so a null text becomes an empty non-null string to keep
    // the block a one-row mark.
    block.strText = text.isNull() ? QStringLiteral("") : text;
    Append(std::move(block));
}

void CLogTableModel::AppendSample(const QString& stamp, const QList<QStringList>& aCells,
                                  const QStringList& newTitles)
{
    if (aCells.size() > m_aTitles.size()) {
        const int before = columnCount();
        // Column 0 plus one per instrument, at least 2: three instruments give 4 columns.
        const int after = std::max(2, int(aCells.size()) + 1);
        if (after > before)
            beginInsertColumns(QModelIndex(), before, after - 1);
        for (qsizetype i = m_aTitles.size(); i < aCells.size(); ++i)
            m_aTitles.append(newTitles.value(i));
        if (after > before)
            endInsertColumns();
        Q_EMIT headerDataChanged(Qt::Horizontal, 1, after - 1);
    }
    SBlock block;
    block.strTime = stamp;
    block.aCells = aCells;
    // A sample without logged instruments still has its six rows.
    if (block.aCells.isEmpty())
        block.aCells.append(QStringList());
    Append(std::move(block));
}

void CLogTableModel::Clear()
{
    beginResetModel();
    m_aBlocks.clear();
    m_nRows = 0;
    endResetModel();
}

int CLogTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

int CLogTableModel::columnCount(const QModelIndex& parent) const
{
    // A mark row needs column 1 even when no instrument is logged.
    return parent.isValid() ? 0 : std::max(2, int(m_aTitles.size()) + 1);
}

const CLogTableModel::SBlock& CLogTableModel::BlockOf(int row) const
{
    // upper_bound finds the first block that starts after row, so the block before it holds the
    // row; Text's range check guarantees a block exists.
    auto it = std::upper_bound(m_aBlocks.cbegin(), m_aBlocks.cend(), row,
                               [](int r, const SBlock& b) { return r < b.nFirstRow; });
    return *(it - 1);
}

QString CLogTableModel::Text(int row, int column) const
{
    if (row < 0 || row >= m_nRows || column < 0)
        return QString();
    const SBlock& block = BlockOf(row);
    const int line = row - block.nFirstRow;
    if (block.IsMark())
        return column == 0 ? block.strTime : column == 1 ? block.strText : QString();
    // The last line of a sample is the blank separator in every column.
    if (line == SAMPLE_ROWS - 1)
        return QString();
    if (column == 0)
        return line == 0 ? block.strTime : QString();
    // value() yields an empty text for instruments or lines beyond those stored.
    return block.aCells.value(column - 1).value(line);
}

QVariant CLogTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

QVariant CLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("Date Time");
    return m_aTitles.value(section - 1);
}
