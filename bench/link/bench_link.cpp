// bench_link [seconds] [counts...]: for each instrument count (default 1 4 8), brings the
// instruments up on a simulated 9600 baud bus paced at line speed, then measures for the
// given time (default 60 s) the readings per second, and the processor time the program
// spends per reply line: the whole process (serial I/O, timers, trace file, decoding,
// storing, forwarding).
#include "app/stratovueapp.h"
#include "base/userinterface.h"
#include "link/instrlink.h"
#include "link/qtserialport.h"
#include "registry/netconfig.h"
#include "scaledclock.h"
#include "simbus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {
// Answers every frame at once with a fixed line, so that only the link's own work is left.
class CEchoPort : public ISerialPort
{
public:
    bool Open(const QString&, int) override { return m_bOpen = true; }
    void Close() override { m_bOpen = false; }
    bool IsOpen() const override { return m_bOpen; }
    void Write(const QByteArray& frame) override
    {
        const QByteArray body = frame.mid(4, 2);
        QByteArray answer = "OK\r\n";
        if (body == "S2")
            answer = "21.4&$45.2$8.5$7.1$9.3&$1013.2$0.41$81$\r\n";
        else if (body == "G2")
            answer = "=Bench\r\n";
        else if (body == "G0")
            answer = "=KT7300.2\r\n";
        else if (body == "S0")
            answer = "=\xF8"
                     "C\r\n";
        m_rx = answer;
        QTimer::singleShot(0, this, &ISerialPort::ReadyRead);
    }
    void Purge() override { m_rx.clear(); }
    QByteArray ReadAll() override
    {
        QByteArray bytes;
        bytes.swap(m_rx);
        return bytes;
    }
    QString ErrorText() const override { return QString(); }

private:
    bool m_bOpen = false;
    QByteArray m_rx;
};

