/*
 * Drives the client end of remote monitoring over one message channel at a time. Connect opens a
 * socket to the configured host, and the server's CONN_OK gives the client ID. From there each
 * answer sets off the next request: the instrument list, whose end builds the windows, then the
 * plant file name, then the alert settings, and after the last instrument's second alert message
 * the request for readings. Program state holds the instrument list and windows, while the link
 * and the user interface get the results through forwarded signals and messages. A server close, a
 * lost connection and an input overflow all end in ServerClosed.
 */
#include "remote/socketclient.h"

#include "base/codec.h"
#include "base/userinterface.h"
#include "link/instrlink.h"
#include "link/programstate.h"
#include "monitor/displayinstr.h"
#include "remote/remoteprotocol.h"

#include <QTcpSocket>

#include <cerrno>
#include <netdb.h>

QString ConnectErrorMessage(QAbstractSocket::SocketError error)
{
    // The numbers are the system's own: errno, or the resolver's code for a name that does
    // not resolve.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QString::asprintf(
            "ERROR: Connection Refuse (err %d)\nPlease check host name and server port.",
            ECONNREFUSED);
    case QAbstractSocket::HostNotFoundError:
        return QString::asprintf("ERROR: Connection Failure (err %d)\nHost PC not found.",
                                 EAI_NONAME);
    case QAbstractSocket::SocketTimeoutError:
        return QString::asprintf("ERROR: Connection Failure (err %d)", ETIMEDOUT);
    case QAbstractSocket::NetworkError:
        return QString::asprintf("ERROR: Connection Failure (err %d)", ENETUNREACH);
    case QAbstractSocket::SocketAccessError:
        return QString::asprintf("ERROR: Connection Failure (err %d)", EACCES);
    case QAbstractSocket::SocketResourceError:
        return QString::asprintf("ERROR: Connection Failure (err %d)", EMFILE);
    default:
        break;
    }
    // Any error without a case above is reported with EIO.
    return QString::asprintf("ERROR: Connection Failure (err %d)", EIO);
}

CSocketClient::CSocketClient(CProgramState& app, CInstrLink& link, IUserInterface& ui,
                             QObject* parent)
    : QObject(parent), m_app(app), m_link(link), m_ui(ui), m_timing(DefaultRemoteTiming())
{
    connect(this, &CSocketClient::InstrumentWindowCreated, &link,
            &CInstrLink::InstrumentWindowCreated);
    connect(this, &CSocketClient::InstrumentWindowPlaced, &link,
            &CInstrLink::InstrumentWindowPlaced);
    connect(this, &CSocketClient::InstrumentRowAdded, &link, &CInstrLink::InstrumentRowAdded);
    connect(this, &CSocketClient::ConnectionStatusChanged, &link,
            &CInstrLink::ConnectionStatusChanged);
    connect(this, &CSocketClient::ReadingDecoded, &link, &CInstrLink::ReadingDecoded);
}

CSocketClient::~CSocketClient()
{
    // The channel is deleted at once, not by deleteLater, so it does not outlive the client that
    // its signals are connected to.
    if (m_pChannel)
        m_pChannel->Abort();
    delete m_pChannel.data();
}

void CSocketClient::DropChannel()
{
    if (!m_pChannel)
        return;
    // Cutting the channel's connections to this object first means that a signal it emits before
    // its deferred deletion reaches no handler here.
    m_pChannel->disconnect(this);
    // Deletion is deferred because this may run from inside one of the channel's own signals.
    m_pChannel->deleteLater();
    m_pChannel.clear();
}

void CSocketClient::Connect()
{
    // A second Connect abandons any earlier connection without a close message and starts over
    // with no client ID.
    if (m_pChannel)
        m_pChannel->Abort();
    DropChannel();
    m_bListReceiving = false;
    m_nClientId = -1;
    auto* socket = new QTcpSocket;
    m_pChannel = new CMessageChannel(socket, m_timing, this);
    connect(m_pChannel, &CMessageChannel::MessageReceived, this,
            [this](const QByteArray& text, bool) { OnMessage(text); });
    connect(m_pChannel, &CMessageChannel::ConnectionLost, this, &CSocketClient::OnConnectionLost);
    // An overflowing input is handled like a lost connection and ends in ServerClosed.
    connect(m_pChannel, &CMessageChannel::InputOverflow, this, &CSocketClient::OnConnectionLost);
    connect(socket, &QTcpSocket::errorOccurred, this, &CSocketClient::OnSocketError);
    const CConnConfig& config = m_app.m_connConfig;
    socket->connectToHost(config.m_strIpAddress, quint16(config.m_nIpPort));
}

