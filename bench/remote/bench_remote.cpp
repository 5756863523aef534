// bench_remote [readings] [counts...]: for each number of clients (default 1 10 99), the time
// from a reading handed to the server (as the link hands over a reply line) to the arrival of
// its "RD_CH" message at each client, p50 and p99 over every client and reading. Clients are
// separate processes with plain blocking sockets, as remote copies of the program would be.
// Then the server's memory while one client has stopped reading and readings keep coming.
#include "app/stratovueapp.h"
#include "monitor/displayinstr.h"
#include "remote/remoteprotocol.h"
#include "remote/socketserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Reads the monotonic clock in nanoseconds. The parent and the forked clients read the same clock,
// so an arrival time minus a send time taken in different processes is a valid latency.
qint64 NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Tries to connect up to 2000 times, 5 ms apart, because clients are forked before the server
// listens. Each attempt uses a new socket, and the failed one is closed. Returns the descriptor,
// or -1 after the last attempt.
int ConnectLoopback(quint16 port)
{
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        ::usleep(5000);
    }
    return -1;
}

// A client process: greeting, READ_CH, then the arrival time of every reading by its number.
[[noreturn]] void RunClient(quint16 port, int readings, const QByteArray& outPath)
{
    const int fd = ConnectLoopback(port);
    // _exit ends the child without running the atexit handlers and static destructors it inherited
    // from the parent. With no file written, the parent counts all of this client's readings as
    // missing.
    if (fd < 0)
        ::_exit(1);
    // One slot per reading number, where 0 means not yet arrived. The whole vector is written out
    // at the end, so the file holds readings × 8 bytes.
    std::vector<qint64> arrival(size_t(readings), 0);
    std::string data;
    char buffer[4096];
    int got = 0;
    while (got < readings) {
        // End of stream or an error ends the loop early, and the slots not yet filled stay 0.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        // One timestamp is taken per read, so every message completed by that read shares it.
        const qint64 now = NowNs();
        data.append(buffer, size_t(n));
        size_t end = 0;
        // Messages end in "&&". An incomplete tail stays in data until a later read completes it.
        while ((end = data.find("&&")) != std::string::npos) {
            const std::string message = data.substr(0, end);
            data.erase(0, end + 2);
            // The number after the 8-character "CONN:OK:" prefix is sent back as a READ_CH
            // request; e.g. "CONN:OK:3" produces "READ_CH#ID=3&&".
            if (message.rfind("CONN:OK:", 0) == 0) {
                const std::string request =
                    "READ_CH#ID=" + std::to_string(std::atoi(message.c_str() + 8)) + "&&";
                [[maybe_unused]] const ssize_t w = ::write(fd, request.data(), request.size());
            } else if (message.rfind("RD_CH#ID=", 0) == 0) {
                // The search starts at 6, past the '#' at index 5 of the prefix, so it finds the
                // next '#'. atoi reads the digits after it; for "RD_CH#ID=0#12$45.2" this gives
                // 12.
                const size_t hash = message.find('#', 6);
                const int seq = std::atoi(message.c_str() + hash + 1);
                // Out-of-range numbers and repeats are ignored, so got counts distinct readings
                // and only the first arrival is kept.
                if (seq >= 0 && seq < readings && arrival[size_t(seq)] == 0) {
                    arrival[size_t(seq)] = now;
                    ++got;
                }
            }
        }
    }
    FILE* out = std::fopen(outPath.constData(), "wb");
    if (out) {
        std::fwrite(arrival.data(), sizeof(qint64), arrival.size(), out);
        std::fclose(out);
    }
    ::close(fd);
    ::_exit(0);
}

// Nearest-rank percentile on a sorted copy, at index min(size−1, floor(p·size)). With 400 values,
// p = 0.99 picks index 396, and p = 1.0 clamps to 399, the maximum. Empty input gives 0.
qint64 Percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size())));
    return values[index];
}

// Returns the number after "VmRSS:", which the kernel reports in kB. Returns 0 when the file is
// unreadable or the line is absent.
long RssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Waits while handling events in slices of at most 1 ms, so the server's sockets keep being served
// during the pause.
void WaitMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// One server in this process with one instrument (address 7, Celsius).
struct SServer
{
    SServer()
    {
        app.SetProgramFolder(dir.path());
        CInstrStatus record;
        record.m_strAddress = QStringLiteral("007");
        app.m_instrWindows.Create(7)->m_nTempUnit = TEMP_UNIT_CELSIUS;
        app.m_aInstrStatus.Add(record);
    }
    // Members are destroyed in reverse order, so the temporary folder outlives app, which was
    // given its path.
    QTemporaryDir dir;
    CStratovueApp app;
};

