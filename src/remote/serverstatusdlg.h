#pragma once

#include <QDialog>

class QListWidget;

// "Server Status": the server's log, sorted, so that lines stay in time order (each starts
// with its time). OK and Cancel only hide it; the lines stay until the program ends.
class CServerStatusDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CServerStatusDlg(QWidget* parent = nullptr);

    void AddLogLine(const QString& line);
    QStringList LogLines() const;

private:
    QListWidget* m_pLog;
};
