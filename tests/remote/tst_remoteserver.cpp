// Server and clients in one process over loopback: the conversation, the client table, the
// forwarding of readings, chat, stream handling and the peers that misbehave.
#include "monitor/displayinstr.h"
#include "remote/remoteprotocol.h"
#include "remotetestkit.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class tst_RemoteServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversationBuildsTheServersInstruments_data();
    void conversationBuildsTheServersInstruments();
    void serverAnswersEachRequestInOrder();
    void clientIdsCountUpAndRestartWhenAllHaveLeft();
    void requestsWithAnotherIdAreIgnored();
    void readingsGoOnlyToClientsThatAsked();
    void readingCarriesTheWindowsUnitCode_data();
    void readingCarriesTheWindowsUnitCode();
    void chatTravelsBothWaysAndRefusesMissingTargets();
    void splitAndJoinedMessagesAreAllHandled();
    void textWithoutTerminatorIsLoggedAndHandled();
    void garbageIsIgnoredAndOversizedInputDropsThePeer();
    void abruptDisconnectEmptiesTheEntry();
    void clientThatNeverReadsIsDropped();
    void stopClosesEveryClientAndLogsInOrder();
    void clientDisconnectSendsCloseAndFreesItsEntry();
    void vanishedServerTakesTheClientWindowsOffline();
    void channelSetsNoDelayOnBothEnds();
    void connectErrorsAreReportedByKind_data();
    void connectErrorsAreReportedByKind();
};

void tst_RemoteServer::conversationBuildsTheServersInstruments_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("no instruments") << 0;
    QTest::newRow("one instrument") << 1;
    QTest::newRow("three instruments") << 3;
}

