#pragma once

#include <QAbstractTableModel>

class CReviewTable;

// A table view's window on a CReviewTable: column 0 the time, then a run of the table's value
// columns. The log viewer's main table shows all of them, its instrument table the five of the
// current instrument, the recording viewer's table its five channels with status texts shown
// as "---  --". No text is stored here: every cell is asked of the table when it is shown.
class CReviewTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Header role giving the channel (0 to 4) whose colour mark a header cell carries.
    static constexpr int ChannelMarkRole = Qt::UserRole + 1;

    explicit CReviewTableModel(const CReviewTable* pTable, QObject* pParent = nullptr);

    // The table was (re)loaded.
    void Reload();
    // Value columns shown: nCount from nFirst on (-1: all from nFirst on).
    void SetValueColumns(int nFirst, int nCount);
    int FirstValueColumn() const { return m_nFirst; }
    // Status texts shown as "---  --" (the recording viewer).
    void SetMaskStatusTexts(bool bMask) { m_bMask = bMask; }
    // The five columns from nFirst on carry the channel colour marks; 0 for none.
    void SetMarkedColumns(int nFirst);

    // The table column behind a model column.
    int SourceColumn(int nColumn) const { return nColumn == 0 ? 0 : m_nFirst + nColumn - 1; }
    // The text a cell shows.
    QString CellText(int nRow, int nColumn) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation,
                        int nRole = Qt::DisplayRole) const override;

private:
    const CReviewTable* m_pTable;
    int m_nFirst = 1;
    int m_nCount = -1;
    bool m_bMask = false;
    int m_nMarked = 1;
};

// The clipboard text of a table: for every row the texts of model columns 0 to 5 joined by
// tabs and ended by CR LF (cells beyond the model's columns are empty).
QString TableClipboardText(const CReviewTableModel& model);
