#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// Small modeless notice window titled "Stratovue": an icon, a text and "OK", which hides it.
// The text is pushed to the window every time it is shown.
class CErrDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CErrDlg(QWidget* parent = nullptr);

    void SetText(const QString& text) { m_strText = text; }
    QString GetText() const { return m_strText; }
    // Sets the text, shows the window and brings it to the front.
    void ShowText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_strText;
    QLabel* m_pText;
};