class CQuietUi : public IUserInterface
{
public:
    void Message(const QString& text, MsgIcon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    void Ask(const QString&, MsgIcon, CYesNoAnswer answer) override { answer(true); }
    void ChooseFile(const SFileChoice&, CFileAnswer answer) override { answer(QString()); }
    void SetWaitText(const QString&) override {}
};

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Writes the NetConfig.ini of the run into the folder; false when it cannot.
bool WriteNetConfig(const QTemporaryDir& dir, const QByteArray& text)
{
    QFile file(dir.filePath(QLatin1String(NETCONFIG_INI)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return true;
}

// The program on COM1 at 9600 baud, with its files in the folder.
void SetUpCom1(CStratovueApp& app, const QTemporaryDir& dir)
{
    app.SetProgramFolder(dir.path());
    app.m_connConfig.m_nConnMode = CONN_DIRECT;
    app.m_connConfig.m_nComPort = 1;
    app.m_connConfig.m_nComBaudRate = 9600;
}

// Runs the event loop until the link has decoded its first reading or the time is up.
void WaitFirstReading(CInstrLink& link, int timeoutMs)
{
    QEventLoop loop;
    QObject::connect(&link, &CInstrLink::ReadingDecoded, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

struct SWindow
{
    double dWall; // seconds
    double dCpu;  // process CPU seconds
};

// Lets the link run for the given time and measures it.
SWindow RunWindow(int seconds)
{
    const double cpuStart = ProcessCpuSeconds();
    QElapsedTimer window;
    window.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return {window.elapsed() / 1000.0, ProcessCpuSeconds() - cpuStart};
}

void RunOne(int count, int seconds)
{
    QString bus;
    QByteArray netConfig;
    for (int i = 1; i <= count; ++i) {
        bus += QStringLiteral("[instrument]\naddress = %1\nmodel = KT7300.2\nuser = Bench%1\n"
                              "serial = %2\n")
                   .arg(i)
                   .arg(10000000 + i);
        netConfig += NetLine(FormatAddress(i), QStringLiteral("Bench%1").arg(i),
                             QString::number(10000000 + i))
                         .toLatin1()
                         .replace("\n", "\r\n");
    }
    CSimBus::SOptions options;
    options.bPaced = true;
    options.nBaud = 9600;
    options.nDelayMs = 10;
    CSimBus sim(bus, options);
    if (!sim.IsRunning()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.GetError()));
        return;
    }
    QTemporaryDir dir;
    if (!WriteNetConfig(dir, netConfig))
        return;

    CStratovueApp app;
    SetUpCom1(app, dir);
    app.m_settings.m_mapComDevices[1] = sim.GetDevicePath();
    CQuietUi ui;
    CQtSerialPort port;
    CInstrLink link(app, ui, port);

    int readings = 0;
    int forwarded = 0;
    QObject::connect(&link, &CInstrLink::ReadingDecoded,
                     [&](int, const QStringList&) { ++readings; });
    QObject::connect(&link, &CInstrLink::ReadingReceived,
                     [&](int, const QString&) { ++forwarded; });

    QElapsedTimer bringUp;
    bringUp.start();
    link.Connect();
    WaitFirstReading(link, 180000);
    const double bringUpSeconds = bringUp.elapsed() / 1000.0;

    QFile trace(link.TracePath());
    const qint64 traceStart = trace.size();
    readings = 0;
    const SWindow measured = RunWindow(seconds);
    const double wall = measured.dWall;
    const double cpu = measured.dCpu;

    // Reply lines handled in the window: the "Response:" lines the trace gained.
    int lines = 0;
    if (trace.open(QIODevice::ReadOnly)) {
        trace.seek(traceStart);
        lines = int(trace.readAll().count(" Response: "));
    }
    const double tickAllows = count >= 5 ? 5.0 : 1000.0 / (1000 / count);
    std::printf("%d instrument(s): bring-up %.1f s; %d readings in %.1f s = %.2f/s (send tick "
                "allows %.2f/s); %d reply lines; process CPU %.1f us per reply line (%.2f%% of "
                "one core)\n",
                count, bringUpSeconds, readings, wall, readings / wall, tickAllows, lines,
                lines ? cpu * 1e6 / lines : 0.0, cpu * 100.0 / wall);
    std::fflush(stdout);
    link.Disconnect();
}
// The link's own cost per reading (tick, send, line collection, decoding, storing into the
// window model, forwarding, trace lines), with the bus answering at once and the timers
// shortened a thousandfold.
void RunReplay(int count, int seconds)
{
    QTemporaryDir dir;
    QByteArray netConfig;
    for (int i = 1; i <= count; ++i)
        netConfig += "ADDR=" + FormatAddress(i).toLatin1() + ";USER=Bench;SERIAL=1\r\n";
    if (!WriteNetConfig(dir, netConfig))
        return;
    CStratovueApp app;
    SetUpCom1(app, dir);
    CQuietUi ui;
    CEchoPort port;
    CScaledClock clock(0.001);
    CInstrLink link(app, ui, port, clock);
    int readings = 0;
    QObject::connect(&link, &CInstrLink::ReadingDecoded,
                     [&](int, const QStringList&) { ++readings; });
    link.Connect();
    WaitFirstReading(link, 60000);
    readings = 0;
    const SWindow measured = RunWindow(seconds);
    const double wall = measured.dWall;
    const double cpu = measured.dCpu;
    std::printf("replayed, %d instrument(s): %d readings in %.1f s; %.1f us of processor time "
                "per reading handled\n",
                count, readings, wall, readings ? cpu * 1e6 / readings : 0.0);
    std::fflush(stdout);
    link.Disconnect();
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 60;
    QList<int> counts;
    for (int i = 2; i < args.size(); ++i)
        counts.append(args.at(i).toInt());
    if (counts.isEmpty())
        counts = {1, 4, 8};
    for (int count : counts)
        RunReplay(count, 5);
    for (int count : counts)
        RunOne(count, seconds);
    return 0;
}
