/*
 * Runs one review viewer: a row of eight tool buttons above a table view of the loaded recording,
 * with a graph of its five channels added below the table the first time it is built. BuildGraph
 * plots the channel columns of m_table from GraphFirstColumn on, shows a progress window for large
 * tables, and rebuilds from scratch whenever the channel choice changes. Zoom, copy, save, export
 * and print act on the table view or the graph. Save asks for a path through IUserInterface and
 * finishes in SaveAsFile, export goes through ExportToExcel with this window's hooks, and print
 * goes through PrintTo.
 */
#include "review/reviewdlg.h"

#include "base/userinterface.h"
#include "graph/graphtimeformat.h"
#include "graph/graphwnd.h"
#include "review/reviewdialogs.h"
#include "review/reviewmodel.h"
#include "review/reviewrules.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// 65536 rows: tables larger than this get a progress window while plotting, updated once every
// this many rows.
constexpr qsizetype PROGRESS_ROWS = 1 << 16;

// Each button's tooltip and the icon that stands for it.
struct SButtonDef
{
    const char* pszTip;
    QStyle::StandardPixmap icon;
    const char* pszText;
};
// Indexed by the BTN_ values, so the order here must follow that enumeration. The constructor
// gives button b the text and icon of entry b and connects each button by its BTN_ name.
const SButtonDef BUTTONS[CReviewDlg::BTN_COUNT] = {
    {"Save as...", QStyle::SP_DialogSaveButton, "Save"},
    {"Copy Table to clipboard", QStyle::SP_FileDialogDetailedView, "Table"},
    {"Copy Graph to clipboard", QStyle::SP_FileDialogContentsView, "Graph"},
    {"Zoom +", QStyle::SP_ArrowUp, "Zoom +"},
    {"Zoom -", QStyle::SP_ArrowDown, "Zoom -"},
    {"Graph Settings", QStyle::SP_FileDialogInfoView, "Settings"},
    {"Export to Excel", QStyle::SP_DriveFDIcon, "Excel"},
    {"Print", QStyle::SP_DesktopIcon, "Print"},
};
} // namespace

CReviewDlg::CReviewDlg(IUserInterface& ui, const QString& strPath, const QString& strProgramFolder,
                       CGraphTimeFormat* pTimeFormat, QWidget* pParent)
    : QDialog(pParent), m_ui(ui), m_strPath(strPath), m_strProgramFolder(strProgramFolder),
      m_pTimeFormat(pTimeFormat)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The default hooks open the interval and other dialogs with this window as parent.
    m_exportHooks = DefaultExportHooks(this);
    m_pLayout = new QVBoxLayout(this);
    m_pButtonRow = new QHBoxLayout;
    for (int b = 0; b < BTN_COUNT; ++b) {
        auto* pButton = new QToolButton(this);
        pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        pButton->setIcon(style()->standardIcon(BUTTONS[b].icon));
        pButton->setText(QString::fromLatin1(BUTTONS[b].pszText));
        pButton->setToolTip(QString::fromLatin1(BUTTONS[b].pszTip));
        pButton->setAutoRaise(true);
        m_pButtonRow->addWidget(pButton);
        m_aButtons[b] = pButton;
    }
    m_pButtonRow->addStretch(1);
    // Zoom out stays off until the graph is zoomed in.
    m_aButtons[BTN_ZOOM_OUT]->setEnabled(false);
    connect(m_aButtons[BTN_SAVE_AS], &QToolButton::clicked, this, &CReviewDlg::SaveAs);
    connect(m_aButtons[BTN_COPY_TABLE], &QToolButton::clicked, this, &CReviewDlg::CopyTable);
    connect(m_aButtons[BTN_COPY_GRAPH], &QToolButton::clicked, this, &CReviewDlg::CopyGraph);
    connect(m_aButtons[BTN_ZOOM_IN], &QToolButton::clicked, this, &CReviewDlg::ZoomIn);
    connect(m_aButtons[BTN_ZOOM_OUT], &QToolButton::clicked, this, &CReviewDlg::ZoomOut);
    connect(m_aButtons[BTN_GRAPH_SETTINGS], &QToolButton::clicked, this,
            &CReviewDlg::OnGraphSettings);
    // The button passes a default answer; callers that want the written path call Export with
    // their own.
    connect(m_aButtons[BTN_EXPORT], &QToolButton::clicked, this, [this] { Export({}); });
    connect(m_aButtons[BTN_PRINT], &QToolButton::clicked, this, &CReviewDlg::OnPrint);
    m_pLayout->addLayout(m_pButtonRow);

    m_pView = new QTableView(this);
    m_pView->setHorizontalHeader(new CChannelHeaderView(m_pView));
    m_pView->setItemDelegateForColumn(0, new CRowIconDelegate(m_pView));
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the same fixed height, one text line plus 4 pixels.
    m_pView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_pView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pView->verticalHeader()->hide();
    m_pView->setWordWrap(false);
    m_pLayout->addWidget(m_pView, 1);
    resize(1000, 720);
}

