/*
 * Checks the bus simulator from the far side of its device: each test starts a fresh simulator on
 * the three-instrument bus in kBus, opens the device as a raw serial line and exchanges frames
 * with it. Replies are checked as whole lines, as '$'-separated reading fields or as raw bytes.
 * Control commands on the simulator's stdin set values, force texts, inject faults, add or remove
 * instruments and read back statistics and the frames the simulator saw. Tests that need other
 * options or another bus replace m_pBus after closing the client.
 */
#include "simbus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The tests below rely on these entries: 26 uses Fahrenheit and refuses G8, 33 is restricted, and
// the user codes and alert values are compared literally.
const char* const kBus = R"(# two instruments of different families and one older unit
[instrument]
address = 5
model = KT7300.2
serial = 12345678
user = Boiler
unit = C
print_type = 0
print_interval = 3
clock = 2026-01-02 03:04:05
cal_date = 2025-06-30 08:45:00
alert.D = -4000
alert.E = 0x0320
alert.Q = 30
alert_status = 0x8600

[instrument]
address = 26
model = KT7300.3
serial = 87654321
user = Roof
unit = F
refuse = G8

[instrument]
address = 33
model = KT7200
user = Paint Booth
restricted = 1
)";

// The far end of the bus as the program sees it: a raw serial line on the pty.
class CPtyClient
{
public:
    // Opened non-blocking and without becoming the controlling terminal; on failure m_nFd stays -1
    // and the terminal setup is skipped.
    explicit CPtyClient(const QString& path, speed_t speed = B9600)
    {
        m_nFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_nFd < 0)
            return;
        // Raw mode lets line ends and bytes pass unchanged. The speed set here is what a paced
        // simulator reads from its side of the line.
        struct termios tio;
        ::tcgetattr(m_nFd, &tio);
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        ::tcsetattr(m_nFd, TCSANOW, &tio);
    }
    ~CPtyClient()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    bool IsOpen() const { return m_nFd >= 0; }

    void Send(const QByteArray& frame)
    {
        ::tcflush(m_nFd, TCIOFLUSH);
        const QByteArray data = frame + "\r\n";
        QCOMPARE(::write(m_nFd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    }

    // Bytes until the count of line ends is reached or the time is up.
    QByteArray Read(int timeoutMs, int lineEnds = 1, bool* pHangup = nullptr)
    {
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        int ends = 0;
        while (clock.elapsed() < timeoutMs && ends < lineEnds) {
            struct pollfd pfd = {m_nFd, POLLIN, 0};
            // Waits in 10 ms slices so the overall timeout is checked again; a quiet line just
            // loops until the time is up.
            if (::poll(&pfd, 1, 10) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(m_nFd, buffer, sizeof buffer);
            if (n <= 0) {
                // A zero read or EIO means the other end is gone: this is reported through pHangup
                // and ends the read. Other errors, such as no data yet, retry.
                if (pHangup && (n == 0 || errno == EIO))
                    *pHangup = true;
                if (n == 0 || errno == EIO)
                    break;
                continue;
            }
            // Only LF is counted, so a reply ending in a bare CR never stops the read early.
            for (ssize_t i = 0; i < n; ++i) {
                out.append(buffer[i]);
                if (buffer[i] == '\n')
                    ++ends;
            }
        }
        return out;
    }

    // Sends one frame and returns its first line, waiting at most 2 s by default; an empty result
    // means no answer came in time.
    QByteArray Exchange(const QByteArray& frame, int timeoutMs = 2000)
    {
        Send(frame);
        return Read(timeoutMs);
    }

private:
    int m_nFd = -1;
};

// Strips every trailing CR and LF, so "OK\r\n" and "OK\n" both give "OK".
QByteArray Line(const QByteArray& reply)
{
    QByteArray line = reply;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Removes every '&' before splitting on '$': "20.1&$45$" becomes "20.1$45$" and splits into
// "20.1", "45" and a final empty piece.
QList<QByteArray> Fields(const QByteArray& reply)
{
    QByteArray line = Line(reply);
    line.replace("&", "");
    QList<QByteArray> fields = line.split('$');
    return fields;
}

} // namespace

class TestSimulator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void answersEveryCommandKind_data();
    void answersEveryCommandKind();
    void settingChangesWhatTheNextGetReturns_data();
    void settingChangesWhatTheNextGetReturns();
    void clockRunsFromTheTimeSet();
    void setAddrMovesTheInstrument();
    void otherAddressesAndMalformedFramesStaySilent();
    void readingsFollowTheModel_data();
    void readingsFollowTheModel();
    void maxMinAvgStartAgainAfterReset();
    void forcedChannelTextsReplaceValues_data();
    void forcedChannelTextsReplaceValues();
    void faultsSpoilTheAnswer_data();
    void faultsSpoilTheAnswer();
    void timedFaultsEndByThemselves();
    void instrumentsJoinAndLeave();
    void injectedBytesReachThePort();
    void pullingThePlugMakesThePortVanish();
    void portCanBeClosedAndReopened();
    void answersArePacedByThePortSpeed();
    void demoBusHoldsSixInstruments();

private:
    std::unique_ptr<CSimBus> m_pBus;
    std::unique_ptr<CPtyClient> m_pClient;
};

// Each test function gets its own simulator and client, so state set by one test does not reach
// the next.
void TestSimulator::init()
{
    m_pBus = std::make_unique<CSimBus>(QString::fromLatin1(kBus));
    QVERIFY2(m_pBus->IsRunning(), qPrintable(m_pBus->GetError()));
    m_pClient = std::make_unique<CPtyClient>(m_pBus->GetDevicePath());
    QVERIFY(m_pClient->IsOpen());
}

void TestSimulator::cleanup()
{
    // The client's descriptor is closed before the simulator and its device go away.
    m_pClient.reset();
    m_pBus.reset();
}

void TestSimulator::answersEveryCommandKind_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("pattern"); // the whole reply line, line end excluded

    QTest::newRow("PING") << QByteArray("A05ZP0") << "OK";
    QTest::newRow("GET_INSTR_MODEL skips one") << QByteArray("A05ZG0") << "=KT7300\\.2";
    QTest::newRow("GET_SERIAL_NUM") << QByteArray("A05ZG1") << "=12345678";
    QTest::newRow("GET_USER_CODE") << QByteArray("A05ZG2") << "=Boiler";
    QTest::newRow("SET_USER_CODE") << QByteArray("A05ZT2Roof") << "OK";
    // Eight numeric fields, each optionally followed by '&' and then closed by '$'.
    QTest::newRow("READ_CH eight fields") << QByteArray("A05ZS2") << "([-0-9.]+&?\\$){8}";
    QTest::newRow("READ_CH_UM Celsius") << QByteArray("A05ZS0") << "\\x{F8}C";
    QTest::newRow("READ_CH_UM Fahrenheit") << QByteArray("A1AZS0") << "\\x{F8}F";
    QTest::newRow("GET_DATE at line start") << QByteArray("A05ZFA") << "1A010203[0-9A-F]{4}";
    QTest::newRow("SET_DATE") << QByteArray("A05ZDA1307160E1E05") << "OK";
    QTest::newRow("GET_PRINT_TYPE") << QByteArray("A05ZR2") << "0&";
    QTest::newRow("SET_PRINT_TYPE") << QByteArray("A05ZW201") << "OK";
    QTest::newRow("GET_PRINT_INTERV") << QByteArray("A05ZRA") << "3&";
    QTest::newRow("SET_PRINT_INTERV") << QByteArray("A05ZWA0C") << "OK";
    QTest::newRow("GET_TEMPERATURE_UM") << QByteArray("A1AZRC") << "1&";
    QTest::newRow("SET_TEMPERATURE_UM") << QByteArray("A05ZWC01") << "OK";
    QTest::newRow("GET_ALERT_LEVEL negative") << QByteArray("A05ZRD") << "=F060";
    QTest::newRow("GET_ALERT_LEVEL hex value") << QByteArray("A05ZRE") << "=0320";
    QTest::newRow("GET_ALERT_LEVEL relay delay") << QByteArray("A05ZRQ") << "=001E";
    QTest::newRow("SET_ALERT_LEVEL") << QByteArray("A05ZWE0640") << "OK";
    QTest::newRow("GET_ALERT_STATUS") << QByteArray("A05ZRR") << "=8600";
    QTest::newRow("SET_ALERT_STATUS") << QByteArray("A05ZWR0001") << "OK";
    QTest::newRow("GET_CAL_DATE skips one") << QByteArray("A05ZFC") << "=19061E082D00";
    QTest::newRow("GET_ADDR") << QByteArray("A05ZR1") << "=05";
    QTest::newRow("SET_ADDR to itself") << QByteArray("A05ZW105") << "OK";
    QTest::newRow("RESET_MAX_MIN_AVG") << QByteArray("A05ZK1") << "OK";
    QTest::newRow("GET_MODE_JPN normal") << QByteArray("A05ZG8") << "=0";
    QTest::newRow("GET_MODE_JPN restricted") << QByteArray("A21ZG8") << "=1";
    // Address 1A is the unit that kBus marks with refuse = G8.
    QTest::newRow("GET_MODE_JPN refused by older unit") << QByteArray("A1AZG8") << "\\?";
    QTest::newRow("unknown body") << QByteArray("A05ZZZ") << "\\?";
    // Rejected parameters are answered with '#' and unknown bodies with '?'.
    QTest::newRow("lower-case hex parameter") << QByteArray("A05ZWA0c") << "#";
    QTest::newRow("short date parameter") << QByteArray("A05ZDA1307") << "#";
    QTest::newRow("impossible date") << QByteArray("A05ZDA130D160E1E05") << "#";
    QTest::newRow("Fahrenheit in restricted mode") << QByteArray("A21ZWC01") << "#";
    // 1A is taken by the Fahrenheit instrument, so moving 05 there is refused.
    QTest::newRow("SET_ADDR onto an occupied address") << QByteArray("A05ZW11A") << "#";
}