void CSocketClient::OnSocketError(QAbstractSocket::SocketError error)
{
    // Errors from the socket of an earlier, dropped channel are ignored.
    if (!m_pChannel || m_pChannel->Socket() != sender())
        return;
    // Once connected, a broken connection is the channel's to report.
    if (m_nClientId >= 0 || error == QAbstractSocket::RemoteHostClosedError)
        return;
    const QTcpSocket* socket = m_pChannel->Socket();
    if (socket->state() == QAbstractSocket::ConnectedState)
        return;
    m_pChannel->Abort();
    DropChannel();
    m_ui.Message(ConnectErrorMessage(error), MsgIcon::Error);
    Q_EMIT Ended();
}

void CSocketClient::Disconnect()
{
    // The close message goes through the channel before it is dropped, and no Ended is emitted,
    // unlike when the server closes.
    if (m_pChannel)
        m_pChannel->CloseWith(ClientConnCloseMsg());
    DropChannel();
    m_bListReceiving = false;
}

bool CSocketClient::SendChat(const QString& line)
{
    // The message carries the current client ID, which is -1 until CONN_OK arrives.
    if (!IsOpen())
        return false;
    Send(ClientChatMsg(m_nClientId, line));
    return true;
}

void CSocketClient::Send(const QByteArray& message)
{
    if (m_pChannel)
        m_pChannel->Send(message);
}

void CSocketClient::OnMessage(const QByteArray& text)
{
    // While the list is being received, every text is either a list entry or its end, so a server
    // close or a reading that arrives meanwhile is not looked at.
    if (m_bListReceiving) {
        if (text.contains(KW_END_INSTR_LIST))
            BuildWindows();
        else
            ReceiveListEntry(text);
        return;
    }
    if (text.contains(KW_SERVER_CONN_CLOSE)) {
        ServerClosed();
        return;
    }
    // There is no return after this: one text can carry more than one keyword, and each one found
    // is handled in turn below.
    if (text.contains(KW_CONN_OK)) {
        m_nClientId = ConnOkClientId(text);
        m_link.SetConnected(true);
        Q_EMIT ConnectionStatusChanged(
            QStringLiteral("Remote Conn: %1").arg(m_app.m_connConfig.m_strIpAddress), PANE_GREEN,
            PANE_CYAN);
        // Asking for the list starts the chain of requests that each answer below continues.
        Send(GetInstrListMsg(m_nClientId));
        m_bListReceiving = true;
    }
    if (text.contains(KW_RD_CH))
        ApplyReading(text);
    if (text.contains(KW_CHAT_MSG))
        Q_EMIT ChatReceived(QString::fromLatin1(ServerChatLine(text)));
    if (text.contains(KW_PLANT_FILE_NAME))
        FetchPlantPicture(text);
    if (text.contains(KW_INSTR_ALERTS_1))
        ApplyAlerts(text, false);
    if (text.contains(KW_INSTR_ALERTS_2))
        ApplyAlerts(text, true);
}

void CSocketClient::ReceiveListEntry(const QByteArray& text)
{
    SInstrListEntry entry;
    // An entry that does not parse is skipped without a message.
    if (!ParseInstrListEntry(text, &entry))
        return;
    CInstrStatus record;
    record.m_strAddress = entry.strAddress;
    record.m_strSerialNum = entry.strSerialNum;
    record.m_strUserCode = entry.strUserCode;
    m_app.m_aInstrStatus.Add(record);
    Q_EMIT InstrumentRowAdded(record.m_strAddress, record.m_strUserCode, record.m_strSerialNum);
}

void CSocketClient::BuildWindows()
{
    const CInstrList& list = m_app.m_aInstrStatus;
    for (int i = 0; i < list.GetSize(); ++i) {
        const CInstrStatus record = list.GetAt(i);
        // The models belong to the program state's owner, which the link empties on disconnect.
        // An address the server listed twice keeps its first window.
        CDisplayInstr* window =
            m_app.m_instrWindows.Create(record.GetAddressValue(), [&](CDisplayInstr& w) {
                w.SetUserInterface(&m_ui);
                w.SetProgramFolder(m_app.ProgramFolder());
                w.m_strUserCode = record.m_strUserCode;
                w.m_strSerialNum = record.m_strSerialNum;
                w.SetTitle(
                    QStringLiteral("%1 (addr %2)").arg(record.m_strUserCode, record.m_strAddress));
                // The server's own user sets the instruments up; a client only watches.
                w.EnableSetup(false);
            });
        // This is null when no new window was made, as for a repeated address; the other windows
        // are still placed by their own list index i.
        if (!window)
            continue;
        Q_EMIT InstrumentWindowCreated(window);
        const SClientPlacement placement = ClientWindowPlacement(i);
        Q_EMIT InstrumentWindowPlaced(window, QPoint(placement.nX, placement.nY),
                                      placement.bMinimized);
    }
    // The list phase is closed, and the plant file asked for, only after every window exists.
    m_bListReceiving = false;
    Send(GetPlantFileNameMsg(m_nClientId));
}

