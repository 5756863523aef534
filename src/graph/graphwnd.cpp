/*
 * Builds the graph window from three layers and passes its public calls on. CGraphWnd owns the
 * series data and the view state and hands both to a CGraphFrame. That frame is a QMainWindow used
 * as a plain child widget: its central widget is a CGraphContainer holding the panel and two
 * rulers, and the points bar is docked beside it. Data calls go to CGraphData, and flag, range and
 * time-format calls go to CGraphViewState; the widgets built on those two objects update from
 * their signals. Commands from the panel and from the points bar both come back through OnCommand.
 */
#include "graph/graphwnd.h"

#include "graph/graphlegend.h"
#include "graph/graphpaint.h"
#include "graph/graphpanel.h"
#include "graph/graphpropsheet.h"
#include "graph/graphviewstate.h"
#include "graph/pointviewbar.h"
#include "graph/ruler.h"

#include <QPainter>
#include <QVBoxLayout>

// All three children share the same data and view state; none is placed here, since their geometry
// is set only in resizeEvent.
CGraphContainer::CGraphContainer(CGraphData* pData, CGraphViewState* pView, QWidget* pParent)
    : QWidget(pParent)
{
    m_pPanel = new CGraphPanel(pData, pView, this);
    m_pVRuler = new FVRuler(pData, pView, this);
    m_pHRuler = new FHRuler(pData, pView, this);
}

// All three rectangles come from one LayoutGraph call on the whole client rect. Each ruler takes
// the metric named for the other ruler as its inset, so both rulers and the panel are placed from
// the same metrics at every resize.
void CGraphContainer::resizeEvent(QResizeEvent*)
{
    const SGraphMetrics m = GraphMetrics(this);
    const SGraphLayout layout = LayoutGraph(rect(), m);
    m_pHRuler->SetInset(m.nRulerV);
    m_pVRuler->SetInset(m.nRulerH);
    m_pHRuler->setGeometry(layout.rcHRuler);
    m_pVRuler->setGeometry(layout.rcVRuler);
    m_pPanel->setGeometry(layout.rcPanel);
}

CGraphFrame::CGraphFrame(CGraphData* pData, CGraphViewState* pView, QWidget* pParent)
    : QMainWindow(pParent)
{
    // A main window always makes itself a top-level window; this one lives inside the graph.
    setWindowFlags(Qt::Widget);
    m_pContainer = new CGraphContainer(pData, pView, this);
    setCentralWidget(m_pContainer);
    // The points bar gets only the data, not the view state, so it does not follow flags, range or
    // zoom.
    m_pBar = new CPointViewBar(pData, this);
    addDockWidget(Qt::RightDockWidgetArea, m_pBar);
    // Two narrow number columns need little room; the plot keeps the rest.
    resizeDocks({m_pBar}, {180}, Qt::Horizontal);
}

// The data and the view state must exist before the frame, because the frame passes them down to
// every child widget. Both are children of this window.
CGraphWnd::CGraphWnd(int nCapacity, QWidget* pParent) : QWidget(pParent)
{
    m_pData = new CGraphData(nCapacity, this);
    m_pView = new CGraphViewState(this);
    m_pFrame = new CGraphFrame(m_pData, m_pView, this);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pFrame);

    // The connections come after the frame is built, because GetPanel reaches the panel through
    // the frame and its container.
    CGraphPanel* pPanel = GetPanel();
    connect(pPanel, &CGraphPanel::CommandRequested, this, &CGraphWnd::OnCommand);
    connect(pPanel, &CGraphPanel::ZoomedToRow, this, &CGraphWnd::ZoomedToRow);
    // Commands from the panel and from the points bar meet in the same handler, OnCommand.
    connect(GetPointsBar(), &CPointViewBar::CommandRequested, this, &CGraphWnd::OnCommand);
    connect(m_pView, &CGraphViewState::ZoomLevelChanged, this, &CGraphWnd::ZoomLevelChanged);
}

