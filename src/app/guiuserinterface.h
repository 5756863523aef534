#pragma once

#include "base/userinterface.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>

class CWaitGetStatusDlg;
class QMessageBox;

// IUserInterface with the program's windows: message boxes titled "Stratovue", the file
// dialogs, and the wait window. A message box does not block: Message() shows it and returns,
// so a box raised while the link handles a reply never holds the bus. A message that is still
// on screen is not opened a second time: its box counts the repeats instead. Questions and
// file dialogs are application-modal, as they always were, but shown, never exec()ed: the
// call returns at once and the answer comes from the event loop. They are shown one at a time, in
// the order they were raised; one raised while another is on screen waits for it.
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
    void Ask(const QString& text, MsgIcon icon, CYesNoAnswer answer) override;
    void ChooseFile(const SFileChoice& choice, CFileAnswer answer) override;
    void SetWaitText(const QString& text) override;

    // The message boxes on screen, oldest first.
    QList<QMessageBox*> OpenMessageBoxes() const;
    // The question or file dialog on screen, if any.
    QDialog* OpenQuestion() const { return m_pQuestion; }

private:
    // The window a new box belongs to.
    QWidget* BoxParent() const;
    // Opens the next waiting question or file dialog when none is on screen.
    void ShowNextQuestion();

    // Each makes and open()s its dialog and returns it.
    std::deque<std::function<QDialog*()>> m_aWaiting;
    QPointer<QDialog> m_pQuestion;
    QList<QPointer<QMessageBox>> m_aBoxes;
    QPointer<QWidget> m_pParent;
    QPointer<CWaitGetStatusDlg> m_pWait;
};
