/*
 * A dockable bar with a combo box of series above a table of the chosen series' points, which
 * CPointListModel supplies. The constructor builds the widgets and connects CGraphData's Notified
 * signal so the combo follows series that are added, removed or restyled. Each combo item stores
 * its series slot as item data, so entries are found by slot and not by position, and the chosen
 * slot goes to the model. The model is deferred while the bar is hidden and undeferred while it is
 * shown. A right click on the bar or on its table opens a one-entry menu that emits
 * CommandRequested.
 */
#include "graph/pointviewbar.h"

#include "graph/graphdata.h"
#include "graph/pointlistmodel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace {
constexpr int ID_SERIES_CHOOSER = 11005;
constexpr int ID_POINT_LIST = 11006;

// Reads the GraphRgb as 0xRRGGBB, with red in bits 16-23, green in bits 8-15 and blue in bits 0-7;
// for example 0x3366CC gives QColor(0x33, 0x66, 0xCC).
QColor SeriesColor(const CGraphProps* pGraph)
{
    const GraphRgb rgb = pGraph->GetColor();
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
} // namespace

CPointViewBar::CPointViewBar(CGraphData* pData, QWidget* pParent)
    : QDockWidget(QStringLiteral("Points"), pParent), m_pData(pData)
{
    setObjectName(QStringLiteral("PointsBar"));
    auto* pBody = new QWidget(this);
    auto* pLayout = new QVBoxLayout(pBody);
    pLayout->setContentsMargins(2, 2, 2, 2);
    m_pChooser = new QComboBox(pBody);
    // The ids become the widgets' object names as decimal text, for example "11005" for the
    // chooser.
    m_pChooser->setObjectName(QString::number(ID_SERIES_CHOOSER));
    m_pList = new QTableView(pBody);
    m_pList->setObjectName(QString::number(ID_POINT_LIST));
    // The model's parent is the bar, so Qt deletes it together with the bar.
    m_pModel = new CPointListModel(pData, this);
    m_pList->setModel(m_pModel);
    m_pList->setShowGrid(true);
    // Whole rows are selected, one at a time, and sorting stays off, so the rows keep the model's
    // order.
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSortingEnabled(false);
    m_pList->verticalHeader()->hide();
    // Fixed row height keeps a million rows cheap: no per-row size hints are asked for.
    m_pList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the font's line height plus 4 pixels, for example 13 + 4 = 17.
    m_pList->verticalHeader()->setDefaultSectionSize(m_pList->fontMetrics().height() + 4);
    m_pList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_pList->horizontalHeader()->setSectionsClickable(false);
    pLayout->addWidget(m_pChooser);
    pLayout->addWidget(m_pList, 1);
    setWidget(pBody);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CPointViewBar::OnContextMenu);
    // The table reports points in its viewport's coordinates. They are mapped to global
    // coordinates and back into the bar's, so OnContextMenu always gets bar-local points, just as
    // it does from the bar's own signal.
    connect(m_pList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pt) {
        OnContextMenu(mapFromGlobal(m_pList->viewport()->mapToGlobal(pt)));
    });
    connect(m_pData, &CGraphData::Notified, this, &CPointViewBar::OnNotified);
    // The combo starts empty, so the first addItem makes item 0 current and fires this signal; the
    // first added series is therefore chosen with no extra call.
    connect(m_pChooser, &QComboBox::currentIndexChanged, this, &CPointViewBar::OnChooserChanged);
    // Starts deferred because the bar is not shown yet; showEvent lifts this.
    m_pModel->SetDeferred(true);
}

void CPointViewBar::OnNotified(const SGraphNotify& notify)
{
    if (notify.nCode == GN_GRAPH_ADDED) {
        // If the notified slot has no graph, no entry is added.
        if (const CGraphProps* pGraph = m_pData->GetGraph(notify.nSlot)) {
            m_pChooser->addItem(pGraph->GetTitle(), notify.nSlot);
            m_pChooser->setItemData(m_pChooser->count() - 1, SeriesColor(pGraph),
                                    Qt::ForegroundRole);
        }
    } else if (notify.nCode == GN_GRAPH_REMOVED) {
        // An unknown slot gives -1 and is ignored. Removing the current item changes the index,
        // and OnChooserChanged then passes on the new slot.
        const int nItem = m_pChooser->findData(notify.nSlot);
        if (nItem >= 0)
            m_pChooser->removeItem(nItem);
    } else if (notify.nCode == GN_REDRAW || notify.nCode == GN_AXIS_PROPS) {
        // Redraw and axis-property notices can change titles or colours, so every entry is
        // refreshed.
        UpdateEntryLooks();
    }
}

void CPointViewBar::UpdateEntryLooks()
{
    for (int i = 0; i < m_pChooser->count(); ++i) {
        // An item whose slot no longer resolves to a graph keeps its old text and colour.
        if (const CGraphProps* pGraph = m_pData->GetGraph(m_pChooser->itemData(i).toInt())) {
            m_pChooser->setItemText(i, pGraph->GetTitle());
            m_pChooser->setItemData(i, SeriesColor(pGraph), Qt::ForegroundRole);
        }
    }
}

void CPointViewBar::OnChooserChanged(int nItem)
{
    // When the combo has no current item, for example after its last entry was removed, the index
    // is -1 and -1 is passed on.
    m_pModel->SetSlot(nItem >= 0 ? m_pChooser->itemData(nItem).toInt() : -1);
}

void CPointViewBar::OnContextMenu(const QPoint& pt)
{
    // The menu lives on the stack: exec runs until the menu closes, and the menu is destroyed when
    // this method returns.
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Properties")), &QAction::triggered, this,
            [this] { Q_EMIT CommandRequested(GC_PROPERTIES); });
    menu.exec(mapToGlobal(pt));
}

void CPointViewBar::showEvent(QShowEvent* pEvent)
{
    QDockWidget::showEvent(pEvent);
    // The base handler runs first; the model is undeferred only once the bar is shown.
    m_pModel->SetDeferred(false);
}

void CPointViewBar::hideEvent(QHideEvent* pEvent)
{
    QDockWidget::hideEvent(pEvent);
    m_pModel->SetDeferred(true);
}