void TestSimulator::answersEveryCommandKind()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, pattern);
    // The raw reply must end in CRLF before Line strips it; anchoredPattern then makes the pattern
    // cover the whole remaining line, not just a part of it.
    const QByteArray reply = m_pClient->Exchange(frame);
    QVERIFY2(reply.endsWith("\r\n"), reply.constData());
    const QString line = QString::fromLatin1(Line(reply));
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    QVERIFY2(re.match(line).hasMatch(), qPrintable(line));
}

void TestSimulator::settingChangesWhatTheNextGetReturns_data()
{
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QByteArray>("get");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("user code") << QByteArray("A05ZT2Cleanroom A") << QByteArray("A05ZG2")
                               << QByteArray("=Boiler") << QByteArray("=Cleanroom A");
    // The stored user code is cut to 32 characters, so the get returns '=' followed by 32 x's.
    QTest::newRow("user code cut at 32")
        << QByteArray("A05ZT2" + QByteArray(40, 'x')) << QByteArray("A05ZG2")
        << QByteArray("=Boiler") << QByteArray("=" + QByteArray(32, 'x'));
    QTest::newRow("print type") << QByteArray("A05ZW203") << QByteArray("A05ZR2")
                                << QByteArray("0&") << QByteArray("3&");
    QTest::newRow("print interval")
        << QByteArray("A05ZWA0C") << QByteArray("A05ZRA") << QByteArray("3&") << QByteArray("12&");
    QTest::newRow("unit code") << QByteArray("A05ZWC01") << QByteArray("A05ZRC") << QByteArray("0&")
                               << QByteArray("1&");
    QTest::newRow("unit text") << QByteArray("A05ZWC01") << QByteArray("A05ZS0")
                               << QByteArray("\xF8"
                                             "C")
                               << QByteArray("\xF8"
                                             "F");
    QTest::newRow("alert level") << QByteArray("A05ZWIFF9C") << QByteArray("A05ZRI")
                                 << QByteArray("=0000") << QByteArray("=FF9C");
    QTest::newRow("alert status") << QByteArray("A05ZWR0783") << QByteArray("A05ZRR")
                                  << QByteArray("=8600") << QByteArray("=0783");
    // The refused value 09 must leave the print type at 0.
    QTest::newRow("refused setting changes nothing")
        << QByteArray("A05ZW209") << QByteArray("A05ZR2") << QByteArray("0&") << QByteArray("0&");
}