void CSocketClient::ServerClosed()
{
    // The channel goes first, so that the close that follows the message is not taken for a
    // lost connection while the warning is up.
    if (m_pChannel)
        m_pChannel->Abort();
    DropChannel();
    m_bListReceiving = false;
    m_ui.Message(QStringLiteral("WARNING: Connection closed by Server."), MsgIcon::Error);
    // Each listed instrument that has a window is set offline and kept, not destroyed.
    m_link.SetConnected(false);
    Q_EMIT ConnectionStatusChanged(QStringLiteral("Remote Conn: Closed"), PANE_RED, PANE_CYAN);
    const CInstrList& list = m_app.m_aInstrStatus;
    for (int i = 0; i < list.GetSize(); ++i) {
        if (CDisplayInstr* window = m_app.m_instrWindows.Find(list.GetAt(i).GetAddressValue())) {
            window->EnableSetup(false);
            window->SetOffline();
        }
    }
    Q_EMIT Ended();
}

void CSocketClient::OnConnectionLost()
{
    // A server that vanished without its close message: the same as its close, so that the
    // windows do not go on looking live.
    ServerClosed();
}

void CSocketClient::ApplyReading(const QByteArray& text)
{
    SRemoteReading reading;
    if (!ParseRdCh(text, &reading)) {
        m_ui.Message(QStringLiteral("READ_CH: BAD FORMAT MESSAGE"), MsgIcon::None);
        return;
    }
    // Only an instrument of the list the server sent has a window to show it.
    CDisplayInstr* window = m_app.m_aInstrStatus.FindByAddress(reading.nAddress) < 0
                                ? nullptr
                                : m_app.m_instrWindows.Find(reading.nAddress);
    if (!window)
        return;
    window->EnableSetup(false);
    // The parsed field list must hold at least eight entries, since at() is read for indexes 0 to
    // 7.
    for (int f = 0; f < 8; ++f)
        window->m_strField[size_t(f)] = reading.aFields.at(f);
    window->m_nTempUnit = TemperatureUnit(reading.nTempUnit);
    window->Update();
    Q_EMIT ReadingDecoded(reading.nAddress, reading.aFields);
}

void CSocketClient::FetchPlantPicture(const QByteArray& text)
{
    const QString serverPath = QString::fromLatin1(PlantFileNamePath(text));
    // The alert settings are asked for whatever the copy's result, so a failed copy does not stall
    // the chain of requests.
    const EPlantShare result = CopySharedPlantPicture(m_app.m_settings.m_strPlantShareRoot,
                                                      serverPath, m_app.ProgramFolder());
    Q_EMIT PlantPictureFetched(result);
    Send(GetInstrAlertsMsg(m_nClientId));
}

void CSocketClient::ApplyAlerts(const QByteArray& text, bool second)
{
    SRemoteAlerts alerts;
    // The first message carries six values; the second carries seven, six levels followed by the
    // alert status word.
    if (!ParseInstrAlerts(text, second ? 7 : 6, &alerts))
        return;
    CInstrList& list = m_app.m_aInstrStatus;
    // Example: the values v0 to v5 of a second message go to slots 6 to 11 and value 6 becomes
    // m_wAlertStatus, while a first message fills slots 0 to 5.
    const int first = second ? 6 : 0;
    for (int i = 0; i < list.GetSize(); ++i) {
        CInstrStatus record = list.GetAt(i);
        CDisplayInstr* window = m_app.m_instrWindows.Find(record.GetAddressValue());
        // Only records that have a window and carry the message's address are changed, and each
        // such record is changed if the list holds the address twice.
        if (!window || record.GetAddressValue() != alerts.nAddress)
            continue;
        for (int v = 0; v < 6; ++v) {
            record.m_nAlertLevel[size_t(first + v)] = alerts.aValues.at(v);
            // The window keeps no relay delay (slot Q).
            if (first + v < ALERT_LEVEL_WINDOW_SLOTS)
                window->m_nAlertLevel[size_t(first + v)] = alerts.aValues.at(v);
        }
        if (second) {
            record.m_wAlertStatus = std::uint16_t(alerts.aValues.at(6));
            window->m_wAlertStatus = record.m_wAlertStatus;
        }
        // The record was copied out, so it is written back to keep the changes.
        list.SetAt(i, record);
    }
    // The server sends alerts in list order, so the second message for the last listed instrument
    // marks the end, and only then are readings asked for.
    if (second && !list.IsEmpty() &&
        list.GetAt(list.GetSize() - 1).GetAddressValue() == alerts.nAddress)
        Send(ReadChMsg(m_nClientId));
}
