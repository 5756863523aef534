/*
 * Shows the "Remove Instrument" dialog, with one row per record of the given list and Remove and
 * Cancel buttons. Remove passes the selected row's address, user code and serial texts to the
 * callback together with an answer whose handler accepts the dialog on true. The dialog removes
 * nothing itself. Cancel rejects it.
 */
#include "registry/removeinstrdlg.h"

#include "registry/instrlistwidget.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CRemoveInstrDlg::CRemoveInstrDlg(const CInstrList& instruments, RemoveFn remove, QWidget* parent)
    : QDialog(parent), m_fnRemove(std::move(remove))
{
    setWindowTitle(QStringLiteral("Remove Instrument"));
    m_pList = new QTreeWidget(this);
    InitInstrListWidget(m_pList, 130);
    m_pList->setMinimumSize(300, 180);
    for (int i = 0; i < instruments.GetSize(); ++i) {
        const CInstrStatus record = instruments.GetAt(i);
        // The row texts are copies, so later changes to the list do not show in an open dialog.
        m_pList->addTopLevelItem(new QTreeWidgetItem(
            {record.m_strAddress, record.m_strUserCode, record.m_strSerialNum}));
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* removeButton =
        buttons->addButton(QStringLiteral("Remove"), QDialogButtonBox::ActionRole);
    // With Cancel as the default button and Remove not auto-default, Enter cancels rather than
    // removes.
    removeButton->setAutoDefault(false);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setDefault(true);
    connect(removeButton, &QPushButton::clicked, this, &CRemoveInstrDlg::OnRemove);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRemoveInstrDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(buttons);
    // Focus on the list would mark its first row as current, which looks chosen although
    // nothing is selected; the instrument is chosen by clicking its row.
    cancel->setFocus();
}

CRemoveInstrDlg::~CRemoveInstrDlg() = default;

void CRemoveInstrDlg::OnRemove()
{
    // Without a selection the row's texts are empty; the link then refuses the removal.
    const QTreeWidgetItem* item = m_pList->currentItem();
    // A current row that is not selected counts as no choice.
    const bool selected = item != nullptr && item->isSelected();
    const QString address = selected ? item->text(0) : QString();
    const QString userCode = selected ? item->text(1) : QString();
    const QString serial = selected ? item->text(2) : QString();
    // Without a callback a click does nothing. A false answer leaves the dialog open for another
    // choice.
    if (m_fnRemove)
        m_fnRemove(address, userCode, serial, {this, [this](bool removed) {
                                                   if (removed)
                                                       accept();
                                               }});
}
