/*
 * Implements the remote-test helpers. A raw TCP peer keeps every byte it receives and splits it
 * into messages only when asked. An in-process program copy wires settings, link and remote
 * monitor together and records the server's log. RunConversation takes one client through its
 * handshake with a server until the server is ready to send readings.
 */
#include "remotetestkit.h"

#include "monitor/displayinstr.h"

#include <QSignalSpy>
#include <QtTest>

bool CRawPeer::Connect(quint16 port)
{
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Connected before any event processing, so no readyRead is missed; every chunk is appended
    // and never consumed.
    QObject::connect(&m_socket, &QTcpSocket::readyRead,
                     [this] { m_received += m_socket.readAll(); });
    return m_socket.waitForConnected(5000);
}

void CRawPeer::Write(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

QList<QByteArray> CRawPeer::Messages() const
{
    // Messages end in "&&", so splitting on '&' leaves empty pieces; removing them turns "A&&B&&"
    // into A and B.
    QList<QByteArray> messages = m_received.split('&');
    messages.removeAll(QByteArray());
    return messages;
}

bool CRawPeer::WaitForMessages(int count, int ms)
{
    // qWaitFor runs the event loop, which is what lets the readyRead handler fill m_received.
    return QTest::qWaitFor([&] { return Messages().size() >= count; }, ms);
}

bool CRawPeer::WaitForClose(int ms)
{
    return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                           ms);
}

SProgram::SProgram()
{
    app.SetProgramFolder(dir.path());
    link = std::make_unique<CInstrLink>(app, ui, port);
    remote = std::make_unique<CRemoteMonitor>(app, *link, ui);
    remote->Server().SetTimingForTests(kFastTiming);
    remote->Client().SetTimingForTests(kFastTiming);
    SLinkHooks hooks;
    // The monitor fills the link's hooks, so the link gets them only after remote exists.
    remote->FillHooks(hooks);
    link->SetHooks(hooks);
    QObject::connect(&remote->Server(), &CRemoteServer::LogLine,
                     [this](const QString& line) { log << line; });
}

SProgram::~SProgram()
{
    // Released before the implicit member destruction, so remote, built on *link, goes first,
    // while log, which the LogLine handler appends to, still exists.
    remote.reset();
    link.reset();
}

void SProgram::AddInstrument(int address, const QString& serial, const QString& user, int unit)
{
    CInstrStatus record;
    record.m_strAddress = QString::asprintf("%.3d", address);
    record.m_strSerialNum = serial;
    record.m_strUserCode = user;
    for (int s = 0; s < ALERT_SLOT_COUNT; ++s)
        record.m_nAlertLevel[size_t(s)] = address * 100 + s - 5;
    record.m_wAlertStatus = std::uint16_t(0x8000 | address);
    app.m_instrWindows.Create(address)->m_nTempUnit = TemperatureUnit(unit);
    app.m_aInstrStatus.Add(record);
}

bool SProgram::StartServer()
{
    Server().Start();
    return Server().IsRunning();
}

void SProgram::ConnectTo(SProgram& server)
{
    app.m_connConfig.m_nConnMode = CONN_CLIENT;
    app.m_connConfig.m_strIpAddress = QStringLiteral("127.0.0.1");
    app.m_connConfig.m_nIpPort = server.Server().ListeningPort();
    link->Connect();
}

CDisplayInstr* SProgram::Window(int i) const
{
    return app.m_instrWindows.Find(app.m_aInstrStatus.GetAt(i).GetAddressValue());
}

bool SProgram::LogHas(const QString& text) const
{
    for (const QString& line : log)
        if (line.contains(text))
            return true;
    return false;
}

bool RunConversation(SProgram& client, SProgram& server)
{
    QSignalSpy fetched(&client.Client(), &CSocketClient::PlantPictureFetched);
    client.ConnectTo(server);
    if (!fetched.wait(5000))
        return false;
    const int n = server.app.m_aInstrStatus.GetSize();
    return QTest::qWaitFor(
        [&] {
            // With no instruments there is no list to wait for, so the fetched plant picture is
            // enough.
            return n == 0 || (client.app.m_aInstrStatus.GetSize() == n &&
                              server.Server().WantsReadings(client.Client().ClientId()));
        },
        5000);
}