CReviewDlg::~CReviewDlg() = default;

void CReviewDlg::SetTableModel(CReviewTableModel* pModel)
{
    m_pView->setModel(pModel);
}

int CReviewDlg::TimeColumnWidth(int nWidth) const
{
    // The result is at least the width of a full date and time text plus 36 pixels, or nWidth when
    // that is larger.
    return std::max(
        nWidth,
        m_pView->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 36);
}

FLoadProgress CReviewDlg::ProgressCallback()
{
    // The progress window is made on the first call and then reused. Its range is per mille, so
    // 131072 rows done of 200000 shows 655. It appears only after 300 ms, and the callback returns
    // false once the user has cancelled.
    return [this](qint64 nDone, qint64 nTotal) {
        if (!m_pProgress) {
            m_pProgress = new QProgressDialog(QStringLiteral("Reading %1").arg(m_strPath),
                                              QStringLiteral("Cancel"), 0, 1000, parentWidget());
            m_pProgress->setWindowTitle(windowTitle());
            m_pProgress->setMinimumDuration(300);
            m_pProgress->setWindowModality(Qt::ApplicationModal);
        }
        m_pProgress->setValue(int(nTotal > 0 ? nDone * 1000 / nTotal : 0));
        return !m_pProgress->wasCanceled();
    };
}

void CReviewDlg::FinishProgress()
{
    // Deleting the window and clearing the pointer lets the next ProgressCallback create a fresh
    // one; with no window this does nothing.
    delete m_pProgress;
    m_pProgress = nullptr;
}

std::array<int, 5> CReviewDlg::GetChannelVisibility() const
{
    return m_aVisible;
}