void tst_RemoteServer::conversationBuildsTheServersInstruments()
{
    QFETCH(int, count);
    SProgram server;
    for (int i = 0; i < count; ++i)
        server.AddInstrument(5 + i, QStringLiteral("SN%1").arg(i),
                             QStringLiteral("Room %1").arg(i));
    {
        // The server's picture, shared under the client's share root ("/").
        QFile picture(server.dir.filePath(QStringLiteral("Plant.bmp")));
        // The picture is copied from the test data so the client has a real file to fetch and
        // copy.
        QVERIFY(picture.open(QIODevice::WriteOnly));
        QFile tiny(QFINDTESTDATA("../data/tiny.bmp"));
        QVERIFY(tiny.open(QIODevice::ReadOnly));
        picture.write(tiny.readAll());
    }
    QVERIFY(server.StartServer());
    SProgram client;
    client.app.m_settings.m_strPlantShareRoot = QStringLiteral("/");
    // The spies are made before RunConversation so they catch every signal raised while the client
    // builds its list and windows.
    QSignalSpy rows(client.link.get(), &CInstrLink::InstrumentRowAdded);
    QSignalSpy placed(client.link.get(), &CInstrLink::InstrumentWindowPlaced);
    QSignalSpy status(client.link.get(), &CInstrLink::ConnectionStatusChanged);
    QSignalSpy fetched(&client.Client(), &CSocketClient::PlantPictureFetched);
    QVERIFY(RunConversation(client, server));

    QVERIFY(client.link->IsConnected());
    // On a fresh server the first client is given ID 0.
    QCOMPARE(client.Client().ClientId(), 0);
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Remote Conn: 127.0.0.1"));
    QCOMPARE(status.last().at(1).value<std::uint32_t>(), PANE_GREEN);
    // The first fetch result must be Copied, and the file must then exist in the client's own
    // folder.
    QCOMPARE(fetched.first().at(0).value<EPlantShare>(), EPlantShare::Copied);
    QVERIFY(QFile::exists(client.dir.filePath(QStringLiteral("Plant.bmp"))));
    QCOMPARE(client.app.m_aInstrStatus.GetSize(), count);
    QCOMPARE(rows.size(), count);
    QCOMPARE(placed.size(), count);
    for (int i = 0; i < count; ++i) {
        const CInstrStatus record = client.app.m_aInstrStatus.GetAt(i);
        const CInstrStatus original = server.app.m_aInstrStatus.GetAt(i);
        QCOMPARE(record.m_strAddress, original.m_strAddress);
        QCOMPARE(record.m_strSerialNum, original.m_strSerialNum);
        QCOMPARE(record.m_strUserCode, original.m_strUserCode);
        QCOMPARE(record.m_nAlertLevel, original.m_nAlertLevel);
        QCOMPARE(record.m_wAlertStatus, original.m_wAlertStatus);
        // Windows are keyed by the address value of the record, so a wrong address in the list
        // would make this lookup fail.
        CDisplayInstr* window = client.app.m_instrWindows.Find(record.GetAddressValue());
        QVERIFY(window);
        QCOMPARE(window->GetTitle(),
                 QStringLiteral("Room %1 (addr %2)").arg(i).arg(record.m_strAddress));
        QCOMPARE(window->m_nAddress, 5 + i);
        // A window built from the server's list must not offer setup on the client.
        QVERIFY(!window->IsSetupEnabled());
        for (int s = 0; s < ALERT_LEVEL_WINDOW_SLOTS; ++s)
            QCOMPARE(window->m_nAlertLevel[size_t(s)], original.m_nAlertLevel[size_t(s)]);
        // Windows cascade by index: window i is placed at (100 + 50 i, 50 i), so with three
        // instruments the third lands at (200, 100).
        QCOMPARE(placed.at(i).at(1).toPoint(), QPoint(100 + 50 * i, 50 * i));
    }
    // The second argument of the first row signal is the user code; with no rows both sides are a
    // null QString, so the empty case still compares.
    QCOMPARE(rows.isEmpty() ? QString() : rows.first().at(1).toString(),
             count ? QStringLiteral("Room 0") : QString());

    // Readings arrive only once READ_CH was sent, which needs at least one instrument.
    QSignalSpy decoded(client.link.get(), &CInstrLink::ReadingDecoded);
    // ForwardReading takes the instrument's index in the server list, not its address.
    for (int i = 0; i < count; ++i)
        server.Server().ForwardReading(i, QString::fromLatin1(kTestReading));
    // Nothing can arrive here, so a fixed pause is used instead of QTRY, which could only confirm
    // a count that is never reached.
    if (count == 0) {
        QTest::qWait(50);
        QCOMPARE(decoded.size(), 0);
        return;
    }
    QTRY_COMPARE(decoded.size(), count);
    // The same text the celsius row of readingCarriesTheWindowsUnitCode expects.
    QCOMPARE(client.Window(count - 1)->m_strTemp, QStringLiteral("21.5  C"));
    // The signal carries the address: with three instruments the last one is 5 + 2 = 7.
    QCOMPARE(decoded.last().at(0).toInt(), 5 + count - 1);
}

