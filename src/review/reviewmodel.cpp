/*
 * Serves a CReviewTable to Qt views without copying any text: model column 0 is table column 0,
 * and model column c is table column m_nFirst + c - 1, each cell fetched when asked through
 * CellText. Reload and SetValueColumns reset the model so views ask again for counts, while
 * SetMarkedColumns only refreshes the headers.
 */
#include "review/reviewmodel.h"

#include "review/reviewtable.h"

CReviewTableModel::CReviewTableModel(const CReviewTable* pTable, QObject* pParent)
    : QAbstractTableModel(pParent), m_pTable(pTable)
{
}

void CReviewTableModel::Reload()
{
    beginResetModel();
    endResetModel();
}

void CReviewTableModel::SetValueColumns(int nFirst, int nCount)
{
    beginResetModel();
    m_nFirst = nFirst;
    m_nCount = nCount;
    endResetModel();
}

void CReviewTableModel::SetMarkedColumns(int nFirst)
{
    m_nMarked = nFirst;
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString CReviewTableModel::CellText(int nRow, int nColumn) const
{
    const int nSource = SourceColumn(nColumn);
    // Masking skips the time column and tests the raw bytes before any cleanup, so a cell holding
    // "_err" shows the placeholder.
    if (m_bMask && nColumn > 0 && HasStatusText(m_pTable->CellBytes(nRow, nSource)))
        return QStringLiteral("---  --");
    return m_pTable->Cell(nRow, nSource);
}

int CReviewTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pTable->RowCount());
}

int CReviewTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_pTable->ColumnCount() == 0)
        return 0;
    // Example: 11 table columns, m_nFirst 6, m_nCount 5 leave 5 available, giving 6 model columns;
    // m_nFirst past the end leaves the time column alone.
    const int nAvailable = std::max(0, m_pTable->ColumnCount() - m_nFirst);
    return 1 + (m_nCount < 0 ? nAvailable : std::min(m_nCount, nAvailable));
}

QVariant CReviewTableModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || nRole != Qt::DisplayRole)
        return QVariant();
    return CellText(index.row(), index.column());
}

QVariant CReviewTableModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    const int nSource = SourceColumn(nSection);
    if (nRole == Qt::DisplayRole)
        return m_pTable->Header(nSource);
    if (nRole == Qt::TextAlignmentRole && nSection == 0)
        return int(Qt::AlignCenter); // "Date Time" is centred, the others left-aligned
    // With m_nMarked 6 and m_nFirst 6, section 3 maps to source 8 and yields channel 2.
    if (nRole == ChannelMarkRole && m_nMarked > 0 && nSection > 0 && nSource >= m_nMarked &&
        nSource < m_nMarked + 5)
        return nSource - m_nMarked;
    return QVariant();
}

QString TableClipboardText(const CReviewTableModel& model)
{
    QString text;
    const int nRows = model.rowCount();
    const int nColumns = model.columnCount();
    for (int r = 0; r < nRows; ++r) {
        // Every row gets six fields, blanks padding a narrower model, so the tab count stays
        // fixed.
        for (int c = 0; c < 6; ++c) {
            if (c < nColumns)
                text += model.CellText(r, c);
            text += c < 5 ? QStringLiteral("\t") : QStringLiteral("\r\n");
        }
    }
    return text;
}
