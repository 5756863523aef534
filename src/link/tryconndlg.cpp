/*
 * A non-modal window with a growing text and a skip button. The button only emits SkipRequested,
 * under a wait cursor, and the receiver does the skipping.
 */
#include "link/tryconndlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CTryConnDlg::CTryConnDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Stratovue"));
    setModal(false);
    m_pText = new QLabel(this);
    m_pText->setMinimumSize(360, 90);
    m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pText->setWordWrap(true);
    m_pSkip = new QPushButton(QStringLiteral("PRESS TO SKIP INSTRUMENT CHECKING"), this);
    // Keeps Enter from pressing the skip button.
    m_pSkip->setAutoDefault(false);
    connect(m_pSkip, &QPushButton::clicked, this, [this] {
        // Emptying the queue can take a moment with all 256 addresses in it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Q_EMIT SkipRequested();
        QApplication::restoreOverrideCursor();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText, 1);
    layout->addWidget(m_pSkip);
}

CTryConnDlg::~CTryConnDlg() = default;

void CTryConnDlg::SetText(const QString& text)
{
    m_strText = text;
    m_pText->setText(text);
    // Paints at once, so the text shows even before control returns to the event loop.
    m_pText->repaint();
}

void CTryConnDlg::AppendText(const QString& text)
{
    SetText(m_strText + text);
}