void TestSimulator::settingChangesWhatTheNextGetReturns()
{
    QFETCH(QByteArray, set);
    QFETCH(QByteArray, get);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // Checking the value before the set shows that the change came from the set and not from the
    // starting bus.
    QCOMPARE(Line(m_pClient->Exchange(get)), before);
    // Any answer counts here, including a refusal, so the refused row also passes this line.
    QVERIFY(!Line(m_pClient->Exchange(set)).isEmpty());
    QCOMPARE(Line(m_pClient->Exchange(get)), after);
}

void TestSimulator::clockRunsFromTheTimeSet()
{
    // 22 July 2019 14:30:05
    QCOMPARE(Line(m_pClient->Exchange("A05ZDA1307160E1E05")), QByteArray("OK"));
    // Only the first ten characters are compared, because the rest keeps moving with the clock.
    QCOMPARE(Line(m_pClient->Exchange("A05ZFA")).left(10), QByteArray("1307160E1E"));
    QTest::qWait(2100);
    const QByteArray later = Line(m_pClient->Exchange("A05ZFA"));
    QCOMPARE(later.left(10), QByteArray("1307160E1E"));
    // After a 2.1 s wait, the two hex digits that follow must have advanced from the 05 that was
    // set to at least 07.
    QVERIFY2(later.mid(10, 2).toInt(nullptr, 16) >= 7, later.constData());
}

