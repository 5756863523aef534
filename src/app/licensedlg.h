#pragma once

#include <QDialog>

class QPlainTextEdit;

// The licence text of "License.txt"; a missing file shows an empty text.
class CLicenseDlg : public QDialog
{
    Q_OBJECT

public:
    CLicenseDlg(const QString& path, QWidget* parent = nullptr);
    ~CLicenseDlg() override;

    // The text as the dialog shows it: each line read (at most 127 characters at a time)
    // followed by CR LF.
    static QString ReadLicenseText(const QString& path);
    QString GetText() const;

private:
    QPlainTextEdit* m_pText = nullptr;
};
