#pragma once

#include "review/excelexport.h"
#include "review/printlist.h"
#include "review/reviewtable.h"

#include <QDialog>
#include <QPointer>

#include <array>

class CGraphTimeFormat;
class CGraphWnd;
class CReviewTableModel;
class IUserInterface;
class QHBoxLayout;
class QTableView;
class QToolButton;
class QVBoxLayout;

// What the viewers share: the button row, the table in the upper half and the graph in the
// lower half, the graph build, the copies, zoom, graph settings, export, printing and
// "Save as...". A viewer never writes to the file it shows.
class CReviewDlg : public QDialog
{
    Q_OBJECT
public:
    enum Button
    {
        BTN_SAVE_AS,
        BTN_COPY_TABLE,
        BTN_COPY_GRAPH,
        BTN_ZOOM_IN,
        BTN_ZOOM_OUT,
        BTN_GRAPH_SETTINGS,
        BTN_EXPORT,
        BTN_PRINT,
        BTN_COUNT
    };

    CReviewDlg(IUserInterface& ui, const QString& strPath, const QString& strProgramFolder,
               CGraphTimeFormat* pTimeFormat, QWidget* pParent);
    ~CReviewDlg() override;

    // Reads the file and builds the table and the graph; messages go to the user interface.
    virtual void Load() = 0;

    const QString& GetPath() const { return m_strPath; }
    const CReviewTable& GetTable() const { return m_table; }
    QTableView* GetTableView() const { return m_pView; }
    CGraphWnd* GetGraph() const { return m_pGraph; }
    QToolButton* GetButton(Button b) const { return m_aButtons.at(b); }
    std::array<int, 5> GetChannelVisibility() const;
    const std::array<int, 5>& GetSeries() const { return m_aSeries; }
    // Files above this many rows get their graph after the table has shown.
    static constexpr qsizetype DEFERRED_GRAPH_ROWS = 200000;

    // The commands of the buttons, callable as a user would call them.
    void CopyTable();
    void CopyGraph();
    void ZoomIn();
    void ZoomOut();
    // Applies the settings dialog's checks and rebuilds the graph.
    void ApplyGraphSettings(const std::array<int, 5>& aChannel);
    void SaveAs();
    // `written` learns the workbook's path, or an empty text.
    void Export(CFileAnswer written);
    // Prints to an already set-up printer: the table (0) or the graph (1).
    bool PrintTo(QPrinter& printer, int nChoice, const QString& strTitle);

    // The list printer laid out on the printed table, and the graph page's texts.
    void SetupListPrinter(CPrintListCtrl& list) const;
    SGraphPageText GraphPageText(const QString& strTitle) const;

    SExportHooks m_exportHooks;

protected:
    // The model the table view shows, the one printed and copied, the graph's label list.
    virtual const CReviewTableModel* PrintModel() const = 0;
    virtual QList<int> PrintWidths() const = 0;
    // The table column of the graph's first channel.
    virtual int GraphFirstColumn() const = 0;
    virtual QString SampleTimeText() const = 0;
    virtual SExportSource ExportSource() const = 0;
    virtual void InitialAxisRange(double& dXTo, double& dYTo) const = 0;
    virtual QString SaveExtension() const = 0;
    virtual QString SaveFilter() const = 0;

    void SetTableModel(CReviewTableModel* pModel);
    // The time column's width: at least nWidth, and room for a whole time stamp beside the row
    // icon whatever the desktop's font.
    int TimeColumnWidth(int nWidth) const;
    void BuildGraph();
    // The first graph of a loaded file. A large file's table shows first and its graph is
    // built right after, so the rows can be read while the points go in.
    void BuildFirstGraph();
    // The rows are read with a progress window for large files.
    FLoadProgress ProgressCallback();
    void FinishProgress();

    IUserInterface& m_ui;
    QString m_strPath;
    QString m_strProgramFolder;
    CReviewTable m_table;
    QTableView* m_pView;
    QHBoxLayout* m_pButtonRow;
    QVBoxLayout* m_pLayout;

private:
    void SaveAsFile(const QString& path);
    void OnGraphSettings();
    void OnPrint();
    void OnTimeFormatRequested();

    QPointer<CGraphTimeFormat> m_pTimeFormat;
    CGraphWnd* m_pGraph = nullptr;
    std::array<QToolButton*, BTN_COUNT> m_aButtons{};
    std::array<int, 5> m_aSeries{-1, -1, -1, -1, -1};
    std::array<int, 5> m_aVisible{1, 1, 1, 1, 1};
    CWaitExportingToExcelDlg* m_pWait = nullptr;
    class QProgressDialog* m_pProgress = nullptr;
};
