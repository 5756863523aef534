#pragma once

#include <QObject>
#include <QPointer>

class CChatWindows;
class CRemoteMonitor;
class CServerStatusDlg;
class CProgramState;
class IUserInterface;
class QWidget;

// The main window's two remote windows: the chat window and the server status window, each
// created on first use and afterwards only shown and hidden.
class CRemoteWindows : public QObject
{
    Q_OBJECT

public:
    CRemoteWindows(CRemoteMonitor& remote, CProgramState& app, IUserInterface& ui, QWidget* frame);

    // "Chat Windows": creates the window (emptying its history) if needed, shows it.
    void OpenChat();
    // "Server Windows": shows the status window if the server has made it.
    void OpenServerStatus();

    CChatWindows* Chat() const;
    CServerStatusDlg* ServerStatus() const;

private:
    CChatWindows* EnsureChat();
    void ShowChat();
    void OnChatFromClient(int clientId, const QString& line);
    void OnChatFromServer(const QString& line);

    CRemoteMonitor& m_remote;
    CProgramState& m_app;
    IUserInterface& m_ui;
    QWidget* m_pFrame;
    QPointer<CChatWindows> m_pChat;
    QPointer<CServerStatusDlg> m_pStatus;
};
