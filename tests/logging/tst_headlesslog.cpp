// Stratovue --headless --log as a process on the simulated bus.
#include "logging/logfile.h"
#include "programoutput.h"
#include "simbus.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Sink that keeps only the instrument names ReadLog reports; rows and values are dropped.
class CValues : public ILogRowSink
{
public:
    void OnInstruments(const QList<QByteArrayView>& aNames) override
    {
        for (QByteArrayView name : aNames)
            m_aNames.append(name.toByteArray());
    }
    void OnRow(QByteArrayView) override {}
    void OnValue(int, QByteArrayView) override {}
    QList<QByteArray> m_aNames;
};

} // namespace

class tst_HeadlessLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logsWhatTheWindowsShowAndStopsOnSigterm();
    void badOptionsExitBeforeAnythingOpens_data();
    void badOptionsExitBeforeAnythingOpens();
};

// Runs the program headless with a one-minute log on a simulated bus of two instruments, stops it
// with SIGTERM once it has logged, and checks that the file holds one block whose values the
// windows printed.
void tst_HeadlessLog::logsWhatTheWindowsShowAndStopsOnSigterm()
{
    // Instrument 3 reads in C and 7 in F, the units expected in the two log lines.
    CSimBus bus(QStringLiteral("[instrument]\naddress = 3\nmodel = KT7300.2\nuser = Duct\n"
                               "serial = 9\nunit = C\n"
                               "[instrument]\naddress = 7\nmodel = KT7300.3\nuser = Solo\n"
                               "serial = 42\nunit = F\n"));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    QTemporaryDir dir;
    PrepareBusFolder(dir.path(), bus.GetDevicePath(),
                     "ADDR=003;USER=Duct;SERIAL=9\r\nADDR=007;USER=Solo;SERIAL=42\r\n");
    const QString path = dir.filePath(QStringLiteral("Night.ldn"));
    // Text from an older run is put in the log file first; the block pattern, anchored at both
    // ends, requires it gone after the run.
    WriteFile(path, "an older run\r\n");

    QProcess program;
    program.setWorkingDirectory(dir.path());
    // One-minute interval, only the T, H and S channels, speed in ft/min; the unselected third and
    // fourth columns show --- in the log line.
    program.start(QStringLiteral(SV_BIN_DIR "/Stratovue"),
                  {QStringLiteral("--headless"), QStringLiteral("--log"), path,
                   QStringLiteral("--log-interval"), QStringLiteral("1"),
                   QStringLiteral("--log-channels"), QStringLiteral("T,H,S"),
                   QStringLiteral("--log-speed"), QStringLiteral("ft/min")});
    QVERIFY(program.waitForStarted());
    QByteArray out, err;
    // Waits up to 30 seconds for a [LOG] line on stderr; if it never comes, the error output is
    // shown.
    QVERIFY2(WaitForOutput(
                 program, out, err, [&] { return err.contains("[LOG] "); }, 30000),
             err.constData());
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // Output still buffered after exit is appended, so the lines searched below are complete.
    out += program.readAllStandardOutput();
    err += program.readAllStandardError();
    QVERIFY2(!err.contains("[ERROR]"), err.constData());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One whole block, every line ending CR CR LF.
    static const QRegularExpression block(
        QStringLiteral("^DATE-TIME: \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:00\r\r\n"
                       "Duct\\(003\\)#([^#]+)  C#([^#]+) %#---#---#([^#]+) ft/min#\r\r\n"
                       "Solo\\(007\\)#([^#]+)  F#([^#]+) %#---#---#---#\r\r\n$"));
    const QRegularExpressionMatch m = block.match(QString::fromLatin1(bytes));
    QVERIFY2(m.hasMatch(), bytes.constData());
    CValues values;
    const SLogReadResult read = ReadLog(bytes, values);
    QCOMPARE(read.nRows, 1);
    // ReadLog must see the same block: one row and both names in bus order.
    QCOMPARE(values.m_aNames, QList<QByteArray>({"Duct(003)", "Solo(007)"}));

    // The values are readings the windows showed: temperature, humidity % and ft/min columns
    // of the reading lines on stdout.
    auto shown = [&](const char* address, int column, const QString& value) {
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() > column && fields.at(1) == address &&
                fields.at(column) == value.toLatin1())
                return true;
        }
        return false;
    };
    QVERIFY2(shown("003", 3, m.captured(1)), qPrintable(m.captured(1)));
    QVERIFY2(shown("003", 4, m.captured(2)), qPrintable(m.captured(2)));
    QVERIFY2(shown("003", 10, m.captured(3)), qPrintable(m.captured(3)));
    QVERIFY2(shown("007", 3, m.captured(4)), qPrintable(m.captured(4)));
    QVERIFY2(shown("007", 4, m.captured(5)), qPrintable(m.captured(5)));
}

