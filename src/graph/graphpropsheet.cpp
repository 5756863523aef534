/*
 * Builds a three-tab Properties dialog seeded from the view state (range and flags) and the graph
 * data (axis settings and series). Series edits go into the copies in m_aSeries, while range, flag
 * and axis values stay in their widgets until Apply reads them. The OK and Cancel buttons only
 * close the dialog; nothing reaches the graph or view until Apply runs. Apply writes series, axes,
 * flags and range in that order and ends with one redraw notification to the panel and rulers.
 */
#include "graph/graphpropsheet.h"

#include "graph/graphdata.h"
#include "graph/graphviewstate.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Unpacks 0xRRGGBB, the reverse of MakeGraphRgb: 0x102030 gives red 16, green 32, blue 48.
QColor ToColor(GraphRgb rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Precision the dialog offers; more decimals than this only lengthen the texts.
constexpr int MAX_PRECISION = 15;
} // namespace

CGraphPropSheet::CGraphPropSheet(CGraphData* pData, CGraphViewState* pView, QWidget* pParent)
    : QDialog(pParent), m_pData(pData), m_pView(pView)
{
    setWindowTitle(QStringLiteral("Properties"));
    auto* pTabs = new QTabWidget(this);
    pTabs->addTab(MakeGeneralPage(), QStringLiteral("General"));
    pTabs->addTab(MakeAxisPage(), QStringLiteral("Axis"));
    pTabs->addTab(MakeGraphsPage(), QStringLiteral("Graphs"));
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pTabs);
    pLayout->addWidget(pButtons);
}

QWidget* CGraphPropSheet::MakeGeneralPage()
{
    auto* pPage = new QWidget;
    auto* pGroup = new QGroupBox(QStringLiteral("Coordinates range"), pPage);
    auto* pForm = new QFormLayout(pGroup);
    static const char* const aLabels[4] = {"x1 =", "x2 =", "y1 =", "y2 ="};
    const double aValues[4] = {m_pView->GetXFrom(), m_pView->GetXTo(), m_pView->GetYFrom(),
                               m_pView->GetYTo()};
    for (int i = 0; i < 4; ++i) {
        // Twelve significant digits, so a value such as 0.1 is not shown with long binary tails.
        m_pRange[i] = new QLineEdit(QString::number(aValues[i], 'g', 12), pGroup);
        // The object names are the first two label characters, "x1", "x2", "y1" and "y2".
        m_pRange[i]->setObjectName(QString::fromLatin1(aLabels[i]).left(2));
        auto* pValidator = new QDoubleValidator(m_pRange[i]);
        pValidator->setLocale(QLocale::c());
        m_pRange[i]->setValidator(pValidator);
        pForm->addRow(QString::fromLatin1(aLabels[i]), m_pRange[i]);
    }
    m_pMarks = new QCheckBox(QStringLiteral("Point marks"), pPage);
    m_pMarks->setChecked(m_pView->HasFlag(GF_POINT_MARKS));
    m_pTooltip = new QCheckBox(QStringLiteral("Mouse coordinates"), pPage);
    m_pTooltip->setChecked(m_pView->HasFlag(GF_MOUSE_TOOLTIP));
    m_pAxisLines = new QCheckBox(QStringLiteral("Axis"), pPage);
    m_pAxisLines->setChecked(m_pView->HasFlag(GF_AXIS_LINES));
    auto* pLayout = new QVBoxLayout(pPage);
    pLayout->addWidget(pGroup);
    pLayout->addWidget(m_pMarks);
    pLayout->addWidget(m_pTooltip);
    pLayout->addWidget(m_pAxisLines);
    pLayout->addStretch();
    return pPage;
}

