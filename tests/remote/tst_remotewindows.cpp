// The chat window and the server status window over a real server and real clients.
#include "app/commandstate.h"
#include "app/mainframe.h"
#include "app/stratovueview.h"
#include "monitor/displayinstr.h"
#include "remote/chatwindows.h"
#include "remote/remotewindows.h"
#include "remote/serverstatusdlg.h"
#include "remotetestkit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {
// With SV_SCREENSHOTS set to a folder, the windows are saved there as a user would see them.
void Snapshot(QWidget* window, const QString& name)
{
    // Nothing is saved unless the variable is set.
    const QByteArray folder = qgetenv("SV_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + ".png");
}

bool ConnectClient(SProgram& client, SProgram& server)
{
    // The spy exists before ConnectTo so the signal cannot be missed; the result is false after 5
    // s without it.
    QSignalSpy connected(client.link.get(), &CInstrLink::ConnectedChanged);
    client.ConnectTo(server);
    return connected.wait(5000);
}
} // namespace

class tst_RemoteWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mainFrameAsClientShowsTheServersInstruments();
    void clientChatSendsToTheServerAndKeepsHistory();
    void serverChatWarnsAboutMissingTargets();
    void serverWindowsFollowTheServer();
    void statusLogKeepsTimeOrderAndOnlyHides();
};

void tst_RemoteWindows::initTestCase()
{
    // Test mode sends any settings to a test location, so the user's own settings are left
    // untouched.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("StratovueTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_remotewindows"));
}

void tst_RemoteWindows::mainFrameAsClientShowsTheServersInstruments()
{
    SProgram server;
    server.AddInstrument(5, QStringLiteral("12345678"), QStringLiteral("Cleanroom"), 0);
    // Units 0 and 1, so the second window's reading ends in "F".
    server.AddInstrument(9, QStringLiteral("87654321"), QStringLiteral("Warehouse"), 1);
    QVERIFY(server.StartServer());

    QTemporaryDir dir;
    CStratovueApp app;
    // The program folder is a temporary directory that is removed with the test.
    app.SetProgramFolder(dir.path());
    app.m_connConfig.m_nConnMode = CONN_CLIENT;
    app.m_connConfig.m_strIpAddress = QStringLiteral("127.0.0.1");
    app.m_connConfig.m_nIpPort = server.Server().ListeningPort();
    CScriptedUi ui;
    CFakeSerialPort port;
    CMainFrame frame(app, ui, &port);
    frame.show();
    // Connecting goes through the menu action, the same path a user takes.
    frame.Action(ID_CONNECT)->trigger();
    QTRY_VERIFY(frame.Link().IsConnected());
    QCOMPARE(frame.windowTitle(), QStringLiteral("Stratovue - CLIENT -"));
    QCOMPARE(frame.ConnectionPaneText(), QStringLiteral("Remote Conn: 127.0.0.1"));
    QCOMPARE(frame.ConnectionPaneColour(), QColor(0, 255, 0));
    QVERIFY(frame.Action(ID_CHAT_WINDOWS)->isEnabled());
    // Waiting until the client has asked for readings ensures the two forwarded readings reach it.
    QTRY_VERIFY(server.Server().WantsReadings(0));
    QCOMPARE(app.m_aInstrStatus.GetSize(), 2);

    server.Server().ForwardReading(0, QString::fromLatin1(kTestReading));
    server.Server().ForwardReading(1, QString::fromLatin1(kTestReading));
    // Index 1 is the Warehouse instrument at address 9.
    CDisplayInstr* second = app.m_instrWindows.Find(app.m_aInstrStatus.GetAt(1).GetAddressValue());
    QTRY_COMPARE(second->m_strTemp, QStringLiteral("21.5  F"));
    QWidget* window = frame.InstrumentWindow(second);
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Warehouse (addr 009)"));
    Snapshot(&frame, QStringLiteral("client_frame"));
    Snapshot(window, QStringLiteral("client_instrument"));

    // After the server stops, the pane, the window title and the warning all follow; the window
    // itself stays until Disconnect.
    server.Server().Stop();
    QTRY_COMPARE(frame.ConnectionPaneText(), QStringLiteral("Remote Conn: Closed"));
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("OFFLINE - ")));
    QCOMPARE(ui.m_aMessages, QStringList{QStringLiteral("WARNING: Connection closed by Server.")});
    frame.Link().Disconnect();
    QCOMPARE(frame.ConnectionPaneText(), QStringLiteral("Disconnected"));
    // Removal of the window is waited for rather than checked at once.
    QTRY_VERIFY(frame.InstrumentWindow(second) == nullptr);
}

