/*
 * Writes rows of a review table to an .xlsx workbook through libxlsxwriter and runs the dialogs
 * around that. ExportToExcel rejects an empty table, asks for an interval through the hooks when
 * there are more than EXPORT_MAX_ROWS rows, then asks IUserInterface for a file name. The answer
 * goes to WriteChosenExport, which checks the path, shows the wait dialog, writes with
 * WriteExportWorkbook and opens the result through the hooks. written gets the saved path, or an
 * empty string when nothing was saved. DefaultExportHooks supplies the interval dialog and the
 * desktop opener.
 */
#include "review/excelexport.h"

#include "base/userinterface.h"
#include "review/reviewrules.h"
#include "review/reviewtable.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <xlsxwriter.h>

bool WriteExportWorkbook(const QString& path, const SExportSource& source, qsizetype nFirst,
                         qsizetype nEnd, QString* pError)
{
    // encodeName gives the path in the local 8-bit encoding that the C library expects as a file
    // name.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* pBook = workbook_new(file.constData());
    // The sheet is added only when the book was created. On failure the book is closed before
    // returning.
    lxw_worksheet* pSheet = pBook ? workbook_add_worksheet(pBook, nullptr) : nullptr;
    if (!pSheet) {
        if (pBook)
            workbook_close(pBook);
        if (pError)
            *pError = QStringLiteral("the workbook could not be created");
        return false;
    }
    // Row 0 holds DATE, TIME and then one title per value column from column 2.
    worksheet_write_string(pSheet, 0, 0, "DATE", nullptr);
    worksheet_write_string(pSheet, 0, 1, "TIME", nullptr);
    const int nValues = int(source.aTitles.size());
    for (int c = 0; c < nValues; ++c)
        worksheet_write_string(pSheet, 0, lxw_col_t(2 + c),
                               source.aTitles.at(c).toUtf8().constData(), nullptr);
    const CReviewTable& table = *source.pTable;
    for (qsizetype r = nFirst; r < nEnd; ++r) {
        // Data starts at sheet row 2, leaving row 1 empty; with nFirst = 30000, table row 30000
        // goes to sheet row 2.
        const lxw_row_t row = lxw_row_t(2 + r - nFirst);
        const QString strTime = table.Cell(r, 0);
        const QByteArray date = TimeTextDate(strTime).toUtf8();
        const QByteArray time = TimeTextTime(strTime).toUtf8();
        // An empty date or time part leaves its cell blank instead of writing an empty string.
        if (!date.isEmpty())
            worksheet_write_string(pSheet, row, 0, date.constData(), nullptr);
        if (!time.isEmpty())
            worksheet_write_string(pSheet, row, 1, time.constData(), nullptr);
        for (int c = 0; c < nValues; ++c)
            worksheet_write_number(pSheet, row, lxw_col_t(2 + c),
                                   table.Value(r, source.nFirstValueColumn + c), nullptr);
    }
    // The file is written and the book freed here, so write errors show up only at this point.
    const lxw_error error = workbook_close(pBook);
    if (error != LXW_NO_ERROR) {
        if (pError)
            *pError = QString::fromUtf8(lxw_strerror(error));
        return false;
    }
    return true;
}

// One list item per interval, labelled with the date-time of its first row, EXPORT_MAX_ROWS * k.
CSelExcelInterval::CSelExcelInterval(const CReviewTable& table, QWidget* pParent)
    : QDialog(pParent), m_nRows(table.RowCount())
{
    setWindowTitle(QStringLiteral("Select interval to Export"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Interval List"), this));
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels(
        {QStringLiteral("Interval "), QStringLiteral("Interval Start Date-Time")});
    m_pList->header()->resizeSection(0, 75);
    m_pList->header()->resizeSection(1, 250);
    for (int k = 0; k < ExportIntervalCount(m_nRows); ++k)
        new QTreeWidgetItem(
            m_pList, {ExportIntervalLabel(k), table.Cell(qsizetype(EXPORT_MAX_ROWS) * k, 0)});
    m_pList->setMinimumWidth(340);
    pLayout->addWidget(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    // OK stays disabled until a list item becomes current.
    m_pOk->setEnabled(false);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_pOk->setEnabled(m_pList->currentItem() != nullptr); });
    pLayout->addWidget(pButtons);
}

void CSelExcelInterval::SelectInterval(int k)
{
    m_pList->setCurrentItem(m_pList->topLevelItem(k));
}

// Ignores OK when no item is current. Otherwise it fills m_nFirst and m_nEnd through
// ExportIntervalRange before closing.
void CSelExcelInterval::accept()
{
    const int k = m_pList->indexOfTopLevelItem(m_pList->currentItem());
    if (k < 0)
        return;
    ExportIntervalRange(k, m_nRows, m_nFirst, m_nEnd);
    QDialog::accept();
}

CWaitExportingToExcelDlg::CWaitExportingToExcelDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Export to excel"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pRow = new QHBoxLayout;
    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    pRow->addWidget(pIcon);
    pRow->addWidget(new QLabel(
        QStringLiteral("Exporting operation could take some minutes: \nplease wait...."), this));
    pLayout->addLayout(pRow);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    pLayout->addWidget(pButtons);
}