QWidget* CGraphPropSheet::MakeAxisPage()
{
    auto* pPage = new QWidget;
    auto* pLayout = new QVBoxLayout(pPage);
    static const char* const aGroups[2] = {"X Axis", "Y Axis"};
    static const int aSelectors[2] = {AXIS_X, AXIS_Y};
    for (int i = 0; i < 2; ++i) {
        const CAxisProps& props = m_pData->GetAxisProps(aSelectors[i]);
        auto* pGroup = new QGroupBox(QString::fromLatin1(aGroups[i]), pPage);
        auto* pForm = new QFormLayout(pGroup);
        m_axisEdit[i].pTitle = new QLineEdit(props.GetTitle(), pGroup);
        m_axisEdit[i].pUnit = new QLineEdit(props.GetUnit(), pGroup);
        m_axisEdit[i].pPrecision = new QSpinBox(pGroup);
        m_axisEdit[i].pPrecision->setRange(0, MAX_PRECISION);
        m_axisEdit[i].pPrecision->setValue(props.GetPrecision());
        // The first letter of the group name gives object names such as "XTitle" and "YPrecision".
        const QString strAxis = QString::fromLatin1(aGroups[i]).left(1);
        m_axisEdit[i].pTitle->setObjectName(strAxis + QStringLiteral("Title"));
        m_axisEdit[i].pUnit->setObjectName(strAxis + QStringLiteral("Unit"));
        m_axisEdit[i].pPrecision->setObjectName(strAxis + QStringLiteral("Precision"));
        pForm->addRow(QStringLiteral("Title"), m_axisEdit[i].pTitle);
        pForm->addRow(QStringLiteral("UOM"), m_axisEdit[i].pUnit);
        pForm->addRow(QStringLiteral("Precision"), m_axisEdit[i].pPrecision);
        pLayout->addWidget(pGroup);
    }
    pLayout->addStretch();
    return pPage;
}

QWidget* CGraphPropSheet::MakeGraphsPage()
{
    auto* pPage = new QWidget;
    m_pSeriesChooser = new QComboBox(pPage);
    // GetFirstGraph and GetNextGraph advance nPos; the slot it holds is stored as nSlot and as the
    // item data.
    int nPos = -1;
    for (const CGraphProps* pGraph = m_pData->GetFirstGraph(nPos); pGraph;
         pGraph = m_pData->GetNextGraph(nPos)) {
        // m_aSeries is filled in the same order as the combo items, so a combo index is also an
        // index into m_aSeries, which ChosenSeries relies on.
        m_aSeries.push_back({nPos, pGraph->GetColor(), pGraph->GetTitle(), pGraph->IsVisible()});
        m_pSeriesChooser->addItem(pGraph->GetTitle(), nPos);
        m_pSeriesChooser->setItemData(m_pSeriesChooser->count() - 1, ToColor(pGraph->GetColor()),
                                      Qt::ForegroundRole);
    }
    auto* pColor = new QPushButton(QStringLiteral("Color"), pPage);
    auto* pTitle = new QPushButton(QStringLiteral("Title"), pPage);
    m_pTitleField = new QLineEdit(pPage);
    m_pTitleField->setReadOnly(true);
    m_pHideShow = new QPushButton(QStringLiteral("Hide"), pPage);
    auto* pShowAll = new QPushButton(QStringLiteral("Show all"), pPage);

    auto* pLayout = new QVBoxLayout(pPage);
    pLayout->addWidget(m_pSeriesChooser);
    auto* pTitleRow = new QHBoxLayout;
    pTitleRow->addWidget(pTitle);
    pTitleRow->addWidget(m_pTitleField, 1);
    pLayout->addLayout(pTitleRow);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pColor);
    pButtons->addWidget(m_pHideShow);
    pButtons->addWidget(pShowAll);
    pLayout->addLayout(pButtons);
    pLayout->addStretch();

    // Connected only after the loop: the first addItem moves the current index from -1 to 0 and
    // would call ShowChosen before m_pTitleField exists; the explicit call below fills the fields
    // for that first item.
    connect(m_pSeriesChooser, &QComboBox::currentIndexChanged, this, &CGraphPropSheet::ShowChosen);
    connect(pColor, &QPushButton::clicked, this, &CGraphPropSheet::OnChooseColor);
    connect(pTitle, &QPushButton::clicked, this, &CGraphPropSheet::OnEditTitle);
    connect(m_pHideShow, &QPushButton::clicked, this, &CGraphPropSheet::OnHideShow);
    connect(pShowAll, &QPushButton::clicked, this, &CGraphPropSheet::OnShowAll);
    ShowChosen();
    return pPage;
}

CGraphPropSheet::SSeriesEdit* CGraphPropSheet::ChosenSeries()
{
    const int nItem = m_pSeriesChooser->currentIndex();
    // With no series the current index is -1 and the result is null, which every button handler
    // checks.
    return nItem >= 0 && nItem < int(m_aSeries.size()) ? &m_aSeries[size_t(nItem)] : nullptr;
}

