#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;

// The wait window: a notice and a bar that keeps moving while the link reads the
// instruments' parameters. It only shows progress; closing it does not touch the link.
class CWaitGetStatusDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CWaitGetStatusDlg(QWidget* parent = nullptr);
    ~CWaitGetStatusDlg() override;

    void SetText(const QString& text);
    QString GetText() const;
    int GetProgress() const;
    bool IsTicking() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnTick();
    void OnCancel();

    QString m_strText;
    QLabel* m_pText = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QTimer m_timer;
};