void tst_RemoteServer::serverAnswersEachRequestInOrder()
{
    SProgram server;
    server.AddInstrument(2, QStringLiteral("77"), QStringLiteral("Lab"));
    server.AddInstrument(9, QStringLiteral("78"), QStringLiteral("Store"));
    QVERIFY(server.StartServer());
    // A raw peer sends bytes exactly as written and records every reply, so the exact wire format
    // is checked.
    CRawPeer peer;
    QVERIFY(peer.Connect(server.Server().ListeningPort()));
    // The greeting always comes first, before any request is sent.
    QVERIFY(peer.WaitForMessages(1));
    peer.Write("GET_INSTR_LIST#ID=0&&");
    // Four messages: the greeting, one INSTR_LIST per instrument and END_INSTR_LIST.
    QVERIFY(peer.WaitForMessages(4));
    peer.Write("GET_PLANT_FILE_NAME#ID=0&&");
    QVERIFY(peer.WaitForMessages(5));
    peer.Write("GET_INSTR_ALERTS#ID=0&&");
    // Nine messages: the five before plus two alert lines for each of the two instruments.
    QVERIFY(peer.WaitForMessages(9));
    // Addresses go out as three digits (2 becomes "002"), and the greeting carries the ID as two
    // digits.
    const QList<QByteArray> expected = {
        "CONN:OK:00",
        "INSTR_LIST:002#77#Lab",
        "INSTR_LIST:009#78#Store",
        "END_INSTR_LIST",
        "PLANT_FILE_NAME:" + server.dir.filePath(QStringLiteral("Plant.bmp")).toLatin1(),
        "INSTR_ALERTS_1:#ID=002#195$196$197$198$199$200",
        "INSTR_ALERTS_2:#ID=002#201$202$203$204$205$206$32770",
        "INSTR_ALERTS_1:#ID=009#895$896$897$898$899$900",
        "INSTR_ALERTS_2:#ID=009#901$902$903$904$905$906$32777",
    };
    QCOMPARE(peer.Messages(), expected);
    QVERIFY(server.LogHas(QStringLiteral(" - SERVER ON (Port 0)")));
    QVERIFY(server.LogHas(QStringLiteral(" - New client accepted (ID: 0  (127.0.0.1))")));
    // Every log line starts with a "yyyy/MM/dd hh:mm:ss - " timestamp.
    QRegularExpression timeFirst(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d - "));
    QVERIFY(timeFirst.match(server.log.first()).hasMatch());
}

void tst_RemoteServer::clientIdsCountUpAndRestartWhenAllHaveLeft()
{
    SProgram server;
    QVERIFY(server.StartServer());
    const quint16 port = server.Server().ListeningPort();
    // On a failed connect or wait it returns an empty array, so QCOMPARE reports a mismatch
    // instead of calling first() on an empty list.
    auto greeting = [port](CRawPeer& peer) {
        if (!peer.Connect(port) || !peer.WaitForMessages(1))
            return QByteArray();
        return peer.Messages().first();
    };
    auto first = std::make_unique<CRawPeer>();
    auto second = std::make_unique<CRawPeer>();
    QCOMPARE(greeting(*first), QByteArray("CONN:OK:00"));
    QCOMPARE(greeting(*second), QByteArray("CONN:OK:01"));
    first->Write("CLIENT_CONN_CLOSE&&");
    QVERIFY(first->WaitForClose());
    // The server handles the close from its event loop, so the check is retried instead of made at
    // once.
    QTRY_VERIFY(!server.Server().IsClientLive(0));
    QVERIFY(server.LogHas(QStringLiteral(" - Client 0 close connection")));
    CRawPeer third;
    // While client 1 is still live, the freed ID 0 is not handed out again; the next ID is 2.
    QCOMPARE(greeting(third), QByteArray("CONN:OK:02"));
    QCOMPARE(server.Server().LiveClientIds(), (QList<int>{1, 2}));
    second->Write("CLIENT_CONN_CLOSE&&");
    third.Write("CLIENT_CONN_CLOSE&&");
    QTRY_VERIFY(server.Server().LiveClientIds().isEmpty());
    CRawPeer fourth;
    // Once every client has left, numbering restarts at 00 and the table holds only the new entry.
    QCOMPARE(greeting(fourth), QByteArray("CONN:OK:00"));
    QCOMPARE(server.Server().ClientTableSize(), 1);
}

void tst_RemoteServer::requestsWithAnotherIdAreIgnored()
{
    SProgram server;
    server.AddInstrument(1, QStringLiteral("1"), QStringLiteral("A"));
    QVERIFY(server.StartServer());
    CRawPeer first;
    CRawPeer second;
    QVERIFY(first.Connect(server.Server().ListeningPort()));
    QVERIFY(second.Connect(server.Server().ListeningPort()));
    QVERIFY(second.WaitForMessages(1));
    // Client 1 asks in the name of client 0, and with an ID of 100 or more (read as 10).
    second.Write("GET_INSTR_LIST#ID=0&&GET_PLANT_FILE_NAME#ID=100&&READ_CH#ID=0&&");
    // The pause lets the server read all three requests before the reading is forwarded.
    QTest::qWait(50);
    server.Server().ForwardReading(0, QString::fromLatin1(kTestReading));
    QTest::qWait(50);
    // Neither peer gets anything beyond its greeting: the wrong-ID READ_CH enrolled no one for
    // readings.
    QCOMPARE(second.Messages(), QList<QByteArray>{"CONN:OK:01"});
    QCOMPARE(first.Messages(), QList<QByteArray>{"CONN:OK:00"});
}

void tst_RemoteServer::readingsGoOnlyToClientsThatAsked()
{
    SProgram server;
    server.AddInstrument(4, QStringLiteral("1"), QStringLiteral("A"));
    QVERIFY(server.StartServer());
    CRawPeer asking1, asking2, silent;
    for (CRawPeer* peer : {&asking1, &asking2, &silent}) {
        QVERIFY(peer->Connect(server.Server().ListeningPort()));
        QVERIFY(peer->WaitForMessages(1));
    }
    asking1.Write("READ_CH#ID=0&&");
    // The request word inside chat text still counts: the check below expects client 1 to want
    // readings as well.
    asking2.Write("CHAT_MSG#ID=1:please READ_CH&&");
    QTRY_VERIFY(server.Server().WantsReadings(0) && server.Server().WantsReadings(1));
    // The reading is wrapped in "&" and a trailing space, yet the message compared below holds it
    // bare.
    server.Server().ForwardReading(0, QString::fromLatin1("&" + kTestReading + " "));
    QVERIFY(asking1.WaitForMessages(2));
    QVERIFY(asking2.WaitForMessages(2));
    // The pause leaves time for any stray message to reach the silent peer before the lists are
    // compared.
    QTest::qWait(50);
    // For the instrument at address 4 the ID field reads "0040".
    const QByteArray rdch = "RD_CH#ID=0040#" + kTestReading;
    QCOMPARE(asking1.Messages(), (QList<QByteArray>{"CONN:OK:00", rdch}));
    QCOMPARE(asking2.Messages(), (QList<QByteArray>{"CONN:OK:01", rdch}));
    QCOMPARE(silent.Messages(), QList<QByteArray>{"CONN:OK:02"});
}

void tst_RemoteServer::readingCarriesTheWindowsUnitCode_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("celsius") << 0 << QStringLiteral("21.5  C");
    QTest::newRow("fahrenheit") << 1 << QStringLiteral("21.5  F");
    // With -1 no unit is reported and the text carries no unit suffix.
    QTest::newRow("not reported") << -1 << QStringLiteral("21.5");
}

