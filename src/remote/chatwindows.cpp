/*
 * Provides a chat dialog with three modes. In client mode a line goes to the server through
 * CSocketClient and the target box is hidden. In server mode the box lists client ids, and a line
 * goes to the chosen client through CRemoteServer, with a warning through IUserInterface when that
 * fails. In any other mode the box is disabled and Send does nothing. Only sent lines go into the
 * history. Close only hides the dialog, so the history stays for the next showing.
 */
#include "remote/chatwindows.h"

#include "base/userinterface.h"
#include "remote/remoteprotocol.h"
#include "remote/socketclient.h"
#include "remote/socketserver.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

CChatWindows::CChatWindows(EChatMode mode, CRemoteServer* server, CSocketClient* client,
                           IUserInterface& ui, QWidget* parent)
    : QDialog(parent), m_eMode(mode), m_pServer(server), m_pClient(client), m_ui(ui)
{
    setWindowTitle(QStringLiteral("Chat Windows"));
    m_pHistory = new QListWidget(this);
    m_pHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pTargets = new QComboBox(this);
    m_pTargets->setEditable(true);
    m_pTargets->setMinimumWidth(70);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setMaxLength(CHAT_LINE_MAX);
    m_pLabel = new QLabel(this);
    auto* send = new QPushButton(QStringLiteral("Send"), this);
    send->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(send, &QPushButton::clicked, this, &CChatWindows::OnSend);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto* layout = new QGridLayout(this);
    // History and edit span all three columns; the stretch on column 2 keeps label and target box
    // at their natural width.
    layout->addWidget(m_pHistory, 0, 0, 1, 3);
    layout->addWidget(m_pLabel, 1, 0);
    layout->addWidget(m_pTargets, 1, 1);
    layout->addWidget(m_pEdit, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(send);
    buttons->addWidget(close);
    layout->addLayout(buttons, 3, 0, 1, 3);
    layout->setColumnStretch(2, 1);

    if (mode == EChatMode::Client) {
        m_pLabel->setText(QStringLiteral("Message to server"));
        m_pTargets->hide();
    } else if (mode == EChatMode::Server) {
        m_pLabel->setText(QStringLiteral("Message to client"));
        // Only the clients live at construction are listed; any others must be added with
        // AddTarget.
        if (m_pServer)
            for (int id : m_pServer->LiveClientIds())
                AddTarget(id);
    } else {
        m_pTargets->setEnabled(false);
    }
    resize(420, 300);
}

void CChatWindows::AddHistoryLine(const QString& line)
{
    m_pHistory->addItem(line);
    m_pHistory->scrollToBottom();
}

QStringList CChatWindows::HistoryLines() const
{
    QStringList lines;
    for (int i = 0; i < m_pHistory->count(); ++i)
        lines << m_pHistory->item(i)->text();
    return lines;
}

void CChatWindows::AddTarget(int clientId)
{
    // There is no duplicate check: an id added twice is listed twice, and SelectTarget picks the
    // first.
    m_pTargets->addItem(QString::number(clientId));
}

void CChatWindows::SelectTarget(int clientId)
{
    const int index = m_pTargets->findText(QString::number(clientId));
    // An id that is not listed leaves the current choice unchanged.
    if (index >= 0)
        m_pTargets->setCurrentIndex(index);
}

QString CChatWindows::LabelText() const
{
    return m_pLabel->text();
}

void CChatWindows::OnSend()
{
    // The edit keeps its text, so a line can be sent to several clients in turn.
    const QString line = m_pEdit->text();
    if (m_eMode == EChatMode::Client) {
        // A failed client send adds no history line and shows no message here.
        if (m_pClient && m_pClient->SendChat(line))
            AddHistoryLine(QStringLiteral("To server: %1").arg(line));
        return;
    }
    if (m_eMode != EChatMode::Server || !m_pServer)
        return;
    // Typed text that is not an entry of the list is not read.
    const int index = m_pTargets->currentIndex();
    const QString entry = index >= 0 ? m_pTargets->itemText(index) : QString();
    const int target = index >= 0 ? entry.toInt() : 0;
    const EChatSend result = m_pServer->SendChat(target, line);
    if (result != EChatSend::Sent) {
        m_ui.Message(ChatSendWarning(result), MsgIcon::Exclamation);
        return;
    }
    AddHistoryLine(QStringLiteral("To client %1: %2").arg(entry, line));
}
