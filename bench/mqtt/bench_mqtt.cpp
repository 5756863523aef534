// bench_mqtt [seconds] [scale]: MQTT publishing against a Mosquitto broker of its own on a
// loopback port, with four instruments on a simulated 9600 baud bus paced at line speed; the
// link's periods multiplied by `scale` (default 1: as in production).
//   1. processor time per published reading (state and channel topics), broker up;
//   2. latency from the reply line (the link's ReadingReceived) to a subscriber's receipt,
//      p50 and p99;
//   3. readings per second with MQTT off, the broker up, down, and flapping (stopped and
//      started again every two seconds), each as a ratio to MQTT off.
// Each phase of part 3 runs `seconds` (default 60); a rate is taken from the first to the last
// reading of the phase, so that it does not depend on where the window cuts the cycle. The
// flapping broker is stopped and started by a thread of its own, so that the bench's event
// loop waits for nothing but the bus.
#include "app/stratovueapp.h"
#include "link/instrlink.h"
#include "link/qtserialport.h"
#include "mqtt/mqttpublisher.h"
#include "registry/netconfig.h"
#include "scaledclock.h"
#include "scriptedui.h"
#include "simbus.h"
#include "testbroker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mosquitto.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {
double ProcessCpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A libmosquitto subscriber on the library's own thread: the receipt time of every state
// message.
class CStateSubscriber
{
public:
    explicit CStateSubscriber(int port)
    {
        m_pMosq = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(m_pMosq,
                                       [](mosquitto*, void* self, const mosquitto_message* m) {
                                           if (QByteArray(m->topic).endsWith("/state")) {
                                               auto* me = static_cast<CStateSubscriber*>(self);
                                               std::lock_guard<std::mutex> lock(me->m_mutex);
                                               me->m_received.push_back(NowNs());
                                           }
                                       });
        mosquitto_connect(m_pMosq, "127.0.0.1", port, 30);
        mosquitto_subscribe(m_pMosq, nullptr, "bench/#", 0);
        mosquitto_loop_start(m_pMosq);
    }
    ~CStateSubscriber()
    {
        mosquitto_disconnect(m_pMosq);
        mosquitto_loop_stop(m_pMosq, false);
        mosquitto_destroy(m_pMosq);
    }
    std::vector<qint64> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_received, {});
    }

private:
    mosquitto* m_pMosq;
    std::mutex m_mutex;
    std::vector<qint64> m_received;
};

struct SBench
{
    CSimBus sim;
    QTemporaryDir dir;
    CStratovueApp app;
    CScriptedUi ui;
    CQtSerialPort port;
    CScaledClock clock;
    std::unique_ptr<CInstrLink> link;
    int nReadings = 0;
    qint64 nFirstNs = 0;
    qint64 nLastNs = 0;

    SBench(const QString& bus, double scale) : sim(bus, Paced()), clock(scale)
    {
        app.SetProgramFolder(dir.path());
        app.m_connConfig.m_nConnMode = CONN_DIRECT;
        app.m_connConfig.m_nComPort = 1;
        app.m_connConfig.m_nComBaudRate = 9600;
        app.m_settings.m_mapComDevices[1] = sim.GetDevicePath();
        link = std::make_unique<CInstrLink>(app, ui, port, clock);
        QObject::connect(link.get(), &CInstrLink::ReadingDecoded, [this](int, const QStringList&) {
            nLastNs = NowNs();
            if (nReadings++ == 0)
                nFirstNs = nLastNs;
        });
    }
    static CSimBus::SOptions Paced()
    {
        CSimBus::SOptions options;
        options.bPaced = true;
        options.nBaud = 9600;
        options.nDelayMs = 10;
        return options;
    }
};