// Each row is a bad option set and a part of the message it must print; the program must refuse
// before opening a port or a file.
void tst_HeadlessLog::badOptionsExitBeforeAnythingOpens_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");
    const QString file = QStringLiteral("Run.ldn");
    const QString interval = QStringLiteral("--log-interval");
    QTest::newRow("no interval") << QStringList{QStringLiteral("--log"), file}
                                 << QByteArray("--log needs --log-interval MINUTES.");
    // 1440 minutes is 24:00, one past the top of the range 0 to 1439.
    QTest::newRow("interval 24:00")
        << QStringList{QStringLiteral("--log"), file, interval, QStringLiteral("1440")}
        << QByteArray("--log-interval needs whole minutes from 0 to 1439.");
    // Run.LDN is refused: the extension check is case-sensitive.
    QTest::newRow("another extension")
        << QStringList{QStringLiteral("--log"), QStringLiteral("Run.LDN"), interval,
                       QStringLiteral("1")}
        << QByteArray("--log: the log file must end in .ldn.");
    QTest::newRow("a folder that does not exist")
        << QStringList{QStringLiteral("--log"), QStringLiteral("no/such/Run.ldn"), interval,
                       QStringLiteral("1")}
        << QByteArray("does not exist.");
    QTest::newRow("bad letter") << QStringList{QStringLiteral("--log"),
                                               file,
                                               interval,
                                               QStringLiteral("1"),
                                               QStringLiteral("--log-channels"),
                                               QStringLiteral("T,X")}
                                << QByteArray("--log-channels takes the letters T, H, D, P and S");
    // A date long past is checked against the present time, not only parsed.
    QTest::newRow("stop time in the past")
        << QStringList{QStringLiteral("--log"),
                       file,
                       interval,
                       QStringLiteral("1"),
                       QStringLiteral("--log-until"),
                       QStringLiteral("2001/01/01 00:00")}
        << QByteArray("--log-until is not after the present time.");
    QTest::newRow("stop time unreadable")
        << QStringList{QStringLiteral("--log"),
                       file,
                       interval,
                       QStringLiteral("1"),
                       QStringLiteral("--log-until"),
                       QStringLiteral("tomorrow")}
        << QByteArray("--log-until needs a local time written YYYY/MM/DD HH:MM.");
    // g/kg with a lower-case k is refused; the accepted spelling is g/Kg.
    QTest::newRow("humidity unit") << QStringList{QStringLiteral("--log"),
                                                  file,
                                                  interval,
                                                  QStringLiteral("1"),
                                                  QStringLiteral("--log-humidity"),
                                                  QStringLiteral("g/kg")}
                                   << QByteArray("--log-humidity takes %, g/m3 or g/Kg.");
    // A unit option without --log is refused on its own.
    QTest::newRow("unit without --log")
        << QStringList{QStringLiteral("--log-speed"), QStringLiteral("m/s")}
        << QByteArray("--log-speed needs --log FILE.");
}

void tst_HeadlessLog::badOptionsExitBeforeAnythingOpens()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    // No port either, but the options are read first: their message, not the port's.
    PrepareBusFolder(dir.path(), dir.filePath(QStringLiteral("no-port")),
                     "ADDR=003;USER=A;SERIAL=1\r\n");
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(SV_BIN_DIR "/Stratovue"),
                  QStringList{QStringLiteral("--headless")} + args);
    QVERIFY(program.waitForFinished(10000));
    // Exit code 2 for bad options, unlike the 0 of the SIGTERM stop above.
    QCOMPARE(program.exitCode(), 2);
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(err.startsWith("[ERROR] --"), err.constData());
    QVERIFY2(err.contains(message), err.constData());
    // No [STATUS] line, and neither Run.ldn nor debug.txt in the folder: the options were rejected
    // before any port or file was opened.
    QVERIFY(!err.contains("[STATUS]"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Run.ldn"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("debug.txt"))));
}

QTEST_GUILESS_MAIN(tst_HeadlessLog)
#include "tst_headlesslog.moc"
