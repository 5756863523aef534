/*
 * Runs the server end of remote monitoring: a listener that accepts clients, a table of
 * connections indexed by client ID, and the answers to each client's requests. Each accepted
 * socket gets a CSocketServer, whose message channel reports texts, loss and overflows back here;
 * a loss or an overflow drops the client and logs why. A request carries a client ID and is
 * answered only when that ID matches the connection's own. Readings from the link go out through
 * ForwardReading to each client that has sent READ_CH, and chat lines pass both ways through
 * SendChat and ChatReceived.
 */
#include "remote/socketserver.h"

#include "link/programstate.h"
#include "monitor/displayinstr.h"
#include "remote/remoteprotocol.h"
#include "resources/plantbitmap.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
// The kernel's send buffer of a client socket. Fixed, so that a client that stops reading
// holds at most this much in the kernel besides OUTPUT_LIMIT in the program; the data rate is
// a few hundred bytes a second.
constexpr int kSendBufferBytes = 64 * 1024;

QString PeerText(const QTcpSocket* socket)
{
    // An IPv4 address carried in IPv6 form is shown as plain dotted IPv4, and any other address as
    // Qt formats it.
    const QHostAddress peer = socket->peerAddress();
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}
} // namespace

CSocketServer::CSocketServer(int clientId, QTcpSocket* socket, const SRemoteTiming& timing,
                             QObject* parent)
    : QObject(parent), m_nClientId(clientId), m_channel(socket, timing, this)
{
}

QString ChatSendWarning(EChatSend result)
{
    switch (result) {
    case EChatSend::NoClient:
        return QStringLiteral("WARNING: No client connected.");
    case EChatSend::NotPresent:
        return QStringLiteral("WARNING: Client not present.");
    case EChatSend::Disconnected:
        return QStringLiteral("WARNING: Client disconnected.");
    case EChatSend::Sent:
        break;
    }
    // Sent, and any value outside the cases, gives an empty string.
    return QString();
}

CRemoteServer::CRemoteServer(CProgramState& app, QObject* parent)
    : QObject(parent), m_app(app), m_timing(DefaultRemoteTiming())
{
    connect(&m_listener, &QTcpServer::newConnection, this, &CRemoteServer::OnNewConnection);
}

CRemoteServer::~CRemoteServer()
{
    // The listener closes first, so no new connection is accepted while the clients are aborted.
    m_listener.close();
    for (auto& client : m_aClients)
        if (client)
            client->m_channel.Abort();
}

void CRemoteServer::Log(const QString& text)
{
    Q_EMIT LogLine(StatusTimeText() + QStringLiteral(" - ") + text);
}

void CRemoteServer::Start()
{
    if (m_listener.isListening())
        m_listener.close();
    // Started goes out before listening, even when listening then fails, so the status window
    // exists to show the lines below.
    Q_EMIT Started();
    const int port = m_app.m_nServerPort;
    const bool listening = m_listener.listen(QHostAddress::Any, quint16(port));
    m_listener.setMaxPendingConnections(5);
    Log(QString::asprintf("SERVER ON (Port %d)", port));
    // Without this line the log would claim a server that no client can reach.
    if (!listening)
        Log(QStringLiteral("SERVER ERROR: cannot listen on port %1 (%2)")
                .arg(port)
                .arg(m_listener.errorString()));
}

void CRemoteServer::Stop()
{
    for (auto& client : m_aClients) {
        if (!client)
            continue;
        // Each connection gets the close message and is released for deferred deletion. Its entry
        // becomes empty but stays, so the table keeps its size until a new connection finds no
        // live client and clears it.
        client->m_channel.CloseWith(ServerConnCloseMsg());
        client.release()->deleteLater();
    }
    // Both lines share one time text.
    const QString time = StatusTimeText();
    Q_EMIT LogLine(time + QStringLiteral(" - Close All connection"));
    Q_EMIT LogLine(time + QStringLiteral(" - SERVER OFF"));
    m_listener.close();
}

bool CRemoteServer::IsClientLive(int id) const
{
    // An ID past the table's end and an emptied entry both count as not live.
    return id >= 0 && id < int(m_aClients.size()) && m_aClients[size_t(id)] != nullptr;
}

