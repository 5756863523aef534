/*
 * Keeps the chat window and the server status window of the remote side and opens them in answer
 * to the server's and client's signals. The status window is made only when the server reports
 * that it has started. The chat window is made on first need, by the user's Open or by an incoming
 * chat line, whichever comes first. Both are held by QPointer, so a destroyed window reads as
 * null, and the chat window is then made again on its next use.
 */
#include "remote/remotewindows.h"

#include "app/stratovueapp.h"
#include "remote/chatwindows.h"
#include "remote/remotemonitor.h"
#include "remote/serverstatusdlg.h"

#include <QApplication>

CRemoteWindows::CRemoteWindows(CRemoteMonitor& remote, CStratovueApp& app, IUserInterface& ui,
                               QWidget* frame)
    : QObject(frame), m_remote(remote), m_app(app), m_ui(ui), m_pFrame(frame)
{
    CRemoteServer& server = remote.Server();
    // The window is kept across restarts of the server, so one window gathers the log of every
    // run.
    connect(&server, &CRemoteServer::Started, this, [this] {
        if (!m_pStatus)
            m_pStatus = new CServerStatusDlg(m_pFrame);
        m_pStatus->show();
    });
    connect(&server, &CRemoteServer::LogLine, this, [this](const QString& line) {
        if (m_pStatus)
            m_pStatus->AddLogLine(line);
    });
    connect(&server, &CRemoteServer::ClientAccepted, this, [this](int id) {
        // A client accepted before the chat window exists is not added here.
        if (m_pChat)
            m_pChat->AddTarget(id);
    });
    connect(&server, &CRemoteServer::ChatReceived, this, &CRemoteWindows::OnChatFromClient);
    connect(&remote.Client(), &CSocketClient::ChatReceived, this,
            &CRemoteWindows::OnChatFromServer);
}

CChatWindows* CRemoteWindows::Chat() const
{
    return m_pChat;
}

CServerStatusDlg* CRemoteWindows::ServerStatus() const
{
    return m_pStatus;
}

CChatWindows* CRemoteWindows::EnsureChat()
{
    if (!m_pChat) {
        const CConnConfig& config = m_app.m_connConfig;
        // None for any other connection mode, such as direct without server mode.
        EChatMode mode = EChatMode::None;
        if (config.m_nConnMode == CONN_CLIENT)
            mode = EChatMode::Client;
        else if (config.m_nConnMode == CONN_DIRECT && config.m_bServerMode)
            mode = EChatMode::Server;
        m_pChat = new CChatWindows(mode, &m_remote.Server(), &m_remote.Client(), m_ui, m_pFrame);
    }
    return m_pChat;
}

void CRemoteWindows::ShowChat()
{
    m_pChat->show();
    m_pChat->raise();
}

void CRemoteWindows::OpenChat()
{
    EnsureChat();
    ShowChat();
}

void CRemoteWindows::OpenServerStatus()
{
    if (!m_pStatus)
        return;
    m_pStatus->show();
    m_pStatus->raise();
}

void CRemoteWindows::OnChatFromClient(int clientId, const QString& line)
{
    QApplication::beep();
    EnsureChat()->AddHistoryLine(QStringLiteral("From Client%1: %2").arg(clientId).arg(line));
    m_pChat->SelectTarget(clientId);
    ShowChat();
}

void CRemoteWindows::OnChatFromServer(const QString& line)
{
    QApplication::beep();
    EnsureChat()->AddHistoryLine(QStringLiteral("From Server: ") + line);
    ShowChat();
}