void TestSimulator::setAddrMovesTheInstrument()
{
    QCOMPARE(Line(m_pClient->Exchange("A05ZW107")), QByteArray("OK"));
    // 300 ms is the wait for an answer that must not come from the old address.
    QCOMPARE(m_pClient->Exchange("A05ZG2", 300), QByteArray());
    // The instrument keeps its user code at the new address.
    QCOMPARE(Line(m_pClient->Exchange("A07ZG2")), QByteArray("=Boiler"));
    QCOMPARE(Line(m_pClient->Exchange("A07ZR1")), QByteArray("=07"));
}

void TestSimulator::otherAddressesAndMalformedFramesStaySilent()
{
    for (const QByteArray& frame :
         {QByteArray("A03ZP0"), QByteArray("AFFZP0"), QByteArray("A00ZP0"), QByteArray("a05zP0"),
          QByteArray("A5ZP0"), QByteArray("A0aZP0"), QByteArray("garbage")}) {
        // None of these frames may get any bytes within 200 ms. The first three are well-formed
        // frames for addresses not on the bus and the other four are malformed, which matches
        // ignored=3 and malformed=4 below.
        QCOMPARE(m_pClient->Exchange(frame, 200), QByteArray());
    }
    QStringList stats;
    QVERIFY(m_pBus->Control(QStringLiteral("stats"), &stats));
    QCOMPARE(stats.size(), 1);
    QVERIFY2(stats[0].contains(QLatin1String("ignored=3")), qPrintable(stats[0]));
    QVERIFY2(stats[0].contains(QLatin1String("malformed=4")), qPrintable(stats[0]));
    // Still alive after all that.
    QCOMPARE(Line(m_pClient->Exchange("A05ZP0")), QByteArray("OK"));

    QStringList frames;
    QVERIFY(m_pBus->Control(QStringLiteral("frames"), &frames));
    // Seven silent frames plus the ping make eight; index 3 is the fourth frame sent, the
    // lower-case one.
    QCOMPARE(frames.size(), 8);
    QVERIFY2(frames[3].endsWith(QLatin1String(" a05zP0")), qPrintable(frames[3]));
    QVERIFY(m_pBus->Control(QStringLiteral("frames"), &frames));
    // Control appends to the same list without clearing it, so a size still at 8 means the second
    // call returned no lines: the frame log is handed out only once.
    QCOMPARE(frames.size(), 8); // taken once
}

