/*
 * Drives the bus simulator through a real serial port opened the way the monitoring program opens
 * it, and checks the replies. A paced CSimBus is built from the inline bus text. Each of two
 * sessions opens the bus's device path at 9600 baud, 8N1, with software flow control. It writes CR
 * LF terminated frames and collects one reply line per frame with ReadLine. Finally the bus's
 * stats control command must report the baud rate it saw and no malformed frames.
 */
#include "simbus.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>

namespace {

const char* const kBus = R"([instrument]
address = 1
model = KT7300.2
user = Cleanroom A
unit = C

[instrument]
address = 12
model = KT7300.3
user = Warehouse 3
unit = F
)";

// One reply line as the program collects it: up to the first CR or LF, empty lines skipped
// (the LF of the previous answer may still be on its way when the next frame goes out).
QByteArray ReadLine(QSerialPort& port, int timeoutMs)
{
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    // Polls in 50 ms slices until the timeout, so a reply that arrives in several chunks is
    // gathered into one buffer.
    while (clock.elapsed() < timeoutMs) {
        if (!port.waitForReadyRead(50))
            continue;
        buffer += port.readAll();
        while (buffer.startsWith('\r') || buffer.startsWith('\n'))
            buffer.remove(0, 1);
        // Only CR ends a line, so a reply that ends in LF alone keeps the loop waiting. For
        // example, "\nOK\r" is stripped to "OK\r", CR is found at 2, and the result is "OK".
        const qsizetype end = buffer.indexOf('\r');
        if (end >= 0)
            return buffer.left(end);
    }
    // A timeout yields an empty array, which the check for a frame with no answer relies on.
    return QByteArray();
}

bool OpenLikeTheProgram(QSerialPort& port, const QString& path)
{
    port.setPortName(path);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    return port.setBaudRate(QSerialPort::Baud9600) && port.setDataBits(QSerialPort::Data8) &&
           port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
           port.setFlowControl(QSerialPort::SoftwareControl);
}

} // namespace

class TestSimulatorSerial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pingAndReadingsOverSerialPort();
};

void TestSimulatorSerial::pingAndReadingsOverSerialPort()
{
    CSimBus::SOptions options;
    // Paced answers with a 10 ms delay, the same delay the simulator's command line uses by
    // default.
    options.bPaced = true;
    options.nDelayMs = 10;
    CSimBus bus(QString::fromLatin1(kBus), options);
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));

    // Twice, because the program closes and reopens its port on every reconnect.
    for (int session = 0; session < 2; ++session) {
        QSerialPort port;
        QVERIFY2(OpenLikeTheProgram(port, bus.GetDevicePath()), qPrintable(port.errorString()));

        // Drops bytes left over in both directions, so a late byte from the previous exchange is
        // not read as this reply.
        port.clear();
        port.write("A01ZP0\r\n");
        QVERIFY(port.waitForBytesWritten(1000));
        QCOMPARE(ReadLine(port, 2000), QByteArray("OK"));

        port.clear();
        port.write("A0CZS2\r\n");
        QVERIFY(port.waitForBytesWritten(1000));
        const QByteArray reading = ReadLine(port, 2000);
        // The reading must contain exactly eight '$' separators and at least one '&'.
        QCOMPARE(reading.count('$'), 8);
        QVERIFY2(reading.contains('&'), reading.constData());

        port.clear();
        port.write("A0CZS0\r\n");
        QVERIFY(port.waitForBytesWritten(1000));
        QCOMPARE(ReadLine(port, 2000), QByteArray("\xF8"
                                                  "F"));

        port.clear();
        port.write("A02ZP0\r\n");
        QVERIFY(port.waitForBytesWritten(1000));
        // This frame must get no reply at all. The shorter 300 ms wait is enough because an empty
        // result only means ReadLine timed out.
        QCOMPARE(ReadLine(port, 300), QByteArray());
        port.close();
    }
    QStringList stats;
    // The first stats line must show baud=9600 and malformed=0 after both sessions' frames.
    QVERIFY(bus.Control(QStringLiteral("stats"), &stats));
    QVERIFY2(stats.value(0).contains(QLatin1String("baud=9600")), qPrintable(stats.value(0)));
    QVERIFY2(stats.value(0).contains(QLatin1String("malformed=0")), qPrintable(stats.value(0)));
}

QTEST_GUILESS_MAIN(TestSimulatorSerial)
#include "tst_simulator_serial.moc"