bool CRemoteServer::WantsReadings(int id) const
{
    return IsClientLive(id) && m_aClients[size_t(id)]->m_bReadingsWanted;
}

QList<int> CRemoteServer::LiveClientIds() const
{
    QList<int> ids;
    for (int i = 0; i < int(m_aClients.size()); ++i)
        if (m_aClients[size_t(i)])
            ids << i;
    return ids;
}

qint64 CRemoteServer::PendingOutput() const
{
    qint64 total = 0;
    for (const auto& client : m_aClients)
        if (client)
            total += client->m_channel.PendingOutput();
    return total;
}

void CRemoteServer::OnNewConnection()
{
    // Every pending connection is taken on this one signal, not just one.
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        // Numbering starts again at 0 only when every client has left: IDs are never reused
        // while anyone is connected.
        if (LiveClientIds().isEmpty())
            m_aClients.clear();
        // The ID is the next table index. Example: with clients 0, 1 and 2 and client 1 gone,
        // entry 1 is empty and the newcomer gets 3; once all three have gone, the table is cleared
        // and the newcomer gets 0.
        const int id = int(m_aClients.size());
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
        auto client = std::make_unique<CSocketServer>(id, socket, m_timing);
        CSocketServer* raw = client.get();
        m_aClients.push_back(std::move(client));
        // The lambdas capture the raw pointer; they end with the connection's channel, which is a
        // member of the object that Remove deletes.
        connect(&raw->m_channel, &CMessageChannel::MessageReceived, this,
                [this, raw](const QByteArray& text, bool terminated) {
                    OnMessage(raw, text, terminated);
                });
        connect(&raw->m_channel, &CMessageChannel::ConnectionLost, this, [this, raw] {
            Drop(raw, QStringLiteral("Client %1 connection lost").arg(raw->m_nClientId));
        });
        connect(&raw->m_channel, &CMessageChannel::InputOverflow, this, [this, raw] {
            Drop(raw, QStringLiteral("Client %1 dropped: more than %2 bytes without terminator")
                          .arg(raw->m_nClientId)
                          .arg(INPUT_LIMIT));
        });
        connect(&raw->m_channel, &CMessageChannel::OutputOverflow, this,
                [this, raw](qint64 pending) {
                    Drop(raw, QStringLiteral("Client %1 dropped: not reading (%2 bytes waiting)")
                                  .arg(raw->m_nClientId)
                                  .arg(pending));
                });
        // CONN_OK carrying the ID is sent first and starts the client's chain of requests.
        raw->m_channel.Send(ConnOkMsg(id));
        Log(QString::asprintf("New client accepted (ID: %d  (%s))", id,
                              qPrintable(PeerText(socket))));
        Q_EMIT ClientAccepted(id);
    }
}

void CRemoteServer::Remove(CSocketServer* client)
{
    for (auto& entry : m_aClients) {
        if (entry.get() == client) {
            // The connection may be in the middle of delivering this very message.
            entry.release()->deleteLater();
            return;
        }
    }
}

void CRemoteServer::Drop(CSocketServer* client, const QString& reason)
{
    Log(reason);
    // The channel is aborted before removal, so no further data goes to or comes from the dropped
    // client.
    client->m_channel.Abort();
    Remove(client);
}

bool CRemoteServer::Accepts(const CSocketServer* client, const QByteArray& text,
                            const char* keyword) const
{
    // Example: a GET_INSTR_LIST carrying ID 2 on the connection of client 1 is ignored.
    return RequestClientId(text, keyword) == client->m_nClientId;
}

