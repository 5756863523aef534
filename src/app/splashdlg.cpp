/*
 * Frameless, always-on-top splash window showing the splash pixmap at a fixed 410 x 300, centred
 * on the parent's screen when there is a parent. A single-shot timer started in the constructor
 * fires after SHOW_MS and closes the widget. Closing also deletes it, because of WA_DeleteOnClose.
 */
#include "app/splashdlg.h"

#include "resources/artwork.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CSplashDlg::CSplashDlg(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Closing frees the widget, so no pointer to it may be used after the timer fires.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* picture = new QLabel(this);
    picture->setPixmap(SplashPixmap());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    setFixedSize(410, 300);
    // Without a parent the position is not set here.
    if (const QScreen* screen = parent ? parent->screen() : nullptr) {
        QRect r = rect();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSplashDlg::OnTimer);
    m_timer.start(SHOW_MS);
}

CSplashDlg::~CSplashDlg() = default;

void CSplashDlg::OnTimer()
{
    m_timer.stop();
    hide();
    close();
}