void CReviewDlg::BuildGraph()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The first build creates the graph and connects its signals. Later builds reuse it and remove
    // the five series of the previous build, whose slots are still in m_aSeries.
    if (!m_pGraph) {
        m_pGraph = new CGraphWnd(32, this);
        m_pGraph->setWindowTitle(QStringLiteral("Graph Window"));
        m_pGraph->FollowTimeFormat(m_pTimeFormat);
        connect(m_pGraph, &CGraphWnd::TimeFormatRequested, this,
                &CReviewDlg::OnTimeFormatRequested);
        connect(m_pGraph, &CGraphWnd::ZoomLevelChanged, this,
                [this](int nLevel) { m_aButtons[BTN_ZOOM_OUT]->setEnabled(nLevel > 0); });
        // When the graph zooms to a row, the table scrolls so that row is at the top.
        connect(m_pGraph, &CGraphWnd::ZoomedToRow, this, [this](int nRow) {
            m_pView->scrollTo(m_pView->model()->index(nRow, 0), QAbstractItemView::PositionAtTop);
        });
        // Table and graph share the height: the graph takes the lower half.
        m_pLayout->addWidget(m_pGraph, 1);
    } else {
        for (int nSlot : m_aSeries)
            m_pGraph->RemoveGraph(nSlot, true);
    }
    m_pGraph->SetLabelList(PrintModel());
    for (int c = 0; c < 5; ++c)
        m_pGraph->SetChannelVisibility(c, m_aVisible[c] != 0);
    double dXTo = 0, dYTo = 0;
    InitialAxisRange(dXTo, dYTo);
    m_pGraph->SetAxisRange(0, dXTo, 0, dYTo, true);
    m_pGraph->ShowPointsBar(POINTS_BAR_HIDE);
    m_pGraph->SetAxisProps(QString(), QStringLiteral(" "), 0, AXIS_X, true);
    m_pGraph->SetAxisProps(QString(), QString(), 2, AXIS_Y, true);
    // Automatic range extension is switched on once the points are in: while it is on every
    // new point at the right edge would widen the range on its own, and the fit below sets the
    // same range in one step.
    quint32 nFlags = m_pGraph->GetGraphFlags();
    nFlags |= GF_MOUSE_TOOLTIP;
    nFlags &= ~(GF_AUTO_EXTEND | GF_POINT_MARKS | GF_AXIS_LINES);
    m_pGraph->SetGraphFlags(nFlags, true);
    // All five series are added, hidden channels too, so m_aSeries always holds five slots for the
    // next rebuild to remove.
    for (int c = 0; c < 5; ++c)
        m_aSeries[c] = m_pGraph->AddGraph(ChannelColor(c), QString::asprintf("Channel %d", c), true,
                                          true, false);
    const qsizetype nRows = m_table.RowCount();
    const int nFirst = GraphFirstColumn();
    // A large file keeps its progress window up while its points go in.
    const FLoadProgress progress = nRows > PROGRESS_ROWS ? ProgressCallback() : FLoadProgress();
    std::array<bool, 5> aPlotted{};
    // A channel is plotted only when it is visible and its column exists: with GraphFirstColumn 1
    // and 4 columns, only channels 0 to 2 are. Space for every row is reserved up front.
    for (int c = 0; c < 5; ++c) {
        aPlotted[size_t(c)] = m_aVisible[c] && nFirst + c < m_table.ColumnCount();
        if (aPlotted[size_t(c)])
            m_pGraph->ReservePoints(m_aSeries[c], nRows);
    }
    // Row by row, so each line of a recording is split once for its five channels.
    for (qsizetype r = 0; r < nRows; ++r) {
        for (int c = 0; c < 5; ++c)
            if (aPlotted[size_t(c)])
                m_pGraph->AddPoint(m_aSeries[c], double(r), m_table.Value(r, nFirst + c), false);
        // With 200000 rows, progress is reported at rows 0, 65536, 131072 and 196608.
        if (progress && r % PROGRESS_ROWS == 0)
            progress(r, nRows);
    }
    FinishProgress();
    double dMinX = 0, dMaxX = 0, dMinY = 0, dMaxY = 0;
    // The data bounds are widened by GraphYMargin above and below before the fit uses them.
    if (m_pGraph->GetDataBounds(dMinX, dMaxX, dMinY, dMaxY)) {
        const double dMargin = GraphYMargin(dMinY, dMaxY);
        m_pGraph->SetDataBounds(dMinX, dMaxX, dMinY - dMargin, dMaxY + dMargin);
    }
    m_pGraph->SetGraphFlags(m_pGraph->GetGraphFlags() | GF_AUTO_EXTEND, true);
    m_pGraph->OnCommand(GC_FIT_BOTH);
    QApplication::restoreOverrideCursor();
}

void CReviewDlg::BuildFirstGraph()
{
    // Small tables are graphed at once; larger ones 50 ms later. The check in the timer skips the
    // build if a graph exists by then.
    if (m_table.RowCount() <= DEFERRED_GRAPH_ROWS) {
        BuildGraph();
        return;
    }
    QTimer::singleShot(50, this, [this] {
        if (!m_pGraph)
            BuildGraph();
    });
}

void CReviewDlg::CopyTable()
{
    // Only a CReviewTableModel is copied; with any other model or none, the clipboard is left
    // alone.
    if (const CReviewTableModel* pModel = qobject_cast<const CReviewTableModel*>(m_pView->model()))
        QApplication::clipboard()->setText(TableClipboardText(*pModel));
}