void TestSimulator::readingsFollowTheModel_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("present"); // one flag per field f0..f7

    QTest::newRow("KT7300.2 all channels") << 5 << ""
                                           << "11111111";
    QTest::newRow("KT7300.3 no pressure, no air speed") << 26 << ""
                                                        << "11111000";
    QTest::newRow("other model four channels") << 33 << "restricted=0"
                                               << "11111100";
    QTest::newRow("restricted KT7300.2 has no ft/min") << 5 << "restricted=1"
                                                       << "11111110";
    QTest::newRow("Fahrenheit") << 5 << "unit=F"
                                << "11111111";
}

void TestSimulator::readingsFollowTheModel()
{
    QFETCH(int, address);
    QFETCH(QString, settings);
    QFETCH(QString, present);
    if (!settings.isEmpty())
        QVERIFY(m_pBus->Control(QStringLiteral("set %1 %2").arg(address).arg(settings)));
    const QByteArray frame =
        "A" + QByteArray::number(address, 16).rightJustified(2, '0').toUpper() + "ZS2";
    // Five rounds, because readings random-walk between requests; each round is checked on its
    // own.
    for (int round = 0; round < 5; ++round) {
        const QByteArray reply = m_pClient->Exchange(frame);
        QVERIFY2(reply.contains('&'), reply.constData());
        const QList<QByteArray> f = Fields(reply);
        // With each field closed by '$', the split yields nine pieces and the last one is always
        // empty.
        QCOMPARE(f.size(), 9); // eight fields, each closed by '$'
        QVERIFY(f[8].isEmpty());
        for (int i = 0; i < 8; ++i)
            QCOMPARE(!f[i].isEmpty(), present[i] == QLatin1Char('1'));

        // Address 26 is Fahrenheit in kBus, so its temperature and dew point are converted back
        // with (F - 32) * 5 / 9; for example, 68 gives 20.
        const bool bFahrenheit = settings.contains(QLatin1String("unit=F")) || address == 26;
        const double t = bFahrenheit ? (f[0].toDouble() - 32) * 5 / 9 : f[0].toDouble();
        const double dew = bFahrenheit ? (f[4].toDouble() - 32) * 5 / 9 : f[4].toDouble();
        const double rh = f[1].toDouble();
        QVERIFY(t > -40 && t < 80);
        QVERIFY(rh > 0 && rh <= 100);
        // The dew point may exceed the temperature by at most 0.2.
        QVERIFY(dew <= t + 0.2);
        // The humidity forms must describe the same air.
        const double e = rh / 100 * 6.112 * std::exp(17.62 * t / (243.12 + t));
        QVERIFY2(std::abs(f[2].toDouble() - 216.7 * e / (t + 273.15)) < 0.3, reply.constData());
        // Models without a pressure field are checked against 1013.2 instead.
        const double p = f[5].isEmpty() ? 1013.2 : f[5].toDouble();
        QVERIFY2(std::abs(f[3].toDouble() - 622 * e / (p - e)) < 0.4, reply.constData());
        // Only when field 7 is present must it track field 6 scaled by 196.85, within 2.5.
        if (!f[7].isEmpty())
            QVERIFY(std::abs(f[7].toDouble() - f[6].toDouble() * 196.85) < 2.5);
    }
}

void TestSimulator::maxMinAvgStartAgainAfterReset()
{
    QVERIFY(m_pBus->Control(QStringLiteral("set 5 temp=20")));
    // Print type 01 makes field 0 report the maximum, so each read must be no lower than the one
    // before.
    QCOMPARE(Line(m_pClient->Exchange("A05ZW201")), QByteArray("OK")); // maximum
    // -1000 lies below any reading, so the first read always passes.
    double previous = -1000;
    for (int i = 0; i < 5; ++i) {
        const double max = Fields(m_pClient->Exchange("A05ZS2"))[0].toDouble();
        QVERIFY(max >= previous);
        previous = max;
    }
    // Lowering the temperature first means only the reset can bring the maximum down. Without K1
    // it would stay near 20; after K1 it must be below 12.
    QVERIFY(m_pBus->Control(QStringLiteral("set 5 temp=10")));
    QCOMPARE(Line(m_pClient->Exchange("A05ZK1")), QByteArray("OK"));
    const double afterReset = Fields(m_pClient->Exchange("A05ZS2"))[0].toDouble();
    QVERIFY2(afterReset < 12, QByteArray::number(afterReset).constData());
}

