#include "app/guiuserinterface.h"

#include "link/waitgetstatusdlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {
QMessageBox::Icon BoxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

const QString kTitle = QStringLiteral("Stratovue");
const char* const kRepeatsProperty = "svRepeats";
} // namespace

CGuiUserInterface::CGuiUserInterface(QWidget* parent) : m_pParent(parent) {}

CGuiUserInterface::~CGuiUserInterface()
{
    for (const QPointer<QMessageBox>& box : std::as_const(m_aBoxes))
        delete box.data();
    delete m_pWait.data();
}

void CGuiUserInterface::SetParentWidget(QWidget* parent)
{
    m_pParent = parent;
}

CWaitGetStatusDlg* CGuiUserInterface::WaitWindow()
{
    if (!m_pWait)
        m_pWait = new CWaitGetStatusDlg(m_pParent);
    return m_pWait;
}

QList<QMessageBox*> CGuiUserInterface::OpenMessageBoxes() const
{
    QList<QMessageBox*> boxes;
    for (const QPointer<QMessageBox>& box : m_aBoxes)
        if (box && box->isVisible())
            boxes.append(box.data());
    return boxes;
}

void CGuiUserInterface::Message(const QString& text, MsgIcon icon)
{
    m_aBoxes.removeIf([](const QPointer<QMessageBox>& box) { return !box || !box->isVisible(); });
    const QMessageBox::Icon boxIcon = BoxIcon(icon);
    for (const QPointer<QMessageBox>& open : std::as_const(m_aBoxes)) {
        if (open->text() != text || open->icon() != boxIcon)
            continue;
        const int repeats = open->property(kRepeatsProperty).toInt() + 1;
        open->setProperty(kRepeatsProperty, repeats);
        open->setInformativeText(
            QStringLiteral("Repeated %1 times while this box was open.").arg(repeats));
        open->raise();
        return;
    }
    // A box under a modal dialog must belong to it, or the dialog would keep its button from
    // being pressed.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = m_pParent;
    auto* box = new QMessageBox(boxIcon, kTitle, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    m_aBoxes.append(box);
}

bool CGuiUserInterface::Ask(const QString& text, MsgIcon icon)
{
    QMessageBox box(BoxIcon(icon), kTitle, text, QMessageBox::Yes | QMessageBox::No, m_pParent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString CGuiUserInterface::ChooseFile(const SFileChoice& choice)
{
    QFileDialog dialog(m_pParent, choice.strCaption, choice.strFolder, choice.strFilter);
    dialog.setAcceptMode(choice.bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(choice.bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!choice.strDefaultExt.isEmpty())
        dialog.setDefaultSuffix(choice.strDefaultExt);
    if (!choice.strDefaultName.isEmpty()) {
        QString name = choice.strDefaultName;
        if (!choice.strDefaultExt.isEmpty())
            name += QLatin1Char('.') + choice.strDefaultExt;
        dialog.selectFile(name);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void CGuiUserInterface::SetWaitText(const QString& text)
{
    if (text.isEmpty()) {
        if (m_pWait)
            m_pWait->hide();
        return;
    }
    CWaitGetStatusDlg* wait = WaitWindow();
    wait->SetText(text);
    wait->show();
    wait->raise();
}
