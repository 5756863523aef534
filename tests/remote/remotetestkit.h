#pragma once

#include "app/stratovueapp.h"
#include "fakeserialport.h"
#include "link/instrlink.h"
#include "remote/remotemonitor.h"
#include "scriptedui.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

class CDisplayInstr;

// Pacing and fragment time-out short enough for tests.
inline const SRemoteTiming kFastTiming{2, 30};
inline const QByteArray kTestReading = "21.5$45.2$8.1$6.7$9.4$1013.2$0.35$68.9$";

// A peer that speaks raw bytes, to see exactly what the server sends and to misbehave.
class CRawPeer
{
public:
    bool Connect(quint16 port);
    void Write(const QByteArray& bytes);
    // What arrived, split at the terminators.
    QList<QByteArray> Messages() const;
    bool WaitForMessages(int count, int ms = 5000);
    bool WaitForClose(int ms = 5000);

    QTcpSocket m_socket;
    QByteArray m_received;
};

// One copy of the program in the test process: its folder, settings, instrument list, link
// (on a fake serial port) and remote monitoring, with the server's log kept.
struct SProgram
{
    SProgram();
    ~SProgram();
    CRemoteServer& Server() { return remote->Server(); }
    CSocketClient& Client() { return remote->Client(); }

    // A server instrument with a window whose temperature unit is `unit`; its alert levels and
    // status word are made from the address.
    void AddInstrument(int address, const QString& serial, const QString& user, int unit = 0);
    bool StartServer();
    // Connection mode 1 to `server`, then Connect.
    void ConnectTo(SProgram& server);
    CDisplayInstr* Window(int i) const;
    bool LogHas(const QString& text) const;

    QTemporaryDir dir;
    CStratovueApp app;
    CFakeSerialPort port;
    CScriptedUi ui;
    std::unique_ptr<CInstrLink> link;
    std::unique_ptr<CRemoteMonitor> remote;
    QStringList log;
};

// Connects `client` and waits until the server has its request for readings (with no
// instruments, until the plant picture step).
bool RunConversation(SProgram& client, SProgram& server);