SExportHooks DefaultExportHooks(QWidget* pParent)
{
    SExportHooks hooks;
    // Returns false on cancel and leaves nFirst and nEnd unchanged, so the caller's full range is
    // not overwritten.
    hooks.fnChooseInterval = [pParent](const CReviewTable& table, qsizetype& nFirst,
                                       qsizetype& nEnd) {
        CSelExcelInterval dlg(table, pParent);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        nFirst = dlg.m_nFirst;
        nEnd = dlg.m_nEnd;
        return true;
    };
    hooks.fnOpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return hooks;
}

namespace {

void WriteChosenExport(QWidget* pParent, IUserInterface& ui, const SExportSource& source,
                       const QString& strViewedPath, CWaitExportingToExcelDlg*& pWait,
                       const SExportHooks& hooks, QString path, qsizetype nFirst, qsizetype nEnd,
                       const CFileAnswer& written)
{
    if (path.isEmpty()) {
        written(QString());
        return;
    }
    // A name with no suffix gets .xlsx.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    // Absolute paths are compared so the workbook never overwrites the file being viewed.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(strViewedPath).absoluteFilePath()) {
        ui.Message(QStringLiteral("ERROR: the export cannot replace the file being viewed."),
                   MsgIcon::Error);
        written(QString());
        return;
    }

    // The wait dialog is created on first use and kept through the caller's pointer, so later
    // exports reuse it.
    if (!pWait)
        pWait = new CWaitExportingToExcelDlg(pParent);
    pWait->show();
    // The wait cursor covers only the write and is restored before any message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString strError;
    const bool bWritten = WriteExportWorkbook(path, source, nFirst, nEnd, &strError);
    QApplication::restoreOverrideCursor();
    if (!bWritten) {
        ui.Message(
            QStringLiteral("ERROR: unable to write the workbook %1 (%2).").arg(path, strError),
            MsgIcon::Error);
        written(QString());
        return;
    }
    // A file that cannot be opened is reported, but written still receives the path because the
    // workbook was saved.
    if (!hooks.fnOpenUrl(QUrl::fromLocalFile(path)))
        ui.Message(QStringLiteral("The workbook was saved as %1, but no application could open "
                                  "it.")
                       .arg(path),
                   MsgIcon::Exclamation);
    written(path);
}

} // namespace

void ExportToExcel(QWidget* pParent, IUserInterface& ui, const SExportSource& source,
                   const QString& strViewedPath, CWaitExportingToExcelDlg*& pWait,
                   const SExportHooks& hooks, CFileAnswer written)
{
    // A missing table counts as zero rows.
    const qsizetype nRows = source.pTable ? source.pTable->RowCount() : 0;
    if (nRows == 0) {
        ui.Message(QStringLiteral("No data to export"), MsgIcon::Information);
        written(QString());
        return;
    }
    qsizetype nFirst = 0;
    qsizetype nEnd = nRows;
    // Up to EXPORT_MAX_ROWS rows export whole, rows 0 to nRows; above that the user must pick an
    // interval or the export stops.
    if (nRows > EXPORT_MAX_ROWS) {
        ui.Message(
            QStringLiteral("Excel process max no. 30000 datas.\nPlease select an interval to "
                           "export"),
            MsgIcon::Information);
        if (!hooks.fnChooseInterval(*source.pTable, nFirst, nEnd)) {
            written(QString());
            return;
        }
    }
    // The workbook is proposed beside the viewed file, under its name.
    const QFileInfo viewed(strViewedPath);
    SFileChoice choice;
    choice.bSave = true;
    choice.strCaption = QStringLiteral("Export to Excel");
    choice.strFolder = viewed.absolutePath();
    choice.strDefaultName = viewed.completeBaseName();
    choice.strDefaultExt = QStringLiteral("xlsx");
    choice.strFilter = QStringLiteral("Excel workbooks (*.xlsx)");
    // The answer lambda keeps a pointer to the caller's pWait and references to ui and hooks, so
    // these must outlive a file choice answered later. source, the range and written are copied
    // into it.
    CWaitExportingToExcelDlg** ppWait = &pWait;
    ui.ChooseFile(choice, {pParent, [pParent, &ui, source, strViewedPath, ppWait, &hooks, nFirst,
                                     nEnd, written](const QString& path) {
                               WriteChosenExport(pParent, ui, source, strViewedPath, *ppWait, hooks,
                                                 path, nFirst, nEnd, written);
                           }});
}
