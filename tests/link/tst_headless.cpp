// Stratovue --headless as a process on the simulated bus.
#include "app/headless.h"
#include "base/textfile.h"
#include "simbus.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// Runs Stratovue --headless in the folder with a --run-seconds far beyond the test's patience:
// a run that cannot go on must end by itself. Its stderr; *pExitCode -1 when it did not end.
QByteArray RunUntilItEnds(const QString& folder, int* pExitCode)
{
    QProcess program;
    program.setWorkingDirectory(folder);
    program.start(
        QStringLiteral(SV_BIN_DIR "/Stratovue"),
        {QStringLiteral("--headless"), QStringLiteral("--run-seconds"), QStringLiteral("60")});
    // A crash and a run still going after 20 s both report -1; only a normal exit passes its code
    // on.
    const bool ended =
        program.waitForFinished(20000) && program.exitStatus() == QProcess::NormalExit;
    *pExitCode = ended ? program.exitCode() : -1;
    // Standard error is read once the process is over, so it holds the whole run's output.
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
    void runSecondsPrintsTheReadingsOfThoseSeconds_data();
    void runSecondsPrintsTheReadingsOfThoseSeconds();
    void helpListsEveryOptionAndExitCode();
    void readingLineColumns();
    void runThatCannotGoOnEndsWithItsMessage_data();
    void runThatCannotGoOnEndsWithItsMessage();
    void lostPortIsWaitedForUnlessSwitchedOff_data();
    void lostPortIsWaitedForUnlessSwitchedOff();
};

void tst_Headless::printsReadingsAndDisconnectsOnSigterm_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("unit");
    // Both signals must end the run with exit code 0 and a Disconnected status. The unit set on
    // the simulated instrument must come back in the unit column.
    QTest::newRow("SIGTERM, Celsius") << int(SIGTERM) << QByteArray("C");
    QTest::newRow("SIGINT, Fahrenheit") << int(SIGINT) << QByteArray("F");
}

void tst_Headless::printsReadingsAndDisconnectsOnSigterm()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, unit);
    CSimBus bus(QStringLiteral("[instrument]\naddress = 7\nmodel = KT7300.3\nuser = Solo\n"
                               "serial = 42\nunit = %1\n")
                    .arg(QString::fromLatin1(unit)));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    QTemporaryDir dir;
    // The prepared folder points COM1 at the simulated device, as the status line checked below
    // shows, and NetConfig.ini lists the one instrument.
    PrepareBusFolder(dir.path(), bus.GetDevicePath(), "ADDR=007;USER=Solo;SERIAL=42\r\n");

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SV_BIN_DIR "/Stratovue"), {QStringLiteral("--headless")});
    QVERIFY(program.waitForStarted());
    QByteArray out;
    // Standard output is collected piece by piece until three newline-terminated lines are in: the
    // header and two readings.
    QVERIFY(QTest::qWaitFor(
        [&]() {
            out += program.readAllStandardOutput();
            return out.count('\n') >= 3;
        },
        30000));
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Read again after the exit to pick up anything written while stopping.
    out += program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();

    // A line naming the columns, then one line per reading.
    const QList<QByteArray> lines = out.split('\n');
    QVERIFY(lines.first().startsWith("time\taddress\tunit\ttemperature\t"));
    // Ten tabs mean eleven columns, and the first reading carries the same eleven fields.
    QCOMPARE(lines.first().count('\t'), 10);
    const QList<QByteArray> fields = lines.at(1).split('\t');
    QCOMPARE(fields.size(), 11);
    // The time is ISO text with no zone suffix, so it reads back as local time and must fall
    // within a minute of now.
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(fields.at(0)), Qt::ISODate);
    QVERIFY2(time.isValid(), fields.at(0).constData());
    QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(time.timeSpec(), Qt::LocalTime);
    QCOMPARE(fields.at(1), QByteArray("007"));
    QCOMPARE(fields.at(2), unit);
    QVERIFY(fields.at(3).toDouble() != 0.0);
    QCOMPARE(fields.at(8), QByteArray()); // a KT7300.3 has no pressure
    // Status lines go to stderr, leaving stdout for the header and readings.
    QVERIFY(err.contains("[STATUS] Connected to COM1 9600 8,N,1 (/"));
    QVERIFY(err.contains("[STATUS] Disconnected\n"));
    QVERIFY(!err.contains("[ERROR]"));
    QFile netConfig(dir.filePath(QStringLiteral("NetConfig.ini")));
    QVERIFY(netConfig.open(QIODevice::ReadOnly));
    // The run leaves NetConfig.ini byte for byte as it was written.
    QCOMPARE(netConfig.readAll(), QByteArray("ADDR=007;USER=Solo;SERIAL=42\r\n"));
}