void TestSimulator::forcedChannelTextsReplaceValues_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("sensor error") << "temp" << 0 << QByteArray("_err");
    QTest::newRow("overflow") << "rh" << 1 << QByteArray("_ofl");
    QTest::newRow("underflow") << "dew" << 4 << QByteArray("_und");
    QTest::newRow("no value") << "pressure" << 5 << QByteArray("---- --");
    QTest::newRow("beyond the high limit") << "temp" << 0 << QByteArray("99.9");
    QTest::newRow("by field number") << "f7" << 7 << QByteArray("_ofl");
}

void TestSimulator::forcedChannelTextsReplaceValues()
{
    QFETCH(QString, channel);
    QFETCH(int, field);
    QFETCH(QByteArray, text);
    // arg(channel, text) fills %1 and %2 in one pass, giving for example "force 5 temp _err".
    QVERIFY(
        m_pBus->Control(QStringLiteral("force 5 %1 %2").arg(channel, QString::fromLatin1(text))));
    QCOMPARE(Fields(m_pClient->Exchange("A05ZS2"))[field], text);
    QVERIFY(m_pBus->Control(QStringLiteral("force 5 %1 off").arg(channel)));
    // After "off" the field must no longer carry the forced text.
    QVERIFY(Fields(m_pClient->Exchange("A05ZS2"))[field] != text);
}

void TestSimulator::faultsSpoilTheAnswer_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("pattern"); // the raw bytes, line ends included
    QTest::addColumn<int>("lineEnds");    // LFs that end the answer; 0: read until quiet

    // No answer at all: the read runs until quiet and must get zero bytes.
    QTest::newRow("silent once") << "silent count=1" << QByteArray("A05ZP0") << "" << 0;
    QTest::newRow("wrong status") << "hash" << QByteArray("A05ZG0") << "#\r\n" << 1;
    QTest::newRow("not recognised") << "query cmd=S2" << QByteArray("A05ZS2") << "\\?\r\n" << 1;
    QTest::newRow("other command untouched") << "query cmd=S2" << QByteArray("A05ZP0") << "OK\r\n"
                                             << 1;
    QTest::newRow("blank lines first") << "blank=2" << QByteArray("A05ZP0") << "\r\n\r\nOK\r\n"
                                       << 3;
    // A bare CR has no LF to count, so rows like this read until quiet.
    QTest::newRow("CR only") << "cr" << QByteArray("A05ZP0") << "OK\r" << 0;
    QTest::newRow("LF only") << "lf" << QByteArray("A05ZP0") << "OK\n" << 1;
    QTest::newRow("line of 255") << "long" << QByteArray("A05ZS2") << "[^\r\n]{255}\r\n" << 1;
    QTest::newRow("line of 300") << "long=300" << QByteArray("A05ZS2") << "[^\r\n]{300}\r\n" << 1;
    QTest::newRow("garbage in front") << "garbage=6" << QByteArray("A05ZP0") << "[^\r\n]{6}OK\r\n"
                                      << 1;
    QTest::newRow("noise instead") << "noise=4" << QByteArray("A05ZP0") << "[^\r\n]{4}\r\n" << 1;
    // The command carries backslash escapes, and the simulator must turn them into the exact CR
    // and LF bytes expected.
    QTest::newRow("exact text") << "text=\\r\\nOK\\r" << QByteArray("A05ZP0") << "\r\nOK\r" << 0;
}

