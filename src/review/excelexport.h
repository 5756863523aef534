#pragma once

#include "base/userinterface.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class CReviewTable;
class QPushButton;
class QTreeWidget;
class QUrl;

// What a viewer exports: its table's time column and a run of value columns with their titles.
struct SExportSource
{
    const CReviewTable* pTable = nullptr;
    int nFirstValueColumn = 1;
    QStringList aTitles; // one per value column
};

// Writes rows nFirst up to nEnd of the source as a workbook: "DATE", "TIME" and the titles in
// row 1, row 2 empty, then per row the date and time texts and the values as numbers (-999 for
// status texts). False with *pError set when the file cannot be written.
bool WriteExportWorkbook(const QString& path, const SExportSource& source, qsizetype nFirst,
                         qsizetype nEnd, QString* pError = nullptr);

// "Select interval to Export": one row per 30000 rows of the source, with its first time.
class CSelExcelInterval : public QDialog
{
    Q_OBJECT
public:
    CSelExcelInterval(const CReviewTable& table, QWidget* pParent = nullptr);

    void SelectInterval(int k);
    qsizetype m_nFirst = 0;
    qsizetype m_nEnd = 0;
    QTreeWidget* List() const { return m_pList; }

    void accept() override;

private:
    qsizetype m_nRows;
    QTreeWidget* m_pList;
    QPushButton* m_pOk;
};

// "Export to excel": asks the user to wait while a workbook is written.
class CWaitExportingToExcelDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CWaitExportingToExcelDlg(QWidget* pParent = nullptr);
};

// The export command of both viewers: the interval when the source has more than 30000 rows,
// the file (proposed beside the viewed file), the workbook, then the desktop's spreadsheet
// program on it. Dialogs are asked through the hooks so tests can answer them.
struct SExportHooks
{
    // The interval dialog; false on Cancel.
    std::function<bool(const CReviewTable&, qsizetype&, qsizetype&)> fnChooseInterval;
    std::function<bool(const QUrl&)> fnOpenUrl;
};
SExportHooks DefaultExportHooks(QWidget* pParent);
// `written` learns the path written, or an empty text. The source, the wait window pointer
// and the hooks belong to pParent, which must outlive the file dialog to hear its answer.
void ExportToExcel(QWidget* pParent, IUserInterface& ui, const SExportSource& source,
                   const QString& strViewedPath, CWaitExportingToExcelDlg*& pWait,
                   const SExportHooks& hooks, CFileAnswer written);
