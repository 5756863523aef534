/*
 * Small widgets shared by the review viewers: channel colours and their square marks, a header
 * view that paints a mark before a column title, and a delegate that gives every cell it paints
 * one fixed icon. There are also three dialogs, for the graph channels, the graph time format and
 * what to print. The two radio-button dialogs build their choices through AddRadioGroup. Its
 * button ids are the choice indices, so checkedId reads back directly as the choice.
 */
#include "review/reviewdialogs.h"

#include "graph/graphlegend.h"
#include "review/reviewmodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Side of the channel mark square in pixels, used both in icons and in header cells.
constexpr int MARK_SIZE = 10;
// Indexed by channel number, so check c's text matches ChannelMarkIcon(c) and m_aChannel[c].
const char* const CHANNEL_CHECKS[5] = {"Temperature", "Humidity", "Dew Point", "Pressure", "Speed"};

// Buttons get ids 0, 1, 2 in the order of aTexts. None is checked here, so callers check one
// themselves. The group is parented to pParent, while the buttons live in the group box.
QButtonGroup* AddRadioGroup(QWidget* pParent, QVBoxLayout* pLayout, const QString& strCaption,
                            const QStringList& aTexts)
{
    auto* pBox = new QGroupBox(strCaption, pParent);
    auto* pBoxLayout = new QVBoxLayout(pBox);
    auto* pGroup = new QButtonGroup(pParent);
    for (int i = 0; i < aTexts.size(); ++i) {
        auto* pRadio = new QRadioButton(aTexts.at(i), pBox);
        pGroup->addButton(pRadio, i);
        pBoxLayout->addWidget(pRadio);
    }
    pLayout->addWidget(pBox);
    return pGroup;
}

QDialogButtonBox* AddOkCancel(QDialog* pDialog, QVBoxLayout* pLayout)
{
    // Ok and Cancel end the dialog with accept and reject, so exec returns Accepted or Rejected.
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pDialog);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    pLayout->addWidget(pButtons);
    return pButtons;
}
} // namespace

QColor ChannelColor(int nChannel)
{
    return LegendChannelColor(nChannel);
}

QIcon ChannelMarkIcon(int nChannel)
{
    // The pixmap is filled with the colour first and then framed: a 1-pixel pen on the rectangle
    // 0..9 covers the outer ring of the 10-pixel square.
    QPixmap pixmap(MARK_SIZE, MARK_SIZE);
    pixmap.fill(ChannelColor(nChannel));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, MARK_SIZE - 1, MARK_SIZE - 1);
    return QIcon(pixmap);
}

CChannelHeaderView::CChannelHeaderView(QWidget* pParent) : QHeaderView(Qt::Horizontal, pParent)
{
    setSectionsClickable(false); // a click on a column header does nothing
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CChannelHeaderView::paintSection(QPainter* pPainter, const QRect& rc, int nSection) const
{
    // Without a model, or for a section whose model gives no mark, the header paints as usual.
    const QVariant mark =
        model() ? model()->headerData(nSection, Qt::Horizontal, CReviewTableModel::ChannelMarkRole)
                : QVariant();
    if (!mark.isValid()) {
        QHeaderView::paintSection(pPainter, rc, nSection);
        return;
    }
    // The text moves right to leave the mark room at the left of the cell.
    pPainter->save();
    // The base painting gets the cell moved 14 pixels right; save and restore keep its painter
    // changes away from the mark drawn after it. The left 14 pixels are then refilled with the
    // button brush, and the square sits 3 pixels in, centred vertically.
    QHeaderView::paintSection(pPainter, rc.adjusted(MARK_SIZE + 4, 0, 0, 0), nSection);
    pPainter->restore();
    const QRect rcMark(rc.left() + 3, rc.center().y() - MARK_SIZE / 2, MARK_SIZE, MARK_SIZE);
    pPainter->fillRect(rc.left(), rc.top(), MARK_SIZE + 4, rc.height(), palette().button());
    pPainter->fillRect(rcMark, ChannelColor(mark.toInt()));
    pPainter->setPen(Qt::black);
    pPainter->drawRect(rcMark.adjusted(0, 0, -1, -1));
}

QSize CChannelHeaderView::sectionSizeFromContents(int nSection) const
{
    // The section is 14 pixels wider than the base size so that the shifted text still fits.
    return QHeaderView::sectionSizeFromContents(nSection) + QSize(MARK_SIZE + 4, 0);
}

void CRowIconDelegate::initStyleOption(QStyleOptionViewItem* pOption,
                                       const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(pOption, index);
    // Built once on first use: a 12 × 12 page-like icon with three lines at y 3, 6 and 9, shared
    // by every cell this delegate paints.
    static const QIcon icon = [] {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QColor(60, 60, 60));
        painter.setBrush(QColor(250, 250, 240));
        painter.drawRect(1, 0, 9, 11);
        for (int y = 3; y < 10; y += 3)
            painter.drawLine(3, y, 8, y);
        return QIcon(pixmap);
    }();
    pOption->icon = icon;
    pOption->decorationSize = QSize(12, 12);
    pOption->features |= QStyleOptionViewItem::HasDecoration;
}