void tst_Headless::portThatDoesNotOpenIsReportedOnStderr()
{
    QTemporaryDir dir;
    // COM4 is mapped to a path that does not exist inside the temporary folder, and Connection.ini
    // selects a direct link on COM4.
    WriteFile(dir.filePath(QStringLiteral("Stratovue.ini")),
              "COM4=" + dir.filePath(QStringLiteral("no-such-device")).toLocal8Bit() + "\r\n");
    WriteFile(dir.filePath(QStringLiteral("Connection.ini")),
              "CONN_MODE=0\r\nCOM_PORT=4\r\nCOM_BAUDRATE=9600\r\n");
    // It leaves by itself, well before --run-seconds, so a supervisor can start it again.
    int exitCode = -1;
    const QByteArray err = RunUntilItEnds(dir.path(), &exitCode);
    // Exit code 2 is the serial-port failure, the code the help text lists for it.
    QCOMPARE(exitCode, 2);
    // The error line carries the COM name, the device path and a reason together on one line.
    QVERIFY2(err.contains("[ERROR] Unable to open COM4. |  | Device: " +
                          dir.filePath(QStringLiteral("no-such-device")).toLocal8Bit() +
                          " | Reason: "),
             err.constData());
    QVERIFY(err.contains("Stratovue.ini names its device"));
    // The headless run uses the [ERROR] prefix, not the "ERROR: " wording of the interactive
    // messages.
    QVERIFY(!err.contains("ERROR: "));
}

void tst_Headless::runSecondsPrintsTheReadingsOfThoseSeconds_data()
{
    QTest::addColumn<bool>("raw");
    QTest::newRow("columns") << false;
    QTest::newRow("--raw") << true;
}

void tst_Headless::runSecondsPrintsTheReadingsOfThoseSeconds()
{
    QFETCH(bool, raw);
    CSimBus bus(QStringLiteral("[instrument]\naddress = 3\nmodel = KT7300.2\nuser = Duct\n"
                               "serial = 9\nunit = C\n"));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    QTemporaryDir dir;
    PrepareBusFolder(dir.path(), bus.GetDevicePath(), "ADDR=003;USER=Duct;SERIAL=9\r\n");
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--run-seconds"),
                     QStringLiteral("2")};
    if (raw)
        args << QStringLiteral("--raw");
    program.start(QStringLiteral(SV_BIN_DIR "/Stratovue"), args);
    // The two seconds count from the first reading, so the scan before them is not lost.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    // Trimmed so the final newline leaves no empty line. In column mode the first line is the
    // header and is dropped.
    const QList<QByteArray> lines = program.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> readings = raw ? lines : lines.mid(1);
    QVERIFY2(readings.size() >= 2, lines.join('|').constData());
    for (const QByteArray& line : readings) {
        const QList<QByteArray> fields = line.split('\t');
        // Raw lines carry nine fields and begin with the address; column lines carry eleven fields
        // with the address second.
        QCOMPARE(fields.size(), raw ? 9 : 11);
        QCOMPARE(fields.at(raw ? 0 : 1), QByteArray("003"));
    }
    if (!raw) {
        // The first 19 characters are the timestamp: 10 for the date, one for the T and 8 for the
        // time.
        const QDateTime first = QDateTime::fromString(readings.first().left(19), Qt::ISODate);
        const QDateTime last = QDateTime::fromString(readings.last().left(19), Qt::ISODate);
        // Readings from a two-second run must span between one and three whole seconds, which
        // allows for where the first and last fall within their seconds.
        QVERIFY(first.secsTo(last) >= 1);
        QVERIFY(first.secsTo(last) <= 3);
    }
}