void TestSimulator::faultsSpoilTheAnswer()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, frame);
    QFETCH(QString, pattern);
    QFETCH(int, lineEnds);
    QVERIFY2(m_pBus->Control(QStringLiteral("fault 5 ") + fault), qPrintable(m_pBus->GetError()));
    m_pClient->Send(frame);
    const QByteArray reply =
        m_pClient->Read(lineEnds > 0 ? 2000 : 300, lineEnds > 0 ? lineEnds : 99);
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::DotMatchesEverythingOption);
    // The failure message is in hex, since spoiled replies can hold bytes that do not print.
    QVERIFY2(re.match(QString::fromLatin1(reply)).hasMatch(), reply.toHex(' ').constData());
    // Nothing may follow the spoiled answer.
    QVERIFY(m_pClient->Read(100).isEmpty());
}

void TestSimulator::timedFaultsEndByThemselves()
{
    QVERIFY(m_pBus->Control(QStringLiteral("fault 5 silent for=1")));
    // The fault lasts one second: this ping is dropped, and after the further 1 s wait pings are
    // answered again.
    QCOMPARE(m_pClient->Exchange("A05ZP0", 200), QByteArray());
    QTest::qWait(1000);
    QCOMPARE(Line(m_pClient->Exchange("A05ZP0")), QByteArray("OK"));

    QVERIFY(m_pBus->Control(QStringLiteral("fault 5 late=400 count=1")));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Line(m_pClient->Exchange("A05ZP0")), QByteArray("OK"));
    // An answer delayed by 400 ms is accepted from 350 ms on, to leave room for timing slack.
    QVERIFY(clock.elapsed() >= 350);

    // Without for= or count=, the silence lasts until "clear 5".
    QVERIFY(m_pBus->Control(QStringLiteral("fault 5 silent")));
    QCOMPARE(m_pClient->Exchange("A05ZP0", 200), QByteArray());
    QVERIFY(m_pBus->Control(QStringLiteral("clear 5")));
    QCOMPARE(Line(m_pClient->Exchange("A05ZP0")), QByteArray("OK"));
}

void TestSimulator::instrumentsJoinAndLeave()
{
    QCOMPARE(m_pClient->Exchange("A07ZP0", 200), QByteArray());
    QVERIFY(m_pBus->Control(QStringLiteral("join address=7;model=KT7300.3;user=Cold Store")));
    QCOMPARE(Line(m_pClient->Exchange("A07ZG2")), QByteArray("=Cold Store"));
    // A second join on the now occupied address 7 is refused.
    QVERIFY(!m_pBus->Control(QStringLiteral("join address=7")));
    QVERIFY(m_pBus->Control(QStringLiteral("leave 5")));
    QCOMPARE(m_pClient->Exchange("A05ZP0", 200), QByteArray());
    // Faults on an address that has left the bus are refused.
    QVERIFY(!m_pBus->Control(QStringLiteral("fault 5 silent")));
    QStringList list;
    QVERIFY(m_pBus->Control(QStringLiteral("list"), &list));
    // Three instruments at the start, one joined and one gone: three are listed.
    QCOMPARE(list.size(), 3);
}

void TestSimulator::injectedBytesReachThePort()
{
    QVERIFY(m_pBus->Control(QStringLiteral("inject \\xF8\\x00junk\\r\\n")));
    // The explicit length 8 keeps the NUL byte; the plain char-pointer constructor would stop at
    // it.
    QCOMPARE(m_pClient->Read(1000), QByteArray("\xF8\x00junk\r\n", 8));
    // A malformed escape makes the command fail.
    QVERIFY(!m_pBus->Control(QStringLiteral("inject \\xZZ")));
}

void TestSimulator::pullingThePlugMakesThePortVanish()
{
    QVERIFY(m_pBus->Control(QStringLiteral("unplug")));
    bool bHangup = false;
    // The read itself may return nothing; only the hangup flag matters.
    m_pClient->Read(300, 1, &bHangup);
    QVERIFY(bHangup);
    // Unplugging also removes the device path, so IsRunning would now report false.
    QVERIFY(!QFile::exists(m_pBus->GetDevicePath()));

    QVERIFY(m_pBus->Control(QStringLiteral("plug")));
    QVERIFY(QFile::exists(m_pBus->GetDevicePath()));
    // The old descriptor saw the hangup, so a new client opens the path again.
    m_pClient = std::make_unique<CPtyClient>(m_pBus->GetDevicePath());
    QVERIFY(m_pClient->IsOpen());
    QCOMPARE(Line(m_pClient->Exchange("A05ZP0")), QByteArray("OK"));
}