void tst_RemoteServer::readingCarriesTheWindowsUnitCode()
{
    QFETCH(int, unit);
    QFETCH(QString, shown);
    SProgram server;
    server.AddInstrument(7, QStringLiteral("1"), QStringLiteral("A"), unit);
    QVERIFY(server.StartServer());
    SProgram client;
    QVERIFY(RunConversation(client, server));
    server.Server().ForwardReading(0, QString::fromLatin1(kTestReading));
    QTRY_COMPARE(client.Window(0)->m_strTemp, shown);
    QCOMPARE(int(client.Window(0)->m_nTempUnit), unit);
    QCOMPARE(client.Window(0)->m_strField[7], QStringLiteral("68.9"));
}

void tst_RemoteServer::chatTravelsBothWaysAndRefusesMissingTargets()
{
    SProgram server;
    // Before StartServer there is no client table, so SendChat reports NoClient.
    QCOMPARE(server.Server().SendChat(0, QStringLiteral("x")), EChatSend::NoClient);
    QVERIFY(server.StartServer());
    SProgram client0, client1, client2;
    for (SProgram* client : {&client0, &client1, &client2}) {
        QSignalSpy status(client->link.get(), &CInstrLink::ConnectedChanged);
        client->ConnectTo(server);
        // Each connection is awaited before the next, so the clients get IDs 0, 1 and 2 in that
        // order.
        QVERIFY(status.wait(5000));
    }
    client1.link->Disconnect();
    // Client 1 leaves but its entry stays, which is what makes SendChat report Disconnected below.
    QTRY_VERIFY(!server.Server().IsClientLive(1));

    QSignalSpy fromClient(&server.Server(), &CRemoteServer::ChatReceived);
    QVERIFY(client2.Client().SendChat(QStringLiteral("hello")));
    QVERIFY(fromClient.wait(5000));
    // The server's chat signal carries the sender's ID, then the text.
    QCOMPARE(fromClient.first().at(0).toInt(), 2);
    QCOMPARE(fromClient.first().at(1).toString(), QStringLiteral("hello"));

    QSignalSpy toClient2(&client2.Client(), &CSocketClient::ChatReceived);
    QSignalSpy toClient0(&client0.Client(), &CSocketClient::ChatReceived);
    QCOMPARE(server.Server().SendChat(2, QStringLiteral("hi 2")), EChatSend::Sent);
    QVERIFY(toClient2.wait(5000));
    QCOMPARE(toClient2.first().at(0).toString(), QStringLiteral("hi 2"));
    QCOMPARE(server.Server().SendChat(1, QStringLiteral("x")), EChatSend::Disconnected);
    // ID 3 never connected, so it is NotPresent rather than Disconnected.
    QCOMPARE(server.Server().SendChat(3, QStringLiteral("x")), EChatSend::NotPresent);
    QCOMPARE(ChatSendWarning(EChatSend::NoClient), QStringLiteral("WARNING: No client connected."));
    QCOMPARE(ChatSendWarning(EChatSend::NotPresent),
             QStringLiteral("WARNING: Client not present."));
    QCOMPARE(ChatSendWarning(EChatSend::Disconnected),
             QStringLiteral("WARNING: Client disconnected."));
    QTest::qWait(20);
    // A chat to client 2 must not reach client 0.
    QCOMPARE(toClient0.size(), 0);
}

