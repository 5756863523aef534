#pragma once

#include "remote/socketclient.h"
#include "remote/socketserver.h"

#include <QObject>

struct SLinkHooks;

// Remote monitoring as the rest of the program sees it: the server and the client, plugged
// into the link through its hooks and its reading signal.
class CRemoteMonitor : public QObject
{
    Q_OBJECT

public:
    CRemoteMonitor(CProgramState& app, CInstrLink& link, IUserInterface& ui,
                   QObject* parent = nullptr);

    CRemoteServer& Server() { return m_server; }
    CSocketClient& Client() { return m_client; }

    // Sets the server and client hooks; the other hooks are left as they are.
    void FillHooks(SLinkHooks& hooks);

private:
    CRemoteServer m_server;
    CSocketClient m_client;
};