void CRemoteServer::OnMessage(CSocketServer* client, const QByteArray& text, bool terminated)
{
    // An unterminated text is logged, cut to MAX_MESSAGE_BYTES, and is then still handled like any
    // other.
    if (!terminated)
        Log(QStringLiteral("server err: Client %1 sent a text without terminator: %2")
                .arg(client->m_nClientId)
                .arg(QString::fromLatin1(text.left(MAX_MESSAGE_BYTES))));
    // A close ends the handling of the text, so other keywords in it are not acted on, and the
    // channel closes with an empty message.
    if (text.contains(KW_CLIENT_CONN_CLOSE)) {
        Log(QString::asprintf("Client %d close connection", client->m_nClientId));
        client->m_channel.CloseWith(QByteArray());
        Remove(client);
        return;
    }
    // These are not else-if: one text may carry several requests, and each is answered.
    if (text.contains(KW_GET_INSTR_LIST) && Accepts(client, text, KW_GET_INSTR_LIST))
        SendInstrList(client);
    if (text.contains(KW_GET_PLANT_FILE_NAME) && Accepts(client, text, KW_GET_PLANT_FILE_NAME))
        SendPlantFileName(client);
    if (text.contains(KW_CHAT_MSG) && Accepts(client, text, KW_CHAT_MSG)) {
        const QString line = QString::fromLatin1(ClientChatLine(text));
        Q_EMIT ChatReceived(client->m_nClientId, line);
    }
    if (text.contains(KW_READ_CH) && Accepts(client, text, KW_READ_CH))
        client->m_bReadingsWanted = true;
    if (text.contains(KW_GET_INSTR_ALERTS) && Accepts(client, text, KW_GET_INSTR_ALERTS))
        SendInstrAlerts(client);
}

void CRemoteServer::SendInstrList(CSocketServer* client)
{
    CMessageChannel& channel = client->m_channel;
    // Each list entry is sent with the pace delay, and one more pause comes before the end marker.
    const int pace = channel.Timing().nPaceMs;
    const CInstrList& list = m_app.m_aInstrStatus;
    for (int i = 0; i < list.GetSize(); ++i) {
        const CInstrStatus record = list.GetAt(i);
        channel.Send(InstrListMsg(record.m_strAddress, record.m_strSerialNum, record.m_strUserCode),
                     pace);
    }
    channel.Pause(pace);
    channel.Send(EndInstrListMsg());
}

void CRemoteServer::SendPlantFileName(CSocketServer* client)
{
    const QString path = FindFileIgnoringCase(m_app.ProgramFolder(), QLatin1String(PLANT_BITMAP));
    client->m_channel.Send(PlantFileNameMsg(path));
}

void CRemoteServer::SendInstrAlerts(CSocketServer* client)
{
    CMessageChannel& channel = client->m_channel;
    const int pace = channel.Timing().nPaceMs;
    const CInstrList& list = m_app.m_aInstrStatus;
    // Two messages go out per instrument, in list order: levels 0 to 5, then levels 6 to 11 with
    // the status word. The client takes the second message of the last instrument as its cue to
    // ask for readings.
    for (int i = 0; i < list.GetSize(); ++i) {
        const CInstrStatus record = list.GetAt(i);
        const auto& l = record.m_nAlertLevel;
        channel.Send(
            InstrAlerts1Msg(record.GetAddressValue(), {l[0], l[1], l[2], l[3], l[4], l[5]}), pace);
        channel.Send(InstrAlerts2Msg(record.GetAddressValue(),
                                     {l[6], l[7], l[8], l[9], l[10], l[11]}, record.m_wAlertStatus),
                     pace);
    }
}

void CRemoteServer::ForwardReading(int index, const QString& line)
{
    const CInstrList& list = m_app.m_aInstrStatus;
    if (index < 0 || index >= list.GetSize())
        return;
    const CInstrStatus record = list.GetAt(index);
    const CDisplayInstr* window = m_app.m_instrWindows.Find(record.GetAddressValue());
    // The unit is -1 when the instrument has no window.
    const int unit = window ? int(window->m_nTempUnit) : -1;
    const QByteArray message = RdChMsg(record.GetAddressValue(), unit, line.toLatin1());
    // Dropping a client that stopped reading edits the table: go by index.
    for (size_t i = 0; i < m_aClients.size(); ++i) {
        CSocketServer* client = m_aClients[i].get();
        if (client && client->m_bReadingsWanted)
            client->m_channel.Send(message);
    }
}

EChatSend CRemoteServer::SendChat(int target, const QString& line)
{
    // The checks run in this order. Example with three entries where entry 1 is empty: target 3
    // gives NotPresent, target 1 or -1 gives Disconnected, and target 2 sends.
    if (m_aClients.empty())
        return EChatSend::NoClient;
    if (target > int(m_aClients.size()) - 1)
        return EChatSend::NotPresent;
    if (target < 0 || !m_aClients[size_t(target)])
        return EChatSend::Disconnected;
    m_aClients[size_t(target)]->m_channel.Send(ServerChatMsg(line));
    return EChatSend::Sent;
}