void tst_RemoteServer::splitAndJoinedMessagesAreAllHandled()
{
    SProgram server;
    // A fragment time-out well beyond any pause between the bytes, however loaded the machine.
    server.Server().SetTimingForTests(SRemoteTiming{2, 10000});
    server.AddInstrument(3, QStringLiteral("9"), QStringLiteral("B"));
    QVERIFY(server.StartServer());
    QSignalSpy chat(&server.Server(), &CRemoteServer::ChatReceived);
    CRawPeer peer;
    QVERIFY(peer.Connect(server.Server().ListeningPort()));
    QVERIFY(peer.WaitForMessages(1));
    // One byte per write, each given time to arrive on its own.
    for (char c : QByteArray("GET_INSTR_LIST#ID=0&&")) {
        // Each byte goes in its own write with a 1 ms pause, so the server sees the request in
        // many fragments.
        peer.Write(QByteArray(1, c));
        QTest::qWait(1);
    }
    // Three messages: the greeting, one INSTR_LIST and END_INSTR_LIST.
    QVERIFY(peer.WaitForMessages(3));
    // A chat line and a request in one write: both are handled.
    peer.Write("CHAT_MSG#ID=0:hello&&GET_INSTR_LIST#ID=0&&");
    QVERIFY(chat.wait(5000));
    QCOMPARE(chat.first().at(1).toString(), QStringLiteral("hello"));
    // Five messages: the three before plus the second list and its END_INSTR_LIST.
    QVERIFY(peer.WaitForMessages(5));
    // mid(1) drops the greeting so only the two identical replies are compared.
    QCOMPARE(peer.Messages().mid(1), (QList<QByteArray>{"INSTR_LIST:003#9#B", "END_INSTR_LIST",
                                                        "INSTR_LIST:003#9#B", "END_INSTR_LIST"}));
}

