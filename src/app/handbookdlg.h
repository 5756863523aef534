#pragma once

#include <QDialog>

class QTextBrowser;

// The handbook: the HTML file named by "HANDBOOK" in "Stratovue.ini", shown in a browser
// pane. Made on first use and then only hidden and shown again.
class CHandBookDlg : public QDialog
{
    Q_OBJECT

public:
    CHandBookDlg(const QString& path, QWidget* parent = nullptr);
    ~CHandBookDlg() override;

    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    QTextBrowser* m_pBrowser = nullptr;
};
