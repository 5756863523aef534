#pragma once

#include "base/userinterface.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CWaitGetStatusDlg;
class QMessageBox;

// IUserInterface with the program's windows: message boxes titled "Stratovue", the file
// dialogs, and the wait window. A message box does not block: Message() shows it and returns,
// so a box raised while the link handles a reply never holds the bus. A message that is still
// on screen is not opened a second time: its box counts the repeats instead. Questions and
// file dialogs are modal.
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

    // The message boxes on screen, oldest first.
    QList<QMessageBox*> OpenMessageBoxes() const;

private:
    QList<QPointer<QMessageBox>> m_aBoxes;
    QPointer<QWidget> m_pParent;
    QPointer<CWaitGetStatusDlg> m_pWait;
};