void tst_RemoteServer::textWithoutTerminatorIsLoggedAndHandled()
{
    SProgram server;
    server.AddInstrument(3, QStringLiteral("9"), QStringLiteral("B"));
    QVERIFY(server.StartServer());
    CRawPeer peer;
    QVERIFY(peer.Connect(server.Server().ListeningPort()));
    QVERIFY(peer.WaitForMessages(1));
    // The request ends without "&&".
    peer.Write("READ_CH#ID=0");
    QTRY_VERIFY(server.LogHas(
        QStringLiteral(" - server err: Client 0 sent a text without terminator: READ_CH#ID=0")));
    // A reading arriving after this shows the unterminated READ_CH was still honoured.
    server.Server().ForwardReading(0, QString::fromLatin1(kTestReading));
    QVERIFY(peer.WaitForMessages(2));
    // The missing terminator is only logged: no message is put in front of the user.
    QVERIFY(server.ui.m_aMessages.isEmpty());
}

void tst_RemoteServer::garbageIsIgnoredAndOversizedInputDropsThePeer()
{
    SProgram server;
    QVERIFY(server.StartServer());
    CRawPeer peer;
    QVERIFY(peer.Connect(server.Server().ListeningPort()));
    QVERIFY(peer.WaitForMessages(1));
    // The length is given explicitly, so exactly these 25 bytes are sent: empty messages between
    // the terminators and a malformed ID field.
    peer.Write(QByteArray("\x01\xff garbage &&&&&& #ID=##&&", 25));
    QTest::qWait(50);
    // The garbage neither drops the peer nor draws a reply.
    QVERIFY(server.Server().IsClientLive(0));
    QCOMPARE(peer.Messages().size(), 1);
    // INPUT_LIMIT + 10 bytes with no terminator exceed the input limit and must close the
    // connection.
    peer.Write(QByteArray(INPUT_LIMIT + 10, 'x'));
    QVERIFY(peer.WaitForClose());
    QTRY_VERIFY(!server.Server().IsClientLive(0));
    QVERIFY(server.LogHas(QStringLiteral("Client 0 dropped: more than 4096 bytes without "
                                         "terminator")));
    // The drop is logged only: the user gets no message.
    QVERIFY(server.ui.m_aMessages.isEmpty());
}

void tst_RemoteServer::abruptDisconnectEmptiesTheEntry()
{
    SProgram server;
    server.AddInstrument(3, QStringLiteral("9"), QStringLiteral("B"));
    QVERIFY(server.StartServer());
    CRawPeer keeps;
    {
        CRawPeer vanishes;
        QVERIFY(vanishes.Connect(server.Server().ListeningPort()));
        QVERIFY(vanishes.WaitForMessages(1));
        vanishes.Write("READ_CH#ID=0&&");
        QTest::qWait(20);
        // abort() resets the connection without a CLIENT_CONN_CLOSE, so the server logs a lost
        // connection rather than a close.
        vanishes.m_socket.abort();
    }
    QTRY_VERIFY(!server.Server().IsClientLive(0));
    QVERIFY(server.LogHas(QStringLiteral(" - Client 0 connection lost")));
    // The IDs of the others stay as they are; the lost one is not reused while they stay.
    QVERIFY(keeps.Connect(server.Server().ListeningPort()));
    QVERIFY(keeps.WaitForMessages(1));
    QCOMPARE(keeps.Messages().first(), QByteArray("CONN:OK:00"));
    // Client 0 had asked for readings before it vanished; forwarding now must simply return.
    server.Server().ForwardReading(0, QString::fromLatin1(kTestReading));
}

