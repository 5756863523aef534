#pragma once

#include <QTimer>
#include <QWidget>

// The start-up picture: shown centred over the screen, gone by itself after 1500 ms.
class CSplashDlg : public QWidget
{
    Q_OBJECT

public:
    explicit CSplashDlg(QWidget* parent = nullptr);
    ~CSplashDlg() override;

    static constexpr int SHOW_MS = 1500;

private:
    void OnTimer();

    QTimer m_timer;
};
