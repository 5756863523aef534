/*
 * Shows one log file in a table and graphs one instrument at a time, on top of CReviewDlg. Both
 * models read the same m_table. The main model drives the visible grid and marks the chosen
 * instrument's columns. The instrument model exposes only that instrument's five value columns and
 * is the one printed. Load fills the table and the "CURRENT PLOT" list, and ChooseInstrument turns
 * a list position into a column block: instrument n starts at column 5n + 1, after the date-time
 * column 0.
 */
#include "review/displayloggeddatadlg.h"

#include "base/userinterface.h"
#include "review/reviewmodel.h"
#include "review/reviewrules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

CDispayLoggedDataDlg::CDispayLoggedDataDlg(IUserInterface& ui, const QString& strPath,
                                           const QString& strProgramFolder,
                                           CGraphTimeFormat* pTimeFormat, QWidget* pParent)
    : CReviewDlg(ui, strPath, strProgramFolder, pTimeFormat, pParent)
{
    setWindowTitle(QStringLiteral("Stratovue Log Viewer"));
    // The table holds only the date-time header until Load runs, so the models have a column to
    // show from the start.
    m_table.Reset(QByteArray(), {QStringLiteral("Date Time")});
    m_pMainModel = new CReviewTableModel(&m_table, this);
    m_pMainModel->SetMarkedColumns(1);
    m_pInstrModel = new CReviewTableModel(&m_table, this);
    // The instrument model starts on the first instrument's block, columns 1 to 5.
    m_pInstrModel->SetValueColumns(1, 5);
    m_pInstrModel->SetMarkedColumns(0);
    SetTableModel(m_pMainModel);

    m_pButtonRow->addWidget(new QLabel(QStringLiteral("CURRENT PLOT"), this));
    m_pCurrentPlot = new QComboBox(this);
    m_pCurrentPlot->setMinimumContentsLength(16);
    m_pButtonRow->addWidget(m_pCurrentPlot);
    connect(m_pCurrentPlot, &QComboBox::activated, this, &CDispayLoggedDataDlg::ChooseInstrument);
}

void CDispayLoggedDataDlg::Load()
{
    const ELoadStatus status = LoadLogFile(m_strPath, m_table, m_info, ProgressCallback());
    FinishProgress();
    m_pMainModel->Reload();
    m_pInstrModel->Reload();
    // On a failed load the models are still reloaded and the columns sized, but the plot list
    // stays empty, so no instrument can be chosen.
    if (status != ELoadStatus::Ok) {
        m_ui.Message(
            status == ELoadStatus::TooLarge
                ? QStringLiteral("ERROR: the file is too large to be shown (more than 4 GB).")
                : QStringLiteral("ERROR: unable to open LogInstr file."),
            MsgIcon::Error);
        SizeColumns();
        return;
    }
    SizeColumns();
    m_pCurrentPlot->addItems(m_info.aInstruments);
    m_nFirstColumn = 1;
    BuildFirstGraph();
    m_pCurrentPlot->setCurrentIndex(0);
}

void CDispayLoggedDataDlg::SizeColumns()
{
    for (int c = 0; c < m_pMainModel->columnCount(); ++c)
        m_pView->setColumnWidth(c, c == 0 ? TimeColumnWidth(150) : c % 5 == 1 ? 150 : 80);
}

void CDispayLoggedDataDlg::ChooseInstrument(int nPosition)
{
    // Position 2 gives column 11. A negative position, the instrument already shown, or a block
    // past the table's last column changes nothing.
    const int nFirst = 5 * nPosition + 1;
    if (nPosition < 0 || nFirst == m_nFirstColumn || nFirst >= m_table.ColumnCount())
        return;
    m_nFirstColumn = nFirst;
    m_pMainModel->SetMarkedColumns(nFirst);
    m_pInstrModel->SetValueColumns(nFirst, 5);
    // Bring the instrument's columns into sight.
    m_pView->scrollTo(m_pMainModel->index(m_pView->rowAt(0) < 0 ? 0 : m_pView->rowAt(0),
                                          std::min(nFirst + 4, m_pMainModel->columnCount() - 1)));
    m_pView->scrollTo(m_pMainModel->index(m_pView->rowAt(0) < 0 ? 0 : m_pView->rowAt(0), nFirst));
    ApplyGraphSettings({1, 1, 1, 1, 1});
}

const CReviewTableModel* CDispayLoggedDataDlg::PrintModel() const
{
    return m_pInstrModel;
}

QList<int> CDispayLoggedDataDlg::PrintWidths() const
{
    return QList<int>(m_pInstrModel->columnCount(), 80);
}

QString CDispayLoggedDataDlg::SampleTimeText() const
{
    const bool bTwo = m_table.RowCount() >= 2;
    // With fewer than two rows an empty second time and false are passed.
    return LogSampleTimeText(m_table.Cell(0, 0), bTwo ? m_table.Cell(1, 0) : QString(), bTwo);
}

SExportSource CDispayLoggedDataDlg::ExportSource() const
{
    SExportSource source;
    source.pTable = &m_table;
    source.nFirstValueColumn = 1;
    source.aTitles = m_table.Headers().mid(1);
    return source;
}

void CDispayLoggedDataDlg::InitialAxisRange(double& dXTo, double& dYTo) const
{
    dXTo = 300;
    dYTo = 10;
}

QString CDispayLoggedDataDlg::SaveFilter() const
{
    return QStringLiteral("Logger Stratovue files (*.ldn)");
}