void tst_RemoteServer::clientThatNeverReadsIsDropped()
{
    SProgram server;
    server.AddInstrument(3, QStringLiteral("9"), QStringLiteral("B"));
    QVERIFY(server.StartServer());
    // A plain socket with a small receive window that never reads.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Server().ListeningPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    const char request[] = "READ_CH#ID=0&&";
    // sizeof request - 1 leaves out the string's NUL byte.
    QVERIFY(::write(fd, request, sizeof request - 1) == qsizetype(sizeof request - 1));
    QTRY_VERIFY(server.Server().WantsReadings(0));
    qint64 peak = 0;
    // At most 20000 readings are forwarded; the loop stops as soon as the server drops the client.
    for (int i = 0; i < 20000 && server.Server().IsClientLive(0); ++i) {
        server.Server().ForwardReading(0, QString::fromLatin1(kTestReading));
        // The highest pending output seen shows whether the server ever let its buffer grow past
        // the limit.
        peak = qMax(peak, server.Server().PendingOutput());
        // Every 500 readings the event loop runs so the server's socket can flush and its timers
        // can fire.
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    ::close(fd);
    QVERIFY(!server.Server().IsClientLive(0));
    // Buffered output may exceed OUTPUT_LIMIT by at most one message before the client is dropped.
    QVERIFY(peak <= OUTPUT_LIMIT + MAX_MESSAGE_BYTES);
    QVERIFY(server.LogHas(QStringLiteral("Client 0 dropped: not reading (")));
}

void tst_RemoteServer::stopClosesEveryClientAndLogsInOrder()
{
    SProgram server;
    server.AddInstrument(3, QStringLiteral("9"), QStringLiteral("B"));
    QVERIFY(server.StartServer());
    SProgram client;
    QVERIFY(RunConversation(client, server));
    CRawPeer raw;
    QVERIFY(raw.Connect(server.Server().ListeningPort()));
    QVERIFY(raw.WaitForMessages(1));
    QSignalSpy status(client.link.get(), &CInstrLink::ConnectionStatusChanged);

    server.Server().Stop();
    // Stop acts at once: the server is no longer running when it returns.
    QVERIFY(!server.Server().IsRunning());
    QVERIFY(raw.WaitForClose());
    // The raw peer was client 1 and gets SERVER_CONN_CLOSE before its connection closes.
    QCOMPARE(raw.Messages(), (QList<QByteArray>{"CONN:OK:01", "SERVER_CONN_CLOSE"}));
    const int close =
        server.log.indexOf(QRegularExpression(QStringLiteral(".* - Close All connection$")));
    // The index must be above 0, since the SERVER ON line comes first.
    QVERIFY(close > 0);
    QVERIFY(server.log.at(close + 1).endsWith(QStringLiteral(" - SERVER OFF")));
    // The first 19 characters are the timestamp (4+1+2+1+2+1+2+1+2+1+2), so both lines were
    // written in the same second.
    QCOMPARE(server.log.at(close).left(19), server.log.at(close + 1).left(19));

    QTRY_VERIFY(!client.link->IsConnected());
    QCOMPARE(client.ui.m_aMessages,
             QStringList{QStringLiteral("WARNING: Connection closed by Server.")});
    QCOMPARE(client.ui.m_aIcons, QList<MsgIcon>{MsgIcon::Error});
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Remote Conn: Closed"));
    QCOMPARE(status.last().at(1).value<std::uint32_t>(), PANE_RED);
    QVERIFY(client.Window(0)->GetTitle().startsWith(QStringLiteral("OFFLINE - ")));
    QCOMPARE(client.Window(0)->m_strTemp, QStringLiteral("---"));
    // Windows stay until the user disconnects.
    QCOMPARE(client.app.m_aInstrStatus.GetSize(), 1);
    client.link->Disconnect();
    // Disconnect empties the list at once, without waiting for the event loop.
    QCOMPARE(client.app.m_aInstrStatus.GetSize(), 0);
}

void tst_RemoteServer::clientDisconnectSendsCloseAndFreesItsEntry()
{
    SProgram server;
    server.AddInstrument(3, QStringLiteral("9"), QStringLiteral("B"));
    QVERIFY(server.StartServer());
    SProgram client;
    QVERIFY(RunConversation(client, server));
    QSignalSpy status(client.link.get(), &CInstrLink::ConnectionStatusChanged);
    client.link->Disconnect();
    // Disconnect sets the status synchronously, so the last signal is already there.
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("Disconnected"));
    QCOMPARE(status.last().at(1).value<std::uint32_t>(), PANE_RED);
    QCOMPARE(client.app.m_aInstrStatus.GetSize(), 0);
    QTRY_VERIFY(!server.Server().IsClientLive(0));
    QVERIFY(server.LogHas(QStringLiteral(" - Client 0 close connection")));
    // An orderly close must not be logged as a lost connection.
    QVERIFY(!server.LogHas(QStringLiteral("connection lost")));
    // A disconnect the user chose brings up no warning.
    QVERIFY(client.ui.m_aMessages.isEmpty());
}