void tst_RemoteWindows::clientChatSendsToTheServerAndKeepsHistory()
{
    SProgram server;
    QVERIFY(server.StartServer());
    SProgram client;
    client.app.m_connConfig.m_nConnMode = CONN_CLIENT;
    QWidget frame;
    // The windows object is created before connecting, so the chat window is made after the link
    // is up.
    CRemoteWindows windows(*client.remote, client.app, client.ui, &frame);
    QVERIFY(ConnectClient(client, server));
    windows.OpenChat();
    CChatWindows* chat = windows.Chat();
    QVERIFY(chat && chat->isVisible());
    QCOMPARE(chat->windowTitle(), QStringLiteral("Chat Windows"));
    QCOMPARE(chat->LabelText(), QStringLiteral("Message to server"));
    // A client has only the server to talk to, so the target list stays hidden.
    QVERIFY(chat->TargetList()->isHidden());

    // A 41st character cannot be typed.
    QTest::keyClicks(chat->MessageEdit(), QString(41, QLatin1Char('a')));
    QCOMPARE(chat->MessageEdit()->text().size(), 40);
    chat->MessageEdit()->setText(QStringLiteral("hello"));
    QSignalSpy atServer(&server.Server(), &CRemoteServer::ChatReceived);
    chat->OnSend();
    QVERIFY(atServer.wait(5000));
    QCOMPARE(atServer.first().at(1).toString(), QStringLiteral("hello"));
    // Sending leaves the typed text in place.
    QCOMPARE(chat->MessageEdit()->text(), QStringLiteral("hello"));

    QSignalSpy atClient(&client.Client(), &CSocketClient::ChatReceived);
    QCOMPARE(server.Server().SendChat(0, QStringLiteral("all well here")), EChatSend::Sent);
    QVERIFY(atClient.wait(5000));
    // Each history line is prefixed by its direction: "To server: " or "From Server: ".
    QCOMPARE(chat->HistoryLines(), (QStringList{"To server: hello", "From Server: all well here"}));
    Snapshot(chat, QStringLiteral("chat_client"));

    // Closing only hides it; opening again shows the same history.
    chat->hide();
    windows.OpenChat();
    QCOMPARE(windows.Chat(), chat);
    QCOMPARE(chat->HistoryLines().size(), 2);
}

void tst_RemoteWindows::serverChatWarnsAboutMissingTargets()
{
    SProgram server;
    // Direct mode with server mode on makes the chat window address clients.
    server.app.m_connConfig.m_nConnMode = CONN_DIRECT;
    server.app.m_connConfig.m_bServerMode = 1;
    QWidget frame;
    CRemoteWindows windows(*server.remote, server.app, server.ui, &frame);
    QVERIFY(server.StartServer());
    windows.OpenChat();
    CChatWindows* chat = windows.Chat();
    QCOMPARE(chat->LabelText(), QStringLiteral("Message to client"));
    chat->MessageEdit()->setText(QStringLiteral("anyone?"));
    chat->OnSend();
    QCOMPARE(server.ui.m_aMessages.last(), QStringLiteral("WARNING: No client connected."));
    // A chat with no clients gives the NoClient warning with an Exclamation icon.
    QCOMPARE(server.ui.m_aIcons.last(), MsgIcon::Exclamation);

    SProgram client0, client1, client2;
    QVERIFY(ConnectClient(client0, server));
    QVERIFY(ConnectClient(client1, server));
    QVERIFY(ConnectClient(client2, server));
    client1.link->Disconnect();
    QTRY_VERIFY(!server.Server().IsClientLive(1));
    // Targets are added as clients arrive and stay when they leave.
    QCOMPARE(chat->TargetList()->count(), 3);

    // A chat from client 2 selects its entry.
    QSignalSpy fromClient(&server.Server(), &CRemoteServer::ChatReceived);
    QVERIFY(client2.Client().SendChat(QStringLiteral("hi from 2")));
    QVERIFY(fromClient.wait(5000));
    // The target entry shows the bare ID "2".
    QCOMPARE(chat->TargetList()->currentText(), QStringLiteral("2"));
    QCOMPARE(chat->HistoryLines().last(), QStringLiteral("From Client2: hi from 2"));

    chat->TargetList()->setCurrentIndex(chat->TargetList()->findText(QStringLiteral("1")));
    chat->OnSend();
    // Client 1 left earlier, so sending to it warns that the client is disconnected.
    QCOMPARE(server.ui.m_aMessages.last(), QStringLiteral("WARNING: Client disconnected."));

    QSignalSpy atClient2(&client2.Client(), &CSocketClient::ChatReceived);
    chat->TargetList()->setCurrentIndex(chat->TargetList()->findText(QStringLiteral("2")));
    chat->OnSend();
    QVERIFY(atClient2.wait(5000));
    QCOMPARE(atClient2.first().at(0).toString(), QStringLiteral("anyone?"));
    QCOMPARE(chat->HistoryLines().last(), QStringLiteral("To client 2: anyone?"));

    // ID 7 never connected, so sending to it warns that the client is not present.
    chat->TargetList()->addItem(QStringLiteral("7"));
    chat->TargetList()->setCurrentIndex(chat->TargetList()->count() - 1);
    chat->OnSend();
    QCOMPARE(server.ui.m_aMessages.last(), QStringLiteral("WARNING: Client not present."));
    // Three warnings in all: no client, disconnected, not present.
    QCOMPARE(server.ui.m_aMessages.size(), 3);
    chat->TargetList()->setCurrentIndex(2);
    Snapshot(chat, QStringLiteral("chat_server"));
}