void CGraphPropSheet::ShowChosen()
{
    const SSeriesEdit* pEdit = ChosenSeries();
    m_pTitleField->setText(pEdit ? pEdit->strTitle : QString());
    // The button names the action a click would take: "Show" for a hidden series, otherwise
    // "Hide".
    m_pHideShow->setText(pEdit && !pEdit->bVisible ? QStringLiteral("Show")
                                                   : QStringLiteral("Hide"));
    m_pHideShow->setEnabled(pEdit != nullptr);
}

void CGraphPropSheet::OnChooseColor()
{
    SSeriesEdit* pEdit = ChosenSeries();
    if (!pEdit)
        return;
    const QColor color = QColorDialog::getColor(ToColor(pEdit->rgbColor), this);
    // The colour is invalid when the colour dialog is cancelled, and the edit is left unchanged.
    if (!color.isValid())
        return;
    pEdit->rgbColor = MakeGraphRgb(color.red(), color.green(), color.blue());
    // Recolours the combo item text as a preview of the new colour.
    m_pSeriesChooser->setItemData(m_pSeriesChooser->currentIndex(), color, Qt::ForegroundRole);
}

void CGraphPropSheet::OnEditTitle()
{
    SSeriesEdit* pEdit = ChosenSeries();
    if (!pEdit)
        return;
    CGraphTitleDlg dlg(pEdit->strTitle, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    pEdit->strTitle = dlg.GetTitle();
    m_pSeriesChooser->setItemText(m_pSeriesChooser->currentIndex(), pEdit->strTitle);
    // Refreshes the read-only title field with the new title.
    ShowChosen();
}

void CGraphPropSheet::OnHideShow()
{
    if (SSeriesEdit* pEdit = ChosenSeries()) {
        pEdit->bVisible = !pEdit->bVisible;
        ShowChosen();
    }
}

void CGraphPropSheet::OnShowAll()
{
    for (SSeriesEdit& edit : m_aSeries)
        edit.bVisible = true;
    ShowChosen();
}

void CGraphPropSheet::Apply()
{
    // All three values are written for every series, changed or not.
    for (const SSeriesEdit& edit : m_aSeries) {
        m_pData->SetGraphColor(edit.nSlot, edit.rgbColor);
        m_pData->SetGraphTitle(edit.nSlot, edit.strTitle);
        m_pData->SetGraphVisible(edit.nSlot, edit.bVisible);
    }
    static const int aSelectors[2] = {AXIS_X, AXIS_Y};
    for (int i = 0; i < 2; ++i) {
        m_pData->SetAxisProps(m_axisEdit[i].pTitle->text(), m_axisEdit[i].pUnit->text(),
                              m_axisEdit[i].pPrecision->value(), aSelectors[i], false);
    }
    double aRange[4];
    const double aOld[4] = {m_pView->GetXFrom(), m_pView->GetXTo(), m_pView->GetYFrom(),
                            m_pView->GetYTo()};
    for (int i = 0; i < 4; ++i) {
        bool bOk = false;
        // An empty or incomplete field such as "1e" fails to parse and keeps the range's old
        // value.
        aRange[i] = m_pRange[i]->text().toDouble(&bOk);
        if (!bOk)
            aRange[i] = aOld[i];
    }
    // Clears only the three flags this page edits and keeps all other flags as they were, then
    // sets the checked ones.
    quint32 nFlags =
        m_pView->GetFlags() & ~quint32(GF_POINT_MARKS | GF_MOUSE_TOOLTIP | GF_AXIS_LINES);
    if (m_pMarks->isChecked())
        nFlags |= GF_POINT_MARKS;
    if (m_pTooltip->isChecked())
        nFlags |= GF_MOUSE_TOOLTIP;
    if (m_pAxisLines->isChecked())
        nFlags |= GF_AXIS_LINES;
    // Flags are set without a redraw because SetRange right after asks for one and Notify then
    // redraws panel and rulers.
    m_pView->SetFlags(nFlags, false);
    m_pView->SetRange(aRange[0], aRange[1], aRange[2], aRange[3], true);
    m_pData->Notify(GN_REDRAW, -1, REDRAW_PANEL | REDRAW_RULERS, true);
}

CGraphTitleDlg::CGraphTitleDlg(const QString& strTitle, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Title"));
    m_pEdit = new QLineEdit(strTitle, this);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pEdit);
    pLayout->addWidget(pButtons);
}

// Read after exec returns; the edit still holds the text even when the dialog was cancelled.
QString CGraphTitleDlg::GetTitle() const
{
    return m_pEdit->text();
}