void tst_RemoteServer::vanishedServerTakesTheClientWindowsOffline()
{
    SProgram client;
    {
        // The server program lives only in this block, so its destruction, with no call to Stop,
        // is what cuts the connection.
        SProgram server;
        server.AddInstrument(3, QStringLiteral("9"), QStringLiteral("B"));
        QVERIFY(server.StartServer());
        QVERIFY(RunConversation(client, server));
        // The server program ends without stopping its server.
    }
    QTRY_VERIFY(!client.link->IsConnected());
    QVERIFY(client.Window(0)->GetTitle().startsWith(QStringLiteral("OFFLINE - ")));
}

void tst_RemoteServer::channelSetsNoDelayOnBothEnds()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    // The socket is created here and handed to a channel before it connects, so the connecting
    // side is also checked for the option.
    auto* socket = new QTcpSocket;
    CMessageChannel connecting(socket, kFastTiming);
    socket->connectToHost(QHostAddress::LocalHost, listener.serverPort());
    QVERIFY(listener.waitForNewConnection(5000));
    CMessageChannel accepted(listener.nextPendingConnection(), kFastTiming);
    QTRY_COMPARE(socket->state(), QAbstractSocket::ConnectedState);
    // Both the connecting and the accepted socket must have LowDelayOption set.
    QCOMPARE(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    QCOMPARE(accepted.Socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    QSignalSpy received(&accepted, &CMessageChannel::MessageReceived);
    // One write with two terminators must yield two separate messages, "A" and "B".
    connecting.Send("A&&B&&");
    QTRY_COMPARE(received.size(), 2);
}

void tst_RemoteServer::connectErrorsAreReportedByKind_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << QStringLiteral("127.0.0.1")
                             << QStringLiteral("ERROR: Connection Refuse (err 111)\nPlease check "
                                               "host name and server port.");
    QTest::newRow("host not found")
        << QStringLiteral("no-such-host.invalid")
        << QStringLiteral("ERROR: Connection Failure (err -2)\nHost PC not found.");
}

void tst_RemoteServer::connectErrorsAreReportedByKind()
{
    QFETCH(QString, host);
    QFETCH(QString, message);
    // A port that was just free: nothing listens there.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    SProgram client;
    client.app.m_connConfig.m_nConnMode = CONN_CLIENT;
    client.app.m_connConfig.m_strIpAddress = host;
    client.app.m_connConfig.m_nIpPort = port;
    QSignalSpy ended(&client.Client(), &CSocketClient::Ended);
    client.link->Connect();
    // The long wait leaves room for a slow name lookup in the host-not-found row.
    QVERIFY(ended.wait(10000));
    QCOMPARE(client.ui.m_aMessages, QStringList{message});
    QCOMPARE(client.ui.m_aIcons, QList<MsgIcon>{MsgIcon::Error});
    QVERIFY(!client.link->IsConnected());
    // NetworkError is checked through the mapping function alone, without producing the error.
    QCOMPARE(ConnectErrorMessage(QAbstractSocket::NetworkError),
             QStringLiteral("ERROR: Connection Failure (err 101)"));
}

QTEST_GUILESS_MAIN(tst_RemoteServer)
#include "tst_remoteserver.moc"