void LatencyRun(int clients, int readings)
{
    // The port is found by listening on any free port with a throwaway server that closes at the
    // end of the block. The forked clients need the number before the real server exists.
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    QTemporaryDir out;
    std::vector<pid_t> children;
    for (int c = 0; c < clients; ++c) {
        // Clients are forked before SServer and CRemoteServer are built, so the children hold none
        // of the server's state. They keep retrying until the server listens.
        const pid_t pid = ::fork();
        if (pid == 0)
            RunClient(port, readings, out.filePath(QString::number(c)).toLocal8Bit());
        children.push_back(pid);
    }
    SServer server;
    server.app.m_nServerPort = port;
    CRemoteServer remote(server.app);
    remote.Start();
    QElapsedTimer wait;
    wait.start();
    // Waits up to 30 s until WantsReadings holds for every index 0 .. clients−1, then 100 ms more.
    auto allWant = [&] {
        for (int c = 0; c < clients; ++c)
            if (!remote.WantsReadings(c))
                return false;
        return true;
    };
    while (!allWant() && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    WaitMs(100);

    // Send times are indexed by sequence number, like the clients' arrival slots.
    std::vector<qint64> sent(size_t(readings), 0);
    std::vector<qint64> fanOut;
    for (int seq = 0; seq < readings; ++seq) {
        // The sequence number is the line's first field, which each client parses back out.
        const QString line = QString::number(seq) + QStringLiteral("$45.2$8.1$6.7$9.4$1013.2$$$");
        sent[size_t(seq)] = NowNs();
        // fanOut is the time ForwardReading itself takes, the server side alone.
        remote.ForwardReading(0, line);
        fanOut.push_back(NowNs() - sent[size_t(seq)]);
        // Well inside the bus's 200 ms tick, so one reading is out before the next.
        WaitMs(5);
    }
    std::vector<qint64> latency;
    // Each client exits after it has every reading or when its socket ends, so these waits return
    // before the files are read.
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    // An unreadable file counts all of a client's readings as missing, and a zero slot counts one.
    int missing = 0;
    for (int c = 0; c < clients; ++c) {
        QFile file(out.filePath(QString::number(c)));
        if (!file.open(QIODevice::ReadOnly)) {
            missing += readings;
            continue;
        }
        const QByteArray bytes = file.readAll();
        const auto* arrival = reinterpret_cast<const qint64*>(bytes.constData());
        // The bound seq * 8 < size keeps reads inside a short file.
        for (int seq = 0; seq < readings && seq * 8 < bytes.size(); ++seq) {
            if (arrival[seq] == 0)
                ++missing;
            else
                latency.push_back(arrival[seq] - sent[size_t(seq)]);
        }
    }
    remote.Stop();
    std::printf("%3d clients: p50 %7.1f us  p99 %7.1f us  max %7.1f us  (%zu samples, %d "
                "missing); the server's own fan-out p50 %6.1f us p99 %6.1f us\n",
                clients, Percentile(latency, 0.50) / 1000.0, Percentile(latency, 0.99) / 1000.0,
                Percentile(latency, 1.0) / 1000.0, latency.size(), missing,
                Percentile(fanOut, 0.50) / 1000.0, Percentile(fanOut, 0.99) / 1000.0);
    std::fflush(stdout);
}

// Port 0 lets the server choose one, which ListeningPort reports. The client sends READ_CH and
// never reads, so output to it piles up in the server.
void StalledClientRun(int readings)
{
    SServer server;
    server.app.m_nServerPort = 0;
    CRemoteServer remote(server.app);
    remote.Start();
    const int fd = ConnectLoopback(remote.ListeningPort());
    const char request[] = "READ_CH#ID=0&&";
    // sizeof − 1 leaves out the array's terminating NUL.
    [[maybe_unused]] const ssize_t w = ::write(fd, request, sizeof request - 1);
    while (!remote.WantsReadings(0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const long rssBefore = RssKb();
    qint64 peak = 0;
    int sentWhileConnected = 0;
    for (int i = 0; i < readings; ++i) {
        remote.ForwardReading(0, QStringLiteral("21.5$45.2$8.1$6.7$9.4$1013.2$0.35$68.9$"));
        // The peak of PendingOutput is compared with OUTPUT_LIMIT in the report.
        // sentWhileConnected counts the readings offered while IsClientLive(0) still held.
        peak = std::max(peak, remote.PendingOutput());
        if (remote.IsClientLive(0))
            ++sentWhileConnected;
        // Events are handled every 256 readings, so the server gets the chance to write to and
        // judge the socket during the run.
        if (i % 256 == 0)
            QCoreApplication::processEvents();
    }
    const long rssAfter = RssKb();
    std::printf("stalled client: %d readings offered, dropped after %d; peak bytes held by the "
                "program %lld (cap %lld); RSS %ld kB -> %ld kB\n",
                readings, sentWhileConnected, static_cast<long long>(peak),
                static_cast<long long>(OUTPUT_LIMIT), rssBefore, rssAfter);
    ::close(fd);
    remote.Stop();
}
} // namespace

int main(int argc, char* argv[])
{
    int readings = 400;
    std::vector<int> counts;
    // The first argument is the reading count, at least 1, and every later argument is a client
    // count.
    for (int i = 1; i < argc; ++i) {
        if (i == 1)
            readings = std::max(1, std::atoi(argv[i]));
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty())
        counts = {1, 10, 99};
    // Client processes use plain system calls only after the fork.
    std::printf("reading to RD_CH at the client, %d readings each run\n", readings);
    for (int clients : counts) {
        int argcApp = 1;
        // Each run gets a new application object, built after the previous one was destroyed at
        // the end of the last iteration. argcApp = 1 passes only the program name. argcApp lives
        // in the same scope, because the constructor keeps a reference to it.
        QCoreApplication app(argcApp, argv);
        LatencyRun(clients, readings);
    }
    int argcApp = 1;
    QCoreApplication app(argcApp, argv);
    // The stalled-client run always offers 100000 readings, whatever the readings argument says.
    StalledClientRun(100000);
    return 0;
}