void CReviewDlg::CopyGraph()
{
    if (!m_pGraph)
        return;
    // The graph renders itself into an image of its window's size, as on the screen.
    QImage image(m_pGraph->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_pGraph->Render(painter, image.rect());
    painter.end();
    QApplication::clipboard()->setImage(image);
}

void CReviewDlg::ZoomIn()
{
    if (!m_pGraph)
        return;
    m_pGraph->OnCommand(GC_ZOOM_IN);
    // Zooming in enables zoom out; the ZoomLevelChanged connection also switches it on and off
    // with the graph's level.
    m_aButtons[BTN_ZOOM_OUT]->setEnabled(true);
}

void CReviewDlg::ZoomOut()
{
    if (!m_pGraph)
        return;
    // Zoom out goes back to the full fit in one step, not one level at a time.
    m_pGraph->OnCommand(GC_FIT_BOTH);
    m_aButtons[BTN_ZOOM_OUT]->setEnabled(false);
}

void CReviewDlg::OnGraphSettings()
{
    CGraphSettingDlg dlg(this);
    dlg.SetChecks(m_aVisible);
    dlg.exec();
    // The checks count however the dialog was closed.
    ApplyGraphSettings(dlg.GetChecks());
}

void CReviewDlg::ApplyGraphSettings(const std::array<int, 5>& aChannel)
{
    // The choice is stored even without a graph, so the first build uses it; when a graph exists,
    // it is rebuilt.
    m_aVisible = aChannel;
    if (m_pGraph)
        BuildGraph();
}

void CReviewDlg::OnTimeFormatRequested()
{
    // The dialog starts from the shared time format when one was given, else from the graph's own,
    // and only OK applies the choice.
    CGraphTimeFormatDlg dlg(m_pTimeFormat ? m_pTimeFormat->Get() : m_pGraph->GetTimeFormat(), this);
    if (dlg.exec() == QDialog::Accepted)
        m_pGraph->SetTimeFormat(dlg.GetFormat());
}

void CReviewDlg::SaveAs()
{
    SFileChoice choice;
    choice.bSave = true;
    choice.strCaption = QStringLiteral("Save as");
    choice.strFolder = m_strProgramFolder;
    choice.strDefaultName = QStringLiteral("Stratovue");
    choice.strDefaultExt = SaveExtension();
    choice.strFilter = SaveFilter();
    // The answer comes back through the callback with this window as context.
    m_ui.ChooseFile(choice, {this, [this](const QString& path) { SaveAsFile(path); }});
}

void CReviewDlg::SaveAsFile(const QString& path)
{
    // An empty path means no file was chosen.
    if (path.isEmpty())
        return;
    // The suffix must equal SaveExtension exactly, case included.
    if (QFileInfo(path).suffix() != SaveExtension()) {
        m_ui.Message(QStringLiteral("ERROR: Bad File extention."), MsgIcon::Error);
        return;
    }
    // Saving onto the shown file itself would empty it before the copy could read it.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_strPath).absoluteFilePath())
        return;
    // QFile::copy does not overwrite, so an existing target is removed first.
    if (QFile::exists(path))
        QFile::remove(path);
    if (!QFile::copy(m_strPath, path))
        m_ui.Message(QStringLiteral("ERROR: unable to copy the file to %1.").arg(path),
                     MsgIcon::Error);
}

void CReviewDlg::Export(CFileAnswer written)
{
    // m_pWait is passed by reference so ExportToExcel can keep its wait window in this window's
    // member.
    ExportToExcel(this, m_ui, ExportSource(), m_strPath, m_pWait, m_exportHooks,
                  std::move(written));
}

void CReviewDlg::SetupListPrinter(CPrintListCtrl& list) const
{
    list.SetList(PrintModel(), PrintWidths());
}

SGraphPageText CReviewDlg::GraphPageText(const QString& strTitle) const
{
    SGraphPageText text;
    text.strTitle = strTitle;
    const qsizetype nRows = m_table.RowCount();
    // Start and stop are the column 0 texts of the first and last rows, empty when the table has
    // no rows.
    text.strStart = nRows > 0 ? m_table.Cell(0, 0) : QString();
    text.strStop = nRows > 0 ? m_table.Cell(nRows - 1, 0) : QString();
    text.strSample = SampleTimeText();
    return text;
}

bool CReviewDlg::PrintTo(QPrinter& printer, int nChoice, const QString& strTitle)
{
    // The layout resolution is fixed before either job reads the page size.
    SetupReviewPrinter(printer);
    // Choice 1 prints the graph and fails when no graph has been built yet; every other choice
    // prints the table.
    if (nChoice == 1) {
        if (!m_pGraph)
            return false;
        return PrintGraphJob(printer, GraphPageText(strTitle), *m_pGraph);
    }
    CPrintListCtrl list;
    SetupListPrinter(list);
    return PrintTableJob(printer, list, strTitle);
}

void CReviewDlg::OnPrint()
{
    // The file name is the proposed title, and the table is preselected.
    CSelDocToPrintDlg sel(QFileInfo(m_strPath).fileName(), this);
    if (sel.exec() != QDialog::Accepted)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    // Selection, page range and current page are switched off, since a job always prints every
    // page.
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // A printer that cannot start, or cannot add a page, ends in this error.
    if (!PrintTo(printer, sel.GetChoice(), sel.GetTitle()))
        m_ui.Message(QStringLiteral("ERROR: the document could not be printed."), MsgIcon::Error);
}
