#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The logging window's table: "Date Time", then one column per logged instrument; six rows a
// sample (temperature … air speed, then an empty separator) plus the "START LOGGING" and
// "END LOGGING" rows. A sample is stored once and its rows are read out of it, so a week of
// one-minute samples (60,000 rows) stays small.
class CLogTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Column 0 "Date Time", then these titles. Keeps the rows.
    void SetInstrumentColumns(const QStringList& titles);
    QStringList InstrumentColumns() const { return m_aTitles; }
    // A row with column 0 and column 1 only ("START LOGGING", "END LOGGING").
    void AppendMarkRow(const QString& time, const QString& text);
    // The six rows of a sample: stamp in the first row's column 0; aCells five cells for each
    // logged instrument, by position. Instruments beyond the columns get new columns.
    void AppendSample(const QString& stamp, const QList<QStringList>& aCells,
                      const QStringList& newTitles);
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text of a cell, for tests and copying.
    QString Text(int row, int column) const;

private:
    struct SBlock
    {
        QString strTime;           // column 0 of the first row
        QString strText;           // a mark row's column 1 (empty for a sample)
        QList<QStringList> aCells; // a sample's cells
        int nFirstRow = 0;
        bool IsMark() const { return aCells.isEmpty() && !strText.isNull(); }
        int Rows() const { return IsMark() ? 1 : SAMPLE_ROWS; }
    };
    static constexpr int SAMPLE_ROWS = 6;
    void Append(SBlock block);
    const SBlock& BlockOf(int row) const;

    QStringList m_aTitles;
    QList<SBlock> m_aBlocks;
    int m_nRows = 0;
};
