#pragma once

#include <QDialog>

// "Info on  Stratovue": the program's version and build date.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
};
