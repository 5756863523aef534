#include "app/guiuserinterface.h"

#include "link/waitgetstatusdlg.h"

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
} // namespace

CGuiUserInterface::CGuiUserInterface(QWidget* parent) : m_pParent(parent) {}

CGuiUserInterface::~CGuiUserInterface()
{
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

void CGuiUserInterface::Message(const QString& text, MsgIcon icon)
{
    QMessageBox box(BoxIcon(icon), kTitle, text, QMessageBox::Ok, m_pParent);
    box.exec();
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
