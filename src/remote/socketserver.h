#pragma once

#include "remote/messagechannel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>
#include <vector>

class CProgramState;

// The listening socket of the server.
class CSockListener : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;
};

// One accepted client: its ID (its index in the client table) and whether it asked for
// readings.
class CSocketServer : public QObject
{
    Q_OBJECT

public:
    CSocketServer(int clientId, QTcpSocket* socket, const SRemoteTiming& timing,
                  QObject* parent = nullptr);

    int m_nClientId;
    bool m_bReadingsWanted = false;
    CMessageChannel m_channel;
};

// What the chat window's Send found.
enum class EChatSend
{
    Sent,
    NoClient,     // "WARNING: No client connected."
    NotPresent,   // "WARNING: Client not present."
    Disconnected, // "WARNING: Client disconnected."
};
// The warning text of a refused send, empty for Sent.
QString ChatSendWarning(EChatSend result);

// The server side of remote monitoring: the listening socket, the client table indexed by
// client ID, the answers to the clients' requests and the forwarding of readings. What a
// network peer causes is reported in the server status log, never by asking the user.
class CRemoteServer : public QObject
{
    Q_OBJECT

public:
    explicit CRemoteServer(CProgramState& app, QObject* parent = nullptr);
    ~CRemoteServer() override;

    // Listens on the "SERVER_PORT=" of the settings (0 picks a free port, for tests).
    void Start();
    // "SERVER_CONN_CLOSE&&" to every client, then the listener closes.
    void Stop();
    bool IsRunning() const { return m_listener.isListening(); }
    quint16 ListeningPort() const { return m_listener.serverPort(); }

    // The link's reading of the instrument at `index`: "RD_CH" to every client that asked.
    void ForwardReading(int index, const QString& line);
    // The chat window's Send on the server, to the client `target`.
    EChatSend SendChat(int target, const QString& line);

    int ClientTableSize() const { return int(m_aClients.size()); }
    bool IsClientLive(int id) const;
    // True once the client `id` has asked for readings.
    bool WantsReadings(int id) const;
    QList<int> LiveClientIds() const;
    // Bytes waiting for all clients together.
    qint64 PendingOutput() const;

    // Tests only: shorter pacing and fragment time-out.
    void SetTimingForTests(const SRemoteTiming& timing) { m_timing = timing; }

Q_SIGNALS:
    void Started();
    // A server status line, time text first.
    void LogLine(const QString& line);
    void ClientAccepted(int clientId);
    void ChatReceived(int clientId, const QString& line);

private:
    void OnNewConnection();
    void OnMessage(CSocketServer* client, const QByteArray& text, bool terminated);
    void Drop(CSocketServer* client, const QString& reason);
    void Remove(CSocketServer* client);
    bool Accepts(const CSocketServer* client, const QByteArray& text, const char* keyword) const;
    void SendInstrList(CSocketServer* client);
    void SendInstrAlerts(CSocketServer* client);
    void SendPlantFileName(CSocketServer* client);
    void Log(const QString& text);

    CProgramState& m_app;
    CSockListener m_listener;
    // Owns the connections; an empty entry is a client that has left.
    std::vector<std::unique_ptr<CSocketServer>> m_aClients;
    SRemoteTiming m_timing;
};
