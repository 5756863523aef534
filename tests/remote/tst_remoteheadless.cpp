// Two headless copies of Stratovue: a server on the simulated bus and a client that shows its
// live readings.
#include "programoutput.h"
#include "simbus.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class tst_RemoteHeadless : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headlessClientPrintsTheServersLiveReadings();
};

void tst_RemoteHeadless::headlessClientPrintsTheServersLiveReadings()
{
    CSimBus bus(QStringLiteral("[instrument]\naddress = 7\nmodel = KT7300.3\nuser = Solo\n"
                               "serial = 42\nunit = F\n"));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    quint16 port = 0;
    {
        // Listening on port 0 yields a free loopback port; the probe closes at the end of the
        // block so the server process can bind it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    QTemporaryDir serverDir;
    // The server's folder is tied to the simulated device, instrument 007 and the probed port.
    PrepareBusFolder(serverDir.path(), bus.GetDevicePath(), "ADDR=007;USER=Solo;SERIAL=42\r\n",
                     port, true);
    QTemporaryDir clientDir;
    WriteFile(clientDir.filePath(QStringLiteral("Stratovue.ini")), "SERVER_PORT=0\r\n");
    WriteFile(clientDir.filePath(QStringLiteral("Connection.ini")),
              "CONN_MODE=1\r\nIP_ADDRESS=127.0.0.1\r\nIP_PORT=" + QByteArray::number(port) +
                  "\r\n");

    QProcess server;
    server.setWorkingDirectory(serverDir.path());
    server.start(QStringLiteral(SV_BIN_DIR "/Stratovue"), {QStringLiteral("--headless")});
    QVERIFY(server.waitForStarted());
    QByteArray serverOut, serverErr;
    // A tab after 007 on stdout means the server has printed a reading line for that instrument.
    QVERIFY2(WaitForOutput(
                 server, serverOut, serverErr, [&] { return serverOut.contains("007\t"); }, 30000),
             serverErr.constData());
    QVERIFY(serverErr.contains(QByteArray::number(port) + ")"));
    QVERIFY(serverErr.contains("[INFO] "));

    QProcess client;
    client.setWorkingDirectory(clientDir.path());
    client.start(QStringLiteral(SV_BIN_DIR "/Stratovue"), {QStringLiteral("--headless")});
    QVERIFY(client.waitForStarted());
    QByteArray clientOut, clientErr;
    QVERIFY2(WaitForOutput(
                 client, clientOut, clientErr, [&] { return clientOut.count('\n') >= 3; }, 30000),
             clientErr.constData());
    // The same lines as a local bus: a column line, then time, address, unit and the fields.
    const QList<QByteArray> lines = clientOut.split('\n');
    QVERIFY(lines.first().startsWith("time\t"));
    const QList<QByteArray> fields = lines.at(1).split('\t');
    // Three leading columns plus eight reading values give 3 + 8 = 11 fields.
    QCOMPARE(fields.size(), 11);
    QCOMPARE(fields.at(1), QByteArray("007"));
    // Field 3 is the first reading value; non-zero shows real data crossed the connection.
    QVERIFY(fields.at(3).toDouble() != 0.0);
    QVERIFY(clientErr.contains("[TITLE] Stratovue - CLIENT -\n"));
    QVERIFY(clientErr.contains("[STATUS] Remote Conn: 127.0.0.1\n"));
    QVERIFY(clientErr.contains("[INSTRUMENT] 007\tSolo\t42\n"));
    // An always-true predicate with 10 ms only collects the server output written so far.
    WaitForOutput(
        server, serverOut, serverErr, [] { return true; }, 10);
    QVERIFY(serverErr.contains(" - New client accepted (ID: 0  (127.0.0.1))\n"));

    // The server stops: the client is told and leaves for a supervisor to restart it.
    ::kill(pid_t(server.processId()), SIGTERM);
    QVERIFY(server.waitForFinished(10000));
    // Exit code 0 shows that SIGTERM led to a normal shutdown.
    QCOMPARE(server.exitCode(), 0);
    serverErr += server.readAllStandardError();
    const int closeAll = serverErr.indexOf(" - Close All connection\n");
    QVERIFY(closeAll > 0);
    // Connections must be closed before the server reports itself off.
    QVERIFY(serverErr.indexOf(" - SERVER OFF\n") > closeAll);
    QVERIFY(client.waitForFinished(10000));
    // Exit code 2 is how the client leaves after the server closes the connection.
    QCOMPARE(client.exitCode(), 2);
    clientErr += client.readAllStandardError();
    QVERIFY(clientErr.contains("[WARNING] Connection closed by Server.\n"));
}

QTEST_GUILESS_MAIN(tst_RemoteHeadless)
#include "tst_remoteheadless.moc"
