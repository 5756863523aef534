#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

// The alert list of one instrument window. The caller fills m_strTitle and m_aLines before
// showing it and reads m_bReset after it has closed, however it was closed.
class CDisplayAlertDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CDisplayAlertDlg(QWidget* parent = nullptr);

    // Text of every line of the list, each followed by CR LF, as the clipboard gets it.
    QString GetClipboardText() const;
    QListWidget* List() const { return m_pList; }

    QString m_strTitle;
    QStringList m_aLines;
    bool m_bReset = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnResetAlerts();
    void OnClipboard();

    QListWidget* m_pList;
    QPushButton* m_pOk;
    QPushButton* m_pReset;
    QPushButton* m_pClipboard;
    bool m_bFilled = false;
};