// Without this delete, the QWidget destructor would delete the children in creation order, which
// puts the data first. Deleting the frame here removes the panel, rulers and bar while the data
// and the view state still exist.
CGraphWnd::~CGraphWnd()
{
    // The widgets below listen to the data; let them go before it.
    delete m_pFrame;
}

// Only red, green and blue are passed on, so the color's alpha is dropped.
int CGraphWnd::AddGraph(const QColor& color, const QString& strTitle, bool bRedraw, bool bSorted,
                        bool bAllowDuplicates)
{
    return m_pData->AddGraph(MakeGraphRgb(color.red(), color.green(), color.blue()), strTitle,
                             bRedraw, bSorted, bAllowDuplicates);
}

int CGraphWnd::RemoveGraph(int nSlot, bool bRedraw)
{
    return m_pData->RemoveGraph(nSlot, bRedraw);
}

CGraphProps* CGraphWnd::GetGraph(int nSlot) const
{
    return m_pData->GetGraph(nSlot);
}

int CGraphWnd::GetGraphCount() const
{
    return m_pData->GetGraphCount();
}

CGraphProps* CGraphWnd::GetFirstGraph(int& nPos) const
{
    return m_pData->GetFirstGraph(nPos);
}

CGraphProps* CGraphWnd::GetNextGraph(int& nPos) const
{
    return m_pData->GetNextGraph(nPos);
}

int CGraphWnd::AddPoint(int nSlot, double x, double y, bool bRedraw, int nIndex)
{
    return m_pData->AddPoint(nSlot, x, y, bRedraw, nIndex);
}

int CGraphWnd::SetPoint(int nSlot, int nIndex, double x, double y, bool bRedraw)
{
    return m_pData->SetPoint(nSlot, nIndex, x, y, bRedraw);
}

int CGraphWnd::RemovePoint(int nSlot, int nIndex, bool bRedraw)
{
    return m_pData->RemovePoint(nSlot, nIndex, bRedraw);
}

void CGraphWnd::ClearPoints(int nSlot, bool bRedraw)
{
    m_pData->ClearPoints(nSlot, bRedraw);
}

void CGraphWnd::ReservePoints(int nSlot, qsizetype nCount)
{
    m_pData->ReservePoints(nSlot, nCount);
}

void CGraphWnd::SetGraphFlags(quint32 nFlags, bool bRedraw)
{
    m_pView->SetFlags(nFlags, bRedraw);
}

quint32 CGraphWnd::GetGraphFlags() const
{
    return m_pView->GetFlags();
}

void CGraphWnd::SetAxisRange(double dXFrom, double dXTo, double dYFrom, double dYTo, bool bRedraw)
{
    m_pView->SetRange(dXFrom, dXTo, dYFrom, dYTo, bRedraw);
}

void CGraphWnd::GetAxisRange(double& dXFrom, double& dXTo, double& dYFrom, double& dYTo) const
{
    m_pView->GetRange(dXFrom, dXTo, dYFrom, dYTo);
}

bool CGraphWnd::GetDataBounds(double& dMinX, double& dMaxX, double& dMinY, double& dMaxY) const
{
    return m_pData->GetDataBounds(dMinX, dMaxX, dMinY, dMaxY);
}

bool CGraphWnd::SetDataBounds(double dMinX, double dMaxX, double dMinY, double dMaxY)
{
    return m_pData->SetDataBounds(dMinX, dMaxX, dMinY, dMaxY);
}

const CAxisProps& CGraphWnd::GetAxisProps(int nSelector) const
{
    return m_pData->GetAxisProps(nSelector);
}

void CGraphWnd::SetAxisProps(const QString& strTitle, const QString& strUnit, int nPrecision,
                             int nSelector, bool bRedraw)
{
    m_pData->SetAxisProps(strTitle, strUnit, nPrecision, nSelector, bRedraw);
}

// The formatted text replaces whatever strText held.
void CGraphWnd::FormatAxisValue(double dValue, int nSelector, int nKind, QString& strText) const
{
    strText = m_pData->FormatAxisValue(dValue, nSelector, nKind);
}

