/*
 * Lists one instrument's alert messages beside OK, Reset Alerts and Clipboard buttons. The list
 * and the title are filled at the first show from m_strTitle and m_aLines, so these must be set
 * before showing. Reset Alerts only adds a line to the list and sets m_bReset, leaving the reset
 * itself to the caller.
 */
#include "monitor/displayalertdlg.h"

#include "monitor/recordfile.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDisplayAlertDlg::CDisplayAlertDlg(QWidget* parent) : QDialog(parent)
{
    m_pList = new QListWidget(this);
    m_pList->setSortingEnabled(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setMinimumSize(440, 220);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pReset = new QPushButton(QStringLiteral("Reset Alerts"), this);
    m_pClipboard = new QPushButton(QStringLiteral("Clipboard"), this);
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pReset, &QPushButton::clicked, this, &CDisplayAlertDlg::OnResetAlerts);
    connect(m_pClipboard, &QPushButton::clicked, this, &CDisplayAlertDlg::OnClipboard);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pOk);
    buttons->addSpacing(12);
    buttons->addWidget(m_pReset);
    buttons->addWidget(m_pClipboard);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
}

void CDisplayAlertDlg::showEvent(QShowEvent* event)
{
    // m_bFilled keeps a later show from adding the lines a second time.
    if (!m_bFilled) {
        setWindowTitle(m_strTitle);
        m_pList->addItems(m_aLines);
        m_bFilled = true;
    }
    QDialog::showEvent(event);
}

void CDisplayAlertDlg::OnResetAlerts()
{
    m_pList->addItem(RecordTimeStamp(QDateTime::currentDateTime()) +
                     QStringLiteral(" Reset all alerts by user"));
    m_pList->scrollToBottom();
    // Stays set however the dialog then closes, including without OK.
    m_bReset = true;
}

QString CDisplayAlertDlg::GetClipboardText() const
{
    QString text;
    for (int i = 0; i < m_pList->count(); ++i)
        text += m_pList->item(i)->text() + QStringLiteral("\r\n");
    return text;
}

void CDisplayAlertDlg::OnClipboard()
{
    // The clipboard pointer is checked before use.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(GetClipboardText());
}
