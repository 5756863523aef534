/*
 * Builds the address picker dialog and checks each choice. Picking an entry marked "IN USE" warns
 * and goes back to the first entry. Add either leaves the decision to the add function or, when
 * there is none, refuses an in-use entry itself. The dialog closes only once a choice is accepted,
 * and it then keeps that entry's index.
 */
#include "registry/addnewinstrdlg.h"

#include "base/userinterface.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kInUse = QStringLiteral("IN USE");

void WarnInUse(IUserInterface& ui)
{
    ui.Message(QStringLiteral("WARNING: Address is already in used.Please select another address."),
               MsgIcon::Exclamation);
}
} // namespace

CAddNewInstrDlg::CAddNewInstrDlg(const QStringList& addressList, IUserInterface& ui, AddFn add,
                                 QWidget* parent)
    : QDialog(parent), m_ui(ui), m_fnAdd(std::move(add))
{
    setWindowTitle(QStringLiteral("Add new instrument"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* text =
        new QLabel(QStringLiteral("WARNING:\nPlease check first if your instrument address "
                                  "is available before select the new address.\nThen "
                                  "add instrument."),
                   this);
    text->setWordWrap(true);
    text->setMinimumWidth(300);

    m_pAddress = new QComboBox(this);
    m_pAddress->addItems(addressList);
    m_pAddress->setMaxVisibleItems(16);
    if (m_pAddress->count() > 0)
        m_pAddress->setCurrentIndex(0);
    // Connected only after the first entry is chosen, so a first entry in use is not warned about
    // as the dialog opens.
    connect(m_pAddress, &QComboBox::currentIndexChanged, this,
            &CAddNewInstrDlg::OnSelectionChanged);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddNewInstrDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddNewInstrDlg::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Net Address"), m_pAddress);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

CAddNewInstrDlg::~CAddNewInstrDlg() = default;

void CAddNewInstrDlg::OnSelectionChanged(int index)
{
    // Entries are recognised as taken only by the text "IN USE" within them; a negative index
    // means nothing is selected.
    if (index < 0 || !m_pAddress->itemText(index).contains(kInUse))
        return;
    WarnInUse(m_ui);
    // Going back to the first entry is no choice of the user's: it must not be checked and
    // warned about a second time when that entry is in use too.
    const QSignalBlocker quiet(m_pAddress);
    m_pAddress->setCurrentIndex(0);
}

void CAddNewInstrDlg::accept()
{
    // The entry's index, not its text, is what goes to the add function and is kept as the
    // address.
    const int index = m_pAddress->currentIndex();
    if (index < 0)
        return;
    if (m_fnAdd) {
        // A refusal keeps the dialog open and leaves SelectedAddress at its previous value.
        if (!m_fnAdd(index))
            return;
    } else if (m_pAddress->itemText(index).contains(kInUse)) {
        WarnInUse(m_ui);
        return;
    }
    m_nAddress = index;
    QDialog::accept();
}