// The notice carries slot -1 and nWhat in its third argument. CPointListModel refreshes on
// GN_REDRAW whatever nWhat is, or marks itself stale while deferred.
void CGraphWnd::Redraw(int nWhat)
{
    m_pData->Notify(GN_REDRAW, -1, nWhat, true);
}

// Each bit is tested on its own, in this order. A value with both show and hide ends hidden, and a
// value with both updating bits ends with updating on. The updating bits reach the bar's list only
// as GN_UPDATING_OFF / GN_UPDATING_ON notices; turning updating on refreshes the list at once.
void CGraphWnd::ShowPointsBar(int nWhat)
{
    if (nWhat & POINTS_BAR_SHOW)
        GetPointsBar()->show();
    if (nWhat & POINTS_BAR_HIDE)
        GetPointsBar()->hide();
    if (nWhat & POINTS_BAR_UPDATING_OFF)
        m_pData->Notify(GN_UPDATING_OFF, -1, -1, false);
    if (nWhat & POINTS_BAR_UPDATING_ON)
        m_pData->Notify(GN_UPDATING_ON, -1, -1, false);
}

void CGraphWnd::SetLabelList(const QAbstractItemModel* pModel)
{
    m_pData->SetLabelList(pModel);
}

void CGraphWnd::SetChannelVisibility(int nChannel, bool bShown)
{
    m_pData->SetChannelVisibility(nChannel, bShown);
}

bool CGraphWnd::GetChannelVisibility(int nChannel) const
{
    return m_pData->GetChannelVisibility(nChannel);
}

void CGraphWnd::SetTimeFormat(int nFormat)
{
    m_pView->SetTimeFormat(nFormat);
}

int CGraphWnd::GetTimeFormat() const
{
    return m_pView->GetTimeFormat();
}

void CGraphWnd::FollowTimeFormat(CGraphTimeFormat* pFormat)
{
    m_pView->FollowTimeFormat(pFormat);
}

// The panel gets the first chance. Only ids it does not handle reach the switch, so an id the
// panel also handles never reaches the cases below.
bool CGraphWnd::OnCommand(int nId)
{
    if (GetPanel()->OnCommand(nId))
        return true;
    switch (nId) {
    case GC_POINTS_BAR:
        // This toggles the bar: a visible bar is hidden, and a hidden one is shown.
        ShowPointsBar(GetPointsBar()->isVisible() ? POINTS_BAR_HIDE : POINTS_BAR_SHOW);
        return true;
    case GC_PROPERTIES:
        OpenProperties();
        return true;
    case GC_TIME_FORMAT:
        Q_EMIT TimeFormatRequested();
        return true;
    default:
        return false;
    }
}

// The sheet is modal and lives on the stack; Apply runs only when the dialog is accepted.
void CGraphWnd::OpenProperties()
{
    CGraphPropSheet sheet(m_pData, m_pView, this);
    if (sheet.exec() == QDialog::Accepted)
        sheet.Apply();
}

// Drawing uses only the data and the view state, not the on-screen widgets, so rc may be any size
// on any device.
void CGraphWnd::Render(QPainter& painter, const QRect& rc) const
{
    RenderGraph(painter, rc, *m_pData, *m_pView);
}

// This is static and uses none of the window's own state.
void CGraphWnd::RenderLegend(QPainter& painter, int y, int nPageHeight, int nPageWidth, int nLayout)
{
    RenderGraphLegend(painter, y, nPageHeight, nPageWidth, nLayout);
}

// Each getter walks frame, then container, on every call, so it always returns the child that
// exists now.
CGraphPanel* CGraphWnd::GetPanel() const
{
    return m_pFrame->GetContainer()->GetPanel();
}

CPointViewBar* CGraphWnd::GetPointsBar() const
{
    return m_pFrame->GetPointsBar();
}

FHRuler* CGraphWnd::GetHRuler() const
{
    return m_pFrame->GetContainer()->GetHRuler();
}

FVRuler* CGraphWnd::GetVRuler() const
{
    return m_pFrame->GetContainer()->GetVRuler();
}
