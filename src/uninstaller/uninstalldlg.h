/*
 * Declares the uninstall dialog: the scope decides what Uninstall may touch, the prompt carries
 * the pauses and the final message, and the getters expose the buttons and bar.
 */
#pragma once

#include "uninstaller/uninstallrules.h"

#include <QDialog>

class ISetupPrompt;
class QProgressBar;
class QPushButton;

// UnInstall_Stratovue's one dialog: a question, OK to remove, "Annulla" to leave everything.
class CUninstallDlg : public QDialog
{
    Q_OBJECT
public:
    CUninstallDlg(const SUninstallScope& scope, ISetupPrompt& prompt, QWidget* parent = nullptr);
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QProgressBar* Progress() const { return m_pProgress; }

private:
    void Remove();
    void ShowProgress(int position);

    SUninstallScope m_scope;
    // Held by reference, so the prompt must outlive the dialog.
    ISetupPrompt& m_prompt;
    QProgressBar* m_pProgress;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};
