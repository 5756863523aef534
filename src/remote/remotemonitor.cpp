/*
 * Owns the server and the client, hands every reading the link receives to the server for
 * forwarding, and gives the link hooks that start and stop each.
 */
#include "remote/remotemonitor.h"

#include "link/instrlink.h"

CRemoteMonitor::CRemoteMonitor(CProgramState& app, CInstrLink& link, IUserInterface& ui,
                               QObject* parent)
    : QObject(parent), m_server(app), m_client(app, link, ui)
{
    connect(&link, &CInstrLink::ReadingReceived, &m_server, &CRemoteServer::ForwardReading);
}

void CRemoteMonitor::FillHooks(SLinkHooks& hooks)
{
    hooks.fnStartServer = [this] { m_server.Start(); };
    hooks.fnStopServer = [this] { m_server.Stop(); };
    hooks.fnConnectClient = [this] { m_client.Connect(); };
    hooks.fnDisconnectClient = [this] { m_client.Disconnect(); };
}