void TestSimulator::portCanBeClosedAndReopened()
{
    // Three full open, exchange and close cycles: the simulator must accept a new client each
    // time.
    for (int i = 0; i < 3; ++i) {
        m_pClient = std::make_unique<CPtyClient>(m_pBus->GetDevicePath());
        QVERIFY(m_pClient->IsOpen());
        QCOMPARE(Line(m_pClient->Exchange("A05ZP0")), QByteArray("OK"));
        m_pClient.reset();
    }
}

void TestSimulator::answersArePacedByThePortSpeed()
{
    CSimBus::SOptions options;
    options.bPaced = true;
    // The client goes first so its descriptor is closed before the old simulator stops; the new
    // simulator has a device path in its own folder.
    m_pClient.reset();
    m_pBus = std::make_unique<CSimBus>(QString::fromLatin1(kBus), options);
    QVERIFY(m_pBus->IsRunning());
    // At 1200 baud a byte takes 8.3 ms on the wire.
    m_pClient = std::make_unique<CPtyClient>(m_pBus->GetDevicePath(), B1200);
    QVERIFY(m_pClient->IsOpen());

    QElapsedTimer clock;
    clock.start();
    m_pClient->Send("A05ZS2");
    const QByteArray first = m_pClient->Read(3000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(first.endsWith("\r\n"));
    // Ten bit times per byte at 1200 baud: a 60-byte reply needs 60 * 10 * 1000 / 1200 = 500 ms,
    // and the check accepts 400 ms or more.
    const qint64 wireMs = first.size() * 10 * 1000 / 1200;
    QVERIFY2(elapsed >= wireMs * 8 / 10,
             qPrintable(QStringLiteral("%1 bytes in %2 ms").arg(first.size()).arg(elapsed)));

    // The pace came from the speed the client set on its side of the line.
    QStringList stats;
    QVERIFY(m_pBus->Control(QStringLiteral("stats"), &stats));
    // No --baud option was given, so the reported 1200 can only come from the client's termios
    // setting.
    QVERIFY2(stats.value(0).contains(QLatin1String("baud=1200")), qPrintable(stats.value(0)));
}

void TestSimulator::demoBusHoldsSixInstruments()
{
    // The demo bus is read from the source tree, so this test checks whatever that file currently
    // holds.
    QFile file(QStringLiteral(SV_SOURCE_DIR "/tools/simulator/demo.bus"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_pClient.reset();
    m_pBus = std::make_unique<CSimBus>(QString::fromUtf8(file.readAll()));
    QVERIFY2(m_pBus->IsRunning(), qPrintable(m_pBus->GetError()));
    m_pClient = std::make_unique<CPtyClient>(m_pBus->GetDevicePath());

    QSet<QByteArray> models;
    QSet<QByteArray> units;
    int restricted = 0;
    // Each of the six addresses must answer the ping; models, unit texts and restricted flags are
    // collected across all of them.
    for (const QByteArray address : {"01", "02", "05", "0C", "14", "21"}) {
        QCOMPARE(Line(m_pClient->Exchange("A" + address + "ZP0")), QByteArray("OK"));
        models.insert(Line(m_pClient->Exchange("A" + address + "ZG0")));
        units.insert(Line(m_pClient->Exchange("A" + address + "ZS0")));
        restricted += Line(m_pClient->Exchange("A" + address + "ZG8")) == "=1" ? 1 : 0;
        const QByteArray user = Line(m_pClient->Exchange("A" + address + "ZG2"));
        // A user code reply is '=' followed by 1 to 32 characters, so its size lies between 2 and
        // 33.
        QVERIFY(user.size() > 1 && user.size() <= 33);
    }
    // The bus must hold at least three distinct models, two of them named here, exactly two unit
    // texts and one restricted instrument.
    QVERIFY(models.contains("=KT7300.2") && models.contains("=KT7300.3") && models.size() >= 3);
    QCOMPARE(units.size(), 2);
    QCOMPARE(restricted, 1);
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
