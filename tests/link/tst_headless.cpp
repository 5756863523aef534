// Stratovue --headless as a process on the simulated bus.
#include "simbus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs Stratovue --headless in the folder with a --run-seconds far beyond the test's patience:
// a run that cannot go on must end by itself. Its stderr; *pExitCode -1 when it did not end.
QByteArray RunUntilItEnds(const QString& folder, int* pExitCode)
{
    QProcess program;
    program.setWorkingDirectory(folder);
    program.start(
        QStringLiteral(SV_BIN_DIR "/Stratovue"),
        {QStringLiteral("--headless"), QStringLiteral("--run-seconds"), QStringLiteral("60")});
    const bool ended =
        program.waitForFinished(20000) && program.exitStatus() == QProcess::NormalExit;
    *pExitCode = ended ? program.exitCode() : -1;
    return program.readAllStandardError();
}
} // namespace

class tst_Headless : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsReadingsAndDisconnectsOnSigterm_data();
    void printsReadingsAndDisconnectsOnSigterm();
    void portThatDoesNotOpenIsReportedOnStderr();
    void runThatCannotGoOnEndsWithItsMessage_data();
    void runThatCannotGoOnEndsWithItsMessage();
};

void tst_Headless::printsReadingsAndDisconnectsOnSigterm_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_Headless::printsReadingsAndDisconnectsOnSigterm()
{
    QFETCH(int, signal);
    CSimBus bus(QStringLiteral("[instrument]\naddress = 7\nmodel = KT7300.3\nuser = Solo\n"
                               "serial = 42\nunit = C\n"));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("Stratovue.ini")),
              "SERVER_PORT=16\r\nCOM1=" + bus.GetDevicePath().toLocal8Bit() + "\r\n");
    WriteFile(dir.filePath(QStringLiteral("Connection.ini")),
              "CONN_MODE=0\r\nCOM_PORT=1\r\nCOM_BAUDRATE=9600\r\nSERVER_MODE=0\r\n");
    WriteFile(dir.filePath(QStringLiteral("NetConfig.ini")), "ADDR=007;USER=Solo;SERIAL=42\r\n");

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SV_BIN_DIR "/Stratovue"), {QStringLiteral("--headless")});
    QVERIFY(program.waitForStarted());
    QByteArray out;
    QVERIFY(QTest::qWaitFor(
        [&]() {
            out += program.readAllStandardOutput();
            return out.count('\n') >= 2;
        },
        30000));
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    out += program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();

    const QList<QByteArray> fields = out.split('\n').first().split('\t');
    QCOMPARE(fields.size(), 9);
    QCOMPARE(fields.at(0), QByteArray("007"));
    QVERIFY(fields.at(1).toDouble() != 0.0);
    QVERIFY(err.contains("[STATUS] Connected to COM1 9600 8,N,1\n"));
    QVERIFY(err.contains("[STATUS] Disconnected\n"));
    QVERIFY(!err.contains("[ERROR]"));
    QFile netConfig(dir.filePath(QStringLiteral("NetConfig.ini")));
    QVERIFY(netConfig.open(QIODevice::ReadOnly));
    QCOMPARE(netConfig.readAll(), QByteArray("ADDR=007;USER=Solo;SERIAL=42\r\n"));
}

void tst_Headless::portThatDoesNotOpenIsReportedOnStderr()
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("Stratovue.ini")),
              "COM4=" + dir.filePath(QStringLiteral("no-such-device")).toLocal8Bit() + "\r\n");
    WriteFile(dir.filePath(QStringLiteral("Connection.ini")),
              "CONN_MODE=0\r\nCOM_PORT=4\r\nCOM_BAUDRATE=9600\r\n");
    // It leaves by itself, well before --run-seconds, so a supervisor can start it again.
    int exitCode = -1;
    const QByteArray err = RunUntilItEnds(dir.path(), &exitCode);
    QCOMPARE(exitCode, 2);
    QVERIFY(err.contains("[ERROR] ERROR: Unable to open COM4.\n"));
}

void tst_Headless::runThatCannotGoOnEndsWithItsMessage_data()
{
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("Connection.ini missing")
        << QByteArray() << QByteArray("[ERROR] ERROR: Connection.ini names no connection mode");
    QTest::newRow("a network client has no window to run in")
        << QByteArray("CONN_MODE=1\r\nIP_ADDRESS=plantpc\r\nIP_PORT=5000\r\n")
        << QByteArray("[ERROR] ERROR: Connection mode 1 cannot run headless");
    QTest::newRow("the modem mode")
        << QByteArray("CONN_MODE=2\r\n")
        << QByteArray("[ERROR] ERROR: Connection mode 2 cannot run headless");
    QTest::newRow("no instrument answers the scan")
        << QByteArray("CONN_MODE=0\r\nCOM_PORT=1\r\nCOM_BAUDRATE=9600\r\n")
        << QByteArray("[WARNING] No Instrument detected.\n");
}

void tst_Headless::runThatCannotGoOnEndsWithItsMessage()
{
    QFETCH(QByteArray, connection);
    QFETCH(QByteArray, message);
    // One instrument at 7; the scan asks only for 8.
    CSimBus bus(QStringLiteral("[instrument]\naddress = 7\n"));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("Stratovue.ini")),
              "COM1=" + bus.GetDevicePath().toLocal8Bit() + "\r\n");
    if (!connection.isEmpty())
        WriteFile(dir.filePath(QStringLiteral("Connection.ini")), connection);
    WriteFile(dir.filePath(QStringLiteral("NetConfig.ini")), "ADDR=008;USER=Gone;SERIAL=1\r\n");
    int exitCode = -1;
    const QByteArray err = RunUntilItEnds(dir.path(), &exitCode);
    QCOMPARE(exitCode, 2);
    QVERIFY2(err.contains(message), err.constData());
}

QTEST_GUILESS_MAIN(tst_Headless)
#include "tst_headless.moc"
