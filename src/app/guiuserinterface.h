#pragma once

#include "base/userinterface.h"

#include <QPointer>
#include <QWidget>

class CWaitGetStatusDlg;

// IUserInterface with the program's windows: modal message boxes titled "Stratovue", the
// file dialogs, and the wait window.
class CGuiUserInterface : public IUserInterface
{
public:
    explicit CGuiUserInterface(QWidget* parent = nullptr);
    ~CGuiUserInterface() override;

    // Boxes and the wait window belong to this window (the main window once it exists).
    void SetParentWidget(QWidget* parent);
    // The wait window, made on first use.
    CWaitGetStatusDlg* WaitWindow();

    void Message(const QString& text, MsgIcon icon = MsgIcon::None) override;
    bool Ask(const QString& text, MsgIcon icon = MsgIcon::Exclamation) override;
    QString ChooseFile(const SFileChoice& choice) override;
    void SetWaitText(const QString& text) override;

private:
    QPointer<QWidget> m_pParent;
    QPointer<CWaitGetStatusDlg> m_pWait;
};