void tst_Headless::helpListsEveryOptionAndExitCode()
{
    QProcess program;
    program.start(QStringLiteral(SV_BIN_DIR "/Stratovue"), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray help = program.readAllStandardOutput();
    // Every option and every exit-code line must appear in the help output, and --help itself
    // exits with code 0.
    for (const char* option :
         {"--headless", "--yes", "--no", "--run-seconds <N>", "--raw", "--connect", "--help"})
        QVERIFY2(help.contains(option), option);
    for (const char* code :
         {"0  clean stop", "1  ended by the user's answer", "2  the serial port"})
        QVERIFY2(help.contains(code), code);
}

void tst_Headless::readingLineColumns()
{
    const QDateTime time(QDate(2026, 3, 1), QTime(7, 5, 9));
    const QStringList fields{" 21.5", "40.1", "7.3", "6.1", "7.2", "1013", "_err", ""};
    // The address is padded to three digits, and unit 0 prints C while 1 prints F. The leading
    // blank of the first field is dropped and the other fields go through as they are. The empty
    // last field leaves a trailing tab, giving 3 + 8 = 11 columns.
    QCOMPARE(HeadlessReadingLine(time, 5, 0, fields),
             QByteArray("2026-03-01T07:05:09\t005\tC\t21.5\t40.1\t7.3\t6.1\t7.2\t1013\t_err\t"));
    QVERIFY(HeadlessReadingLine(time, 200, 1, fields).startsWith("2026-03-01T07:05:09\t200\tF\t"));
    // An instrument that has not reported its unit leaves the column empty.
    QVERIFY(HeadlessReadingLine(time, 7, -1, fields).startsWith("2026-03-01T07:05:09\t007\t\t"));
}

void tst_Headless::runThatCannotGoOnEndsWithItsMessage_data()
{
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<QByteArray>("message");
    // Each row is a run that cannot reach polling: no Connection.ini, a mode the headless run
    // refuses, or a scan that finds nobody. All three end with exit code 2 and the row's stderr
    // line.
    QTest::newRow("Connection.ini missing")
        << QByteArray() << QByteArray("[ERROR] Connection.ini names no connection mode");
    QTest::newRow("the modem mode") << QByteArray("CONN_MODE=2\r\n")
                                    << QByteArray("[ERROR] Connection mode 2 cannot run headless");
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
    // An empty row leaves Connection.ini unwritten, which covers the missing-file case.
    if (!connection.isEmpty())
        WriteFile(dir.filePath(QStringLiteral("Connection.ini")), connection);
    WriteFile(dir.filePath(QStringLiteral("NetConfig.ini")), "ADDR=008;USER=Gone;SERIAL=1\r\n");
    int exitCode = -1;
    const QByteArray err = RunUntilItEnds(dir.path(), &exitCode);
    QCOMPARE(exitCode, 2);
    QVERIFY2(err.contains(message), err.constData());
}

void tst_Headless::lostPortIsWaitedForUnlessSwitchedOff_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("waits");
    // With no setting the run must wait for the port to return; AUTO_RECONNECT=0 appended to the
    // settings file makes it exit instead.
    QTest::newRow("by default") << QByteArray() << true;
    QTest::newRow("AUTO_RECONNECT=0") << QByteArray("AUTO_RECONNECT=0\r\n") << false;
}

void tst_Headless::lostPortIsWaitedForUnlessSwitchedOff()
{
    QFETCH(QByteArray, setting);
    QFETCH(bool, waits);
    CSimBus bus(QStringLiteral("[instrument]\naddress = 7\nuser = Solo\nserial = 42\n"));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    QTemporaryDir dir;
    PrepareBusFolder(dir.path(), bus.GetDevicePath(), "ADDR=007;USER=Solo;SERIAL=42\r\n");
    if (!setting.isEmpty())
        QVERIFY(AppendToFile(dir.filePath(QStringLiteral("Stratovue.ini")), setting));

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SV_BIN_DIR "/Stratovue"), {QStringLiteral("--headless")});
    QVERIFY(program.waitForStarted());
    QByteArray out;
    QByteArray err;
    const auto readingsSoFar = [&]() {
        out += program.readAllStandardOutput();
        err += program.readAllStandardError();
        // Counts readings as output lines after the header. Both streams are appended on each
        // call, so no text is lost between waits.
        return out.count('\n') - 1;
    };
    QVERIFY(QTest::qWaitFor([&]() { return readingsSoFar() >= 1; }, 30000));
    // The device is unplugged only after at least one reading, so the loss happens in the middle
    // of polling.
    QVERIFY(bus.Control(QStringLiteral("unplug")));
    if (!waits) {
        // As it always did: the run ends so that a supervisor can start it again.
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
        err += program.readAllStandardError();
        QVERIFY2(err.contains("and Stratovue stops (exit code 2)"), err.constData());
        return;
    }
    // The waiting warning names the COM port and the device path, and gives a 3 s retry.
    const QByteArray waiting = "[WARNING] Serial port COM1 lost: trying to open " +
                               bus.GetDevicePath().toLocal8Bit() + " again every 3 s.\n";
    QVERIFY(QTest::qWaitFor(
        [&]() {
            readingsSoFar();
            return err.contains(waiting);
        },
        10000));
    QVERIFY2(err.contains("[ERROR] Serial port COM1 lost"), err.constData());
    // Waiting means the port-loss error is logged, but no exit follows and the process keeps
    // running.
    QVERIFY2(!err.contains("exit code 2"), err.constData());
    QCOMPARE(program.state(), QProcess::Running);
    // Readings are counted before the plug, so a new one afterwards proves that polling resumed.
    const int before = readingsSoFar();
    QVERIFY(bus.Control(QStringLiteral("plug")));
    QVERIFY(QTest::qWaitFor(
        [&]() {
            return readingsSoFar() > before &&
                   err.contains("[INFO] Serial port COM1 is back (" +
                                bus.GetDevicePath().toLocal8Bit() + "): polling resumes.\n");
        },
        20000));
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    // After the port comes back, SIGTERM still ends the run with exit code 0.
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_Headless)
#include "tst_headless.moc"
