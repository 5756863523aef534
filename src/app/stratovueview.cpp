/*
 * Main widget holding a picture label and an instrument tree, kept in proportion on resize. Rows
 * are matched by the address in column 0. After AttachOverview a live list takes the tree's place
 * and geometry, and a marker layer is drawn as a child of the picture label. The tree stays hidden
 * but is still updated. Double-clicks on the tree become InstrumentRowActivated with the row
 * index.
 */
#include "app/stratovueview.h"

#include "overview/livelistview.h"
#include "overview/markerlayer.h"
#include "overview/plantoverview.h"
#include "registry/instrlistwidget.h"
#include "resources/plantbitmap.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Points at the last constructed view; the destructor clears it only if it still points there.
CStratovueView* g_pView = nullptr;

} // namespace

CStratovueView::CStratovueView(QWidget* parent) : QWidget(parent)
{
    g_pView = this;
    // The starting rectangles are the reference that resizeEvent scales from.
    m_initial.rcPicture = VIEW_PICTURE_RECT;
    m_initial.rcList = VIEW_LIST_RECT;

    m_pPicture = new QLabel(this);
    m_pPicture->setAlignment(Qt::AlignCenter);
    // A framed backdrop shows where the picture area ends when the picture is smaller.
    m_pPicture->setFrameShape(QFrame::StyledPanel);
    m_pPicture->setFrameShadow(QFrame::Sunken);
    m_pPicture->setAutoFillBackground(true);
    QPalette backdrop = m_pPicture->palette();
    backdrop.setColor(QPalette::Window, QColor(0xE4, 0xE8, 0xEC));
    m_pPicture->setPalette(backdrop);
    m_pPicture->setGeometry(VIEW_PICTURE_RECT);

    m_pList = new QTreeWidget(this);
    m_pList->setAlternatingRowColors(true);
    m_pList->setMouseTracking(true);
    m_pList->setItemDelegate(new CHotRowDelegate(m_pList));
    m_pList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pList->header()->setStretchLastSection(false);
    InitInstrListWidget(m_pList, 200);
    m_pList->setGeometry(VIEW_LIST_RECT);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CStratovueView::OnItemDoubleClicked);

    setMinimumSize(160, 100);
}

CStratovueView::~CStratovueView()
{
    if (g_pView == this)
        g_pView = nullptr;
}

CStratovueView* CStratovueView::Instance()
{
    return g_pView;
}

void CStratovueView::ReloadPlantPicture(const QString& folder)
{
    const QString path = FindFileIgnoringCase(folder, QLatin1String(PLANT_BITMAP));
    m_plant = LoadBitmapFile(path);
    // Shown at its real size, centred: the picture is drawn for 320 x 200.
    m_pPicture->setPixmap(m_plant.isNull() ? QPixmap() : QPixmap::fromImage(m_plant));
    // The marker layer exists only after AttachOverview; before that only the picture changes.
    if (m_pMarkers)
        m_pMarkers->SetPictureSize(m_plant.size());
}

void CStratovueView::AttachOverview(CPlantOverview& overview)
{
    m_pOverview = &overview;
    // The live list is a child of the view and takes the tree's current geometry; resizeEvent
    // keeps the two together afterwards.
    m_pLiveList = new CLiveListView(overview.List(), this);
    m_pLiveList->setGeometry(m_pList->geometry());
    m_pList->hide();
    m_pLiveList->show();
    connect(m_pLiveList, &CLiveListView::RowActivated, this,
            &CStratovueView::InstrumentRowActivated);
    m_pMarkers = new CPlantMarkerLayer(overview.Markers(), overview.MarkersPath(), overview.List(),
                                       m_pPicture);
    // The layer is given the size of the picture already loaded, because ReloadPlantPicture only
    // updates a layer that exists.
    m_pMarkers->SetPictureSize(m_plant.size());
    m_pMarkers->show();
    connect(m_pMarkers, &CPlantMarkerLayer::MarkerClicked, this, &CStratovueView::MarkerClicked);
}

void CStratovueView::AddInstrumentRow(const QString& address, const QString& userCode,
                                      const QString& serial)
{
    m_pList->addTopLevelItem(new QTreeWidgetItem({address, userCode, serial}));
}

void CStratovueView::ChangeInstrumentRow(const QString& oldAddress, const QString& address,
                                         const QString& userCode)
{
    // Only the first row with the old address is changed. If none matches, the tree stays as it
    // is, but the overview list is still told.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_pList->topLevelItem(i);
        if (item->text(0) != oldAddress)
            continue;
        item->setText(0, address);
        item->setText(1, userCode);
        break;
    }
    if (m_pOverview)
        m_pOverview->List().ChangeRow(oldAddress, address, userCode);
}

void CStratovueView::RemoveInstrumentRow(const QString& address)
{
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        if (m_pList->topLevelItem(i)->text(0) == address) {
            // takeTopLevelItem hands the item over to the caller, so it is deleted here; only the
            // first matching row goes.
            delete m_pList->takeTopLevelItem(i);
            return;
        }
    }
}

void CStratovueView::DeleteAllInstrumentRows()
{
    m_pList->clear();
}

void CStratovueView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // New rectangles are derived from the form size, the starting rectangles and the new size.
    const SViewControls layout = LayoutViewControls(VIEW_FORM_SIZE, m_initial, event->size());
    m_pPicture->setGeometry(layout.rcPicture);
    m_pList->setGeometry(layout.rcList);
    if (m_pLiveList)
        m_pLiveList->setGeometry(layout.rcList);
}

void CStratovueView::OnItemDoubleClicked(QTreeWidgetItem* item)
{
    const int row = m_pList->indexOfTopLevelItem(item);
    // indexOfTopLevelItem gives -1 for an item that is not at top level, and then no signal is
    // raised.
    if (row >= 0)
        Q_EMIT InstrumentRowActivated(row);
}