void tst_RemoteWindows::serverWindowsFollowTheServer()
{
    SProgram server;
    QWidget frame;
    CRemoteWindows windows(*server.remote, server.app, server.ui, &frame);
    windows.OpenServerStatus();
    // Before the server starts, opening the status window creates nothing.
    QVERIFY(!windows.ServerStatus());
    QVERIFY(server.StartServer());
    // Once the server is started, the status window exists and is visible.
    CServerStatusDlg* status = windows.ServerStatus();
    QVERIFY(status && status->isVisible());
    QCOMPARE(status->windowTitle(), QStringLiteral("Server Status"));
    SProgram client;
    QVERIFY(ConnectClient(client, server));
    client.link->Disconnect();
    QTRY_VERIFY(!server.Server().IsClientLive(0));
    server.Server().Stop();
    const QStringList lines = status->LogLines();
    // Sorted: lines of the same second stand in alphabetical order.
    QCOMPARE(lines.size(), 5);
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY(all.contains(QStringLiteral(" - SERVER ON (Port 0)")));
    QVERIFY(all.contains(QStringLiteral(" - New client accepted (ID: 0  (127.0.0.1))")));
    QVERIFY(all.contains(QStringLiteral(" - Client 0 close connection")));
    QVERIFY(all.contains(QStringLiteral(" - SERVER OFF")));
    Snapshot(status, QStringLiteral("server_status"));
}

void tst_RemoteWindows::statusLogKeepsTimeOrderAndOnlyHides()
{
    CServerStatusDlg status;
    status.show();
    // The lines are added out of time order; LogLines returns them sorted, and within the same
    // second "Close All connection" comes before "SERVER OFF".
    status.AddLogLine(QStringLiteral("2026/12/17 10:00:02 - SERVER OFF"));
    status.AddLogLine(QStringLiteral("2026/12/17 10:00:01 - SERVER ON (Port 5000)"));
    status.AddLogLine(QStringLiteral("2026/12/17 10:00:02 - Close All connection"));
    QCOMPARE(status.LogLines(), (QStringList{"2026/12/17 10:00:01 - SERVER ON (Port 5000)",
                                             "2026/12/17 10:00:02 - Close All connection",
                                             "2026/12/17 10:00:02 - SERVER OFF"}));
    // Each button is clicked with the window shown first; every one only hides it and leaves the
    // log in place.
    for (QPushButton* button : status.findChildren<QPushButton*>()) {
        status.show();
        button->click();
        QVERIFY(status.isHidden());
    }
    QCOMPARE(status.LogLines().size(), 3);
}

QTEST_MAIN(tst_RemoteWindows)
#include "tst_remotewindows.moc"
