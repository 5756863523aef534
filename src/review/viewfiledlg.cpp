/*
 * Shows one recording (.idn) as a table and a graph. The constructor gives m_table the six headers
 * of RecordTableHeaders with no rows, so the model and view have their columns before any file is
 * read. Load fills m_table and m_header through LoadRecordFile, reloads the model, and only on
 * success sets the title and builds the graph. The remaining overrides hand the base dialog what
 * it prints, exports and saves: this model, the shown column widths, the table with values from
 * column 1, and the .idn filter.
 */
#include "review/viewfiledlg.h"

#include "base/userinterface.h"
#include "review/reviewmodel.h"
#include "review/reviewrules.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

CViewFileDlg::CViewFileDlg(IUserInterface& ui, const QString& strPath,
                           const QString& strProgramFolder, CGraphTimeFormat* pTimeFormat,
                           QWidget* pParent)
    : CReviewDlg(ui, strPath, strProgramFolder, pTimeFormat, pParent)
{
    // An empty byte array with the record headers gives zero rows but six columns, so the widths
    // set below apply to real columns.
    m_table.Reset(QByteArray(), RecordTableHeaders());
    m_pModel = new CReviewTableModel(&m_table, this);
    // Columns 1 to 5 hold the five channel values; column 0 is the "Date Time" text.
    m_pModel->SetValueColumns(1, 5);
    m_pModel->SetMaskStatusTexts(true);
    m_pModel->SetMarkedColumns(1);
    SetTableModel(m_pModel);
    m_pView->setColumnWidth(0, TimeColumnWidth(140));
    for (int c = 1; c < 6; ++c)
        m_pView->setColumnWidth(c, 100);
    GetButton(BTN_SAVE_AS)->setToolTip(QStringLiteral("Save As..."));
    GetButton(BTN_COPY_TABLE)->setToolTip(QStringLiteral("Copy Table to Clipboard"));
    GetButton(BTN_COPY_GRAPH)->setToolTip(QStringLiteral("Copy Graph to Clipboard"));
}

void CViewFileDlg::Load()
{
    const ELoadStatus status = LoadRecordFile(m_strPath, m_table, m_header, ProgressCallback());
    FinishProgress();
    // The model is reloaded on every outcome, before the switch, so the view never keeps rows from
    // before this load.
    m_pModel->Reload();
    // Each failure shows its message and returns, so the title and graph change only for Ok.
    switch (status) {
    case ELoadStatus::Ok:
        break;
    case ELoadStatus::CannotOpen:
        m_ui.Message(QStringLiteral("ERROR: Unable to open selected file"), MsgIcon::Error);
        return;
    case ELoadStatus::InvalidFormat:
        m_ui.Message(QStringLiteral("ERROR: Invalid file format."), MsgIcon::Error);
        return;
    case ELoadStatus::TooLarge:
        m_ui.Message(QStringLiteral("ERROR: the file is too large to be shown (more than 4 GB)."),
                     MsgIcon::Error);
        return;
    }
    // For example: "Instrument File Viewer - /data/Instr005.idn - (User:Boiler - Serial:12345678 -
    // Addr:005)".
    setWindowTitle(
        QStringLiteral("Instrument File Viewer - %1 - (User:%2 - Serial:%3 - Addr:%4)")
            .arg(m_strPath, m_header.strUserCode, m_header.strSerialNum, m_header.strAddress));
    BuildFirstGraph();
}

const CReviewTableModel* CViewFileDlg::PrintModel() const
{
    return m_pModel;
}

QList<int> CViewFileDlg::PrintWidths() const
{
    QList<int> aWidths;
    // A hidden column counts as width 0, so the list keeps one entry per model column and
    // positions stay aligned.
    for (int c = 0; c < m_pModel->columnCount(); ++c)
        aWidths.append(m_pView->isColumnHidden(c) ? 0 : m_pView->columnWidth(c));
    return aWidths;
}

QString CViewFileDlg::SampleTimeText() const
{
    return RecordSampleTimeText();
}

SExportSource CViewFileDlg::ExportSource() const
{
    SExportSource source;
    source.pTable = &m_table;
    source.nFirstValueColumn = 1;
    // mid(1) drops "Date Time", leaving five titles that line up with value columns 1 to 5.
    source.aTitles = RecordTableHeaders().mid(1);
    return source;
}

void CViewFileDlg::InitialAxisRange(double& dXTo, double& dYTo) const
{
    dXTo = 0;
    dYTo = 0;
}

QString CViewFileDlg::SaveFilter() const
{
    return QStringLiteral("Instrument Stratovue files (*.idn)");
}
