#pragma once

#include "remote/messagechannel.h"
#include "remote/plantshare.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

class CDisplayInstr;
class CInstrLink;
class CProgramState;
class IUserInterface;

// The message shown when connecting to the server fails: refused, host not found, or any
// other failure, each with the system's error number.
QString ConnectErrorMessage(QAbstractSocket::SocketError error);

// The client side of remote monitoring: one connection to a server, the conversation that
// the server's answers drive (instrument list, plant picture, alert settings, then readings),
// and the instrument windows fed from it. It speaks to the rest of the program through the
// link's public signals and the user-interface seam, so the GUI and the headless mode show it
// as they show a local bus.
class CSocketClient : public QObject
{
    Q_OBJECT

public:
    CSocketClient(CProgramState& app, CInstrLink& link, IUserInterface& ui,
                  QObject* parent = nullptr);
    ~CSocketClient() override;

    // Connects to the host and port of the connection settings.
    void Connect();
    // "CLIENT_CONN_CLOSE&&" and close.
    void Disconnect();
    // The chat window's Send: false when there is no connection.
    bool SendChat(const QString& line);

    int ClientId() const { return m_nClientId; }
    bool IsListReceiving() const { return m_bListReceiving; }
    bool IsOpen() const { return m_pChannel && !m_pChannel->IsClosed(); }

    // Tests only: shorter fragment time-out.
    void SetTimingForTests(const SRemoteTiming& timing) { m_timing = timing; }

Q_SIGNALS:
    void ChatReceived(const QString& line);
    // The connection failed, was closed by the server or was lost.
    void Ended();
    // The local plant picture may have changed; `result` says whether the server's was copied.
    void PlantPictureFetched(EPlantShare result);

    // Forwarded to the link's signals of the same names.
    void InstrumentWindowCreated(CDisplayInstr* window);
    void InstrumentWindowPlaced(CDisplayInstr* window, QPoint offset, bool minimized);
    void InstrumentRowAdded(const QString& address, const QString& userCode, const QString& serial);
    void ConnectionStatusChanged(const QString& text, std::uint32_t background,
                                 std::uint32_t disabledColour);
    void ReadingDecoded(int address, const QStringList& fields);

private:
    void OnMessage(const QByteArray& text);
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnConnectionLost();
    void ReceiveListEntry(const QByteArray& text);
    void BuildWindows();
    void ServerClosed();
    void ApplyReading(const QByteArray& text);
    void FetchPlantPicture(const QByteArray& text);
    void ApplyAlerts(const QByteArray& text, bool second);
    void Send(const QByteArray& message);
    void DropChannel();

    CProgramState& m_app;
    CInstrLink& m_link;
    IUserInterface& m_ui;
    QPointer<CMessageChannel> m_pChannel;
    SRemoteTiming m_timing;
    bool m_bListReceiving = false;
    int m_nClientId = -1;
};