// Stops and starts a broker on the configuration of `broker` every two seconds, from a
// thread of its own, with a process it starts itself.
class CFlapper
{
public:
    explicit CFlapper(const CTestBroker& broker)
        : m_config((broker.Folder() + QStringLiteral("/mosquitto.conf")).toLocal8Bit())
    {
        m_thread = std::thread([this]() {
            pid_t pid = -1;
            while (!m_bStop) {
                if (pid > 0) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                    pid = -1;
                } else {
                    char* args[] = {const_cast<char*>("mosquitto"), const_cast<char*>("-c"),
                                    m_config.data(), nullptr};
                    posix_spawn_file_actions_t quiet;
                    posix_spawn_file_actions_init(&quiet);
                    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
                    posix_spawnp(&pid, "mosquitto", &quiet, nullptr, args, environ);
                    posix_spawn_file_actions_destroy(&quiet);
                }
                for (int i = 0; i < 20 && !m_bStop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        });
    }
    ~CFlapper()
    {
        m_bStop = true;
        m_thread.join();
    }

private:
    QByteArray m_config;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

double Percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(p * double(values.size())))) / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const double scale = argc > 2 ? std::max(0.01, atof(argv[2])) : 1.0;
    QString bus;
    QByteArray netConfig;
    for (int i = 1; i <= 4; ++i) {
        bus += QStringLiteral("[instrument]\naddress = %1\nmodel = KT7300.2\nuser = Bench%1\n"
                              "serial = %2\n")
                   .arg(i)
                   .arg(10000000 + i);
        netConfig += QStringLiteral("ADDR=%1;USER=Bench%2;SERIAL=%3\r\n")
                         .arg(FormatAddress(i))
                         .arg(i)
                         .arg(10000000 + i)
                         .toLatin1();
    }
    CTestBroker broker;
    if (!broker.Start()) {
        std::fprintf(stderr, "mosquitto: %s\n", qPrintable(broker.GetError()));
        return 1;
    }
    SBench bench(bus, scale);
    if (!bench.sim.IsRunning()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(bench.sim.GetError()));
        return 1;
    }
    QFile file(bench.dir.filePath(QLatin1String(NETCONFIG_INI)));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(netConfig);
    file.close();

    // Part 3 first, MQTT off: the reference rate.
    auto connect = [&]() {
        bench.nReadings = 0;
        bench.link->Connect();
        while (bench.nReadings == 0)
            RunFor(100);
        RunFor(1000);
    };
    connect();
    auto rate = [&](int ms) {
        bench.nReadings = 0;
        RunFor(ms);
        return bench.nReadings > 1
                   ? (bench.nReadings - 1) * 1e9 / double(bench.nLastNs - bench.nFirstNs)
                   : 0.0;
    };
    const double offRate = rate(seconds * 1000);

    SMqttOptions options;
    options.strHost = QStringLiteral("127.0.0.1");
    options.nPort = broker.Port();
    options.strPrefix = QStringLiteral("bench/pc");
    CSystemClock systemClock;
    auto client = std::make_unique<CMqttClient>(options, systemClock);
    QString error;
    if (!client->Start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    CMqttPublisher publisher(bench.app, *bench.link, std::move(client), options.strPrefix, false,
                             systemClock);
    CMqttClient& mqtt = publisher.Client();
    CStateSubscriber subscriber(broker.Port());
    RunFor(1000);

    // Part 2 and the rate with the broker up: reply line times against receipt times.
    std::vector<qint64> lines;
    const QMetaObject::Connection stamp =
        QObject::connect(bench.link.get(), &CInstrLink::ReadingReceived,
                         [&](int, const QString&) { lines.push_back(NowNs()); });
    subscriber.Take();
    const double upRate = rate(seconds * 1000);
    RunFor(300);
    QObject::disconnect(stamp);
    const std::vector<qint64> received = subscriber.Take();
    std::vector<qint64> latency;
    for (size_t i = 0; i < std::min(lines.size(), received.size()); ++i)
        latency.push_back(received.at(i) - lines.at(i));

    // Part 1: the publisher's own processor time per reading, the bus left out: readings
    // emitted as the link emits them, with the broker taking them.
    bench.link->Disconnect();
    RunFor(500);
    const int cpuReadings = 20000;
    const QStringList fields = {"21.4", "45.2", "8.5", "7.1", "9.3", "1013.2", "0.41", "81"};
    const qint64 sentBefore = mqtt.SentCount();
    const double cpuStart = ProcessCpuSeconds();
    for (int i = 0; i < cpuReadings; ++i) {
        Q_EMIT bench.link->ReadingDecoded(1 + i % 4, fields);
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    while (mqtt.QueuedCount() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double cpuPerReading = (ProcessCpuSeconds() - cpuStart) * 1e6 / cpuReadings;
    const qint64 sent = mqtt.SentCount() - sentBefore;

    connect();
    // The broker down, then flapping.
    broker.Kill();
    RunFor(500);
    const double downRate = rate(seconds * 1000);
    double flapRate = 0.0;
    {
        CFlapper flapper(broker);
        flapRate = rate(seconds * 1000);
    }

    std::printf("processor time per published reading: %.1f us (%lld messages for %d readings, "
                "state + 7 channels)\n",
                cpuPerReading, static_cast<long long>(sent), cpuReadings);
    std::printf("reply line -> subscriber: p50 %.2f ms, p99 %.2f ms (%zu readings)\n",
                Percentile(latency, 0.50), Percentile(latency, 0.99), latency.size());
    std::printf("readings per second: MQTT off %.1f; broker up %.1f (%.3f); down %.1f (%.3f); "
                "flapping %.1f (%.3f)\n",
                offRate, upRate, upRate / offRate, downRate, downRate / offRate, flapRate,
                flapRate / offRate);
    std::printf("queue at the end: %d waiting, %lld dropped\n", mqtt.QueuedCount(),
                static_cast<long long>(mqtt.DroppedCount()));
    bench.link->Disconnect();
    return 0;
}
