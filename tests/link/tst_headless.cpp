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
} // namespace

class tst_Headless : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsReadingsAndDisconnectsOnSigterm_data();
    void printsReadingsAndDisconnectsOnSigterm();
    void portThatDoesNotOpenIsReportedOnStderr();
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
    QVERIFY(err.contains("[STATUS] Connected to COM1 9600 8,N,1 (/"));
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
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(
        QStringLiteral(SV_BIN_DIR "/Stratovue"),
        {QStringLiteral("--headless"), QStringLiteral("--run-seconds"), QStringLiteral("60")});
    // It leaves by itself, well before --run-seconds, so a supervisor can start it again.
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitCode(), 2);
    const QByteArray err = program.readAllStandardError();
    QVERIFY(err.contains("[ERROR] ERROR: Unable to open COM4. |  | Device: " +
                         dir.filePath(QStringLiteral("no-such-device")).toLocal8Bit() +
                         " | Reason: "));
    QVERIFY(err.contains("Stratovue.ini names its device"));
}

QTEST_GUILESS_MAIN(tst_Headless)
#include "tst_headless.moc"