CGraphSettingDlg::CGraphSettingDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Graph Settings"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Select graph to display"), this));
    for (int c = 0; c < 5; ++c) {
        m_aChecks[c] = new QCheckBox(QString::fromLatin1(CHANNEL_CHECKS[c]), this);
        m_aChecks[c]->setIcon(ChannelMarkIcon(c));
        pLayout->addWidget(m_aChecks[c]);
    }
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    pLayout->addWidget(pButtons);
    // The checks start from m_aChannel, so all channels are shown until SetChecks gives others.
    SetChecks(m_aChannel);
}

void CGraphSettingDlg::SetChecks(const std::array<int, 5>& aChannel)
{
    m_aChannel = aChannel;
    for (int c = 0; c < 5; ++c)
        m_aChecks[c]->setChecked(aChannel[c] != 0);
}

std::array<int, 5> CGraphSettingDlg::GetChecks() const
{
    std::array<int, 5> aChannel{};
    // Read from the check boxes, not from m_aChannel, which only holds what SetChecks last gave.
    for (int c = 0; c < 5; ++c)
        aChannel[c] = m_aChecks[c]->isChecked() ? 1 : 0;
    return aChannel;
}

CGraphTimeFormatDlg::CGraphTimeFormatDlg(int nFormat, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Graph time format"));
    auto* pLayout = new QVBoxLayout(this);
    m_pGroup = AddRadioGroup(
        this, pLayout, QStringLiteral("Select time format for graph"),
        {QStringLiteral("Date-Time"), QStringLiteral("Only Date"), QStringLiteral("Only Time")});
    AddOkCancel(this, pLayout);
    SetFormat(nFormat);
}

int CGraphTimeFormatDlg::GetFormat() const
{
    // With no button checked, checkedId is −1, which this turns into 0, date and time.
    return std::max(0, m_pGroup->checkedId());
}

void CGraphTimeFormatDlg::SetFormat(int nFormat)
{
    // A format outside 0 to 2 has no button and leaves the checks as they are.
    if (QAbstractButton* pButton = m_pGroup->button(nFormat))
        pButton->setChecked(true);
}

CSelDocToPrintDlg::CSelDocToPrintDlg(const QString& strTitle, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Stratovue"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pForm = new QFormLayout;
    m_pTitle = new QLineEdit(strTitle, this);
    m_pTitle->setMinimumWidth(300);
    pForm->addRow(QStringLiteral("Title"), m_pTitle);
    pLayout->addLayout(pForm);
    m_pGroup = AddRadioGroup(this, pLayout, QStringLiteral("Select print"),
                             {QStringLiteral("Print Table"), QStringLiteral("Print Graph")});
    AddOkCancel(this, pLayout);
    // The table is the preselected choice.
    SetChoice(0);
}

QString CSelDocToPrintDlg::GetTitle() const
{
    return m_pTitle->text();
}

int CSelDocToPrintDlg::GetChoice() const
{
    // −1 with nothing checked becomes 0, the table.
    return std::max(0, m_pGroup->checkedId());
}

void CSelDocToPrintDlg::SetChoice(int nChoice)
{
    if (QAbstractButton* pButton = m_pGroup->button(nChoice))
        pButton->setChecked(true);
}
