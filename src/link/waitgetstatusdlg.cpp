/*
 * A non-modal dialog whose bar loops for as long as it is visible. Showing it resets the bar to
 * zero and starts a timer, and hiding it stops the timer. Each tick raises the dialog and moves
 * the bar. Cancel just hides it.
 */
#include "link/waitgetstatusdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTickMs = 250;
// With 250 ms ticks and steps of 10 on a 0 to 100 range, the bar goes round every 2.5 s.
constexpr int kStep = 10;
} // namespace

CWaitGetStatusDlg::CWaitGetStatusDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Stratovue Setup"));
    setModal(false);
    m_pText = new QLabel(this);
    m_pText->setWordWrap(true);
    m_pText->setMinimumSize(320, 48);
    m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 100);
    m_pProgress->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CWaitGetStatusDlg::OnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(m_pProgress);
    layout->addWidget(buttons);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CWaitGetStatusDlg::OnTick);
}

CWaitGetStatusDlg::~CWaitGetStatusDlg() = default;

void CWaitGetStatusDlg::SetText(const QString& text)
{
    m_strText = text;
    // The stored text keeps its CRLF pairs for GetText; only the label sees plain line feeds.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_pText->setText(shown);
}

QString CWaitGetStatusDlg::GetText() const
{
    return m_strText;
}

int CWaitGetStatusDlg::GetProgress() const
{
    return m_pProgress->value();
}

void CWaitGetStatusDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_timer.start();
}

void CWaitGetStatusDlg::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

void CWaitGetStatusDlg::OnTick()
{
    // Stays on top of the instrument windows that the bring-up opens meanwhile, but never
    // over a message box that waits for the user.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this)
        raise();
    int value = m_pProgress->value() + kStep;
    // Reaching the maximum wraps: 90 + 10 = 100 sets the bar back to 0 instead of showing it full.
    if (value >= m_pProgress->maximum())
        value = m_pProgress->minimum();
    m_pProgress->setValue(value);
}

void CWaitGetStatusDlg::OnCancel()
{
    // Stopping here as well as in hideEvent leaves no tick pending even if the dialog was not
    // shown.
    m_timer.stop();
    hide();
}
