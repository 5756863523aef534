/*
 * Command-line entry point of the simulator. It parses the options into SSimOptions, gathers
 * instruments from an optional bus file and from repeated --instrument options, and hands them to
 * a CSimulator before running the Qt event loop. SIGINT and SIGTERM only write a byte to a
 * self-pipe watched by a QSocketNotifier, so the quit happens inside the event loop rather than
 * inside the handler. Usage errors exit with status 2 and setup failures with 1.
 */
#include "busfile.h"
#include "simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

// Only write() is called here, which may be used from a signal handler. Its result is ignored.
void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Returns the fallback when the option is absent. A value that is not a number or is negative,
// such as --delay abc, prints a message and exits with status 2.
int IntOption(const QCommandLineParser& parser, const char* name, int fallback)
{
    if (!parser.isSet(QLatin1String(name)))
        return fallback;
    bool ok = false;
    const int value = parser.value(QLatin1String(name)).toInt(&ok);
    if (!ok || value < 0) {
        std::fprintf(stderr, "stratovue-sim: --%s needs a number\n", name);
        std::exit(2);
    }
    return value;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stratovue-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays a bus of environmental transmitters on a pseudo-terminal."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("link"), QStringLiteral("Symlink to create for the program's port."),
         QStringLiteral("path")},
        {QStringLiteral("bus"), QStringLiteral("Bus file with [instrument] sections."),
         QStringLiteral("file")},
        {QStringLiteral("instrument"),
         QStringLiteral("One more instrument as key=value;key=value (repeatable)."),
         QStringLiteral("props")},
        {QStringLiteral("unpaced"), QStringLiteral("Answer at once instead of at line speed.")},
        {QStringLiteral("baud"), QStringLiteral("Pace at this speed, whatever the port says."),
         QStringLiteral("n")},
        {QStringLiteral("delay"), QStringLiteral("Delay before each answer (default 10)."),
         QStringLiteral("ms")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the readings' random walk (default 1)."),
         QStringLiteral("n")},
        {QStringLiteral("idle-exit"), QStringLiteral("Quit after this long without a frame."),
         QStringLiteral("s")},
        {QStringLiteral("run-time"), QStringLiteral("Quit after this long."), QStringLiteral("s")},
        {QStringLiteral("control"), QStringLiteral("Control fifo to create (besides stdin)."),
         QStringLiteral("path")},
        {QStringLiteral("quit-on-eof"), QStringLiteral("Quit when stdin closes.")},
        {QStringLiteral("verbose"), QStringLiteral("Trace frames and answers on stderr.")},
    });
    parser.process(app);

    SSimOptions options;
    options.strLink = parser.value(QStringLiteral("link"));
    // --link is the only required option.
    if (options.strLink.isEmpty()) {
        std::fprintf(stderr, "stratovue-sim: --link is required\n");
        return 2;
    }
    options.bPaced = !parser.isSet(QStringLiteral("unpaced"));
    options.nBaudOverride = IntOption(parser, "baud", 0);
    options.nDelayMs = IntOption(parser, "delay", 10);
    options.nIdleExitSecs = IntOption(parser, "idle-exit", 0);
    options.nRunTimeSecs = IntOption(parser, "run-time", 0);
    options.strControlFifo = parser.value(QStringLiteral("control"));
    options.bQuitOnEof = parser.isSet(QStringLiteral("quit-on-eof"));
    options.bVerbose = parser.isSet(QStringLiteral("verbose"));
    // The seed is non-negative, so the cast keeps its value.
    const quint32 seed = quint32(IntOption(parser, "seed", 1));

    std::vector<std::unique_ptr<CSimInstrument>> instruments;
    QString error;
    if (parser.isSet(QStringLiteral("bus")) &&
        !LoadBusFile(parser.value(QStringLiteral("bus")), seed, &instruments, &error)) {
        std::fprintf(stderr, "stratovue-sim: %s\n", qPrintable(error));
        return 2;
    }
    // Command-line instruments come after the bus-file ones, and their seeds continue the same
    // index. With two file instruments, the first --instrument uses InstrumentSeed(seed, 2).
    for (const QString& props : parser.values(QStringLiteral("instrument"))) {
        auto p = std::make_unique<CSimInstrument>(InstrumentSeed(seed, int(instruments.size())));
        if (!p->SetProperties(props, &error)) {
            std::fprintf(stderr, "stratovue-sim: --instrument: %s\n", qPrintable(error));
            return 2;
        }
        instruments.push_back(std::move(p));
    }

    CSimulator simulator(options);
    for (auto& p : instruments) {
        // Ownership moves to the simulator. Any refusal stops startup with status 2.
        if (!simulator.AddInstrument(std::move(p), &error)) {
            std::fprintf(stderr, "stratovue-sim: %s\n", qPrintable(error));
            return 2;
        }
    }

    // The pipe exists before the handlers are installed, so OnSignal never writes to descriptor
    // -1.
    if (::pipe(g_signalPipe) != 0)
        return 1;
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Writing to a closed peer then fails with an error instead of killing the process. Reading
    // stdin from the background no longer stops the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);

    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "stratovue-sim: %s\n", qPrintable(error));
        return 1;
    }
    const int rc = app.exec();
    // Stop runs after the event loop returns, whatever ended it.
    simulator.Stop();
    return rc;
}
