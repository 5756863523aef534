#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The connecting window: what the bus scan is doing, and the button that ends the scan early.
class CTryConnDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CTryConnDlg(QWidget* parent = nullptr);
    ~CTryConnDlg() override;

    void SetText(const QString& text);
    void AppendText(const QString& text);
    QString GetText() const { return m_strText; }
    QPushButton* SkipButton() const { return m_pSkip; }

Q_SIGNALS:
    void SkipRequested();

private:
    QString m_strText;
    QLabel* m_pText = nullptr;
    QPushButton* m_pSkip = nullptr;
};
