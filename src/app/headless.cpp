#include "app/headless.h"

#include "app/mqttstart.h"
#include "app/stratovueapp.h"
#include "base/userinterface.h"
#include "link/instrlink.h"
#include "link/portreconnect.h"
#include "link/qtserialport.h"
#include "logging/headlesslogger.h"
#include "monitor/displayinstr.h"
#include "mqtt/mqttpublisher.h"
#include "remote/remoteheadless.h"
#include "remote/remotemonitor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    // Only async-signal-safe work here: the event loop picks the byte up.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

const char* IconTag(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return "INFO";
    case MsgIcon::Exclamation:
        return "WARNING";
    case MsgIcon::Error:
        return "ERROR";
    case MsgIcon::Question:
        return "QUESTION";
    case MsgIcon::None:
        break;
    }
    return "MESSAGE";
}

// Single-line form of a message for the terminal and for logs that keep one event a line.
QByteArray OneLine(const QString& text)
{
    QString line = text;
    // There is no Connect to choose on the terminal: a lost port ends the run (exit code 2).
    line.replace(QLatin1String("until the next Connect."),
                 QLatin1String("and Stratovue stops (exit code 2) so that it can be started "
                               "again."));
    line.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    line.replace(QLatin1Char('\n'), QLatin1String(" | "));
    line.replace(QLatin1Char('\r'), QLatin1String(" | "));
    return line.toLocal8Bit();
}

// "[ERROR] text": a text that starts with its own level word ("ERROR: ", "WARNING :", ...)
// takes its tag from that word instead of repeating it; others are tagged by their icon.
QByteArray Tagged(const QString& text, MsgIcon icon)
{
    static const QRegularExpression level(QStringLiteral("^(ERROR|WARNING)\\s*:\\s*"));
    const QRegularExpressionMatch m = level.match(text);
    if (!m.hasMatch())
        return QByteArray("[") + IconTag(icon) + "] " + OneLine(text);
    return "[" + m.captured(1).toLatin1() + "] " + OneLine(text.mid(m.capturedLength()));
}

// The terminal as the user interface: messages and questions go to stderr, tagged with
// their level; questions are answered with the default chosen on the command line.
class CHeadlessUi : public IUserInterface
{
public:
    explicit CHeadlessUi(bool answer) : m_bAnswer(answer) {}

    void Message(const QString& text, MsgIcon icon) override
    {
        std::fprintf(stderr, "%s\n", Tagged(text, icon).constData());
        std::fflush(stderr);
    }
    void Ask(const QString& text, MsgIcon icon, CYesNoAnswer answer) override
    {
        std::fprintf(stderr, "%s -> %s\n", Tagged(text, icon).constData(),
                     m_bAnswer ? "Yes" : "No");
        std::fflush(stderr);
        answer(m_bAnswer);
    }
    void ChooseFile(const SFileChoice&, CFileAnswer answer) override { answer(QString()); }
    void SetWaitText(const QString& text) override
    {
        if (!text.isEmpty())
            std::fprintf(stderr, "[WAIT] %s\n", OneLine(text).constData());
    }

private:
    bool m_bAnswer;
};

// The columns of a reading line, also printed as the first line of stdout.
const char kReadingHeader[] = "time\taddress\tunit\ttemperature\thumidity_%\thumidity_g/m3"
                              "\tmixing_ratio_g/Kg\tdew_point\tpressure_mBar\tair_speed_m/s"
                              "\tair_speed_ft/min";

} // namespace

QByteArray HeadlessReadingLine(const QDateTime& time, int address, int tempUnit,
                               const QStringList& fields)
{
    QByteArray line = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    line += '\t' + FormatAddress(address).toLatin1();
    line += tempUnit == 0 ? "\tC" : tempUnit == 1 ? "\tF" : "\t";
    for (const QString& field : fields)
        line += '\t' + field.trimmed().toLatin1();
    return line;
}

int RunHeadless(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Stratovue"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stratovue watches the transmitters of one serial bus.\n"
        "Without --headless the main window opens (--connect: connect at once).\n"
        "With --headless Stratovue connects with the settings files of the current folder\n"
        "(Connection.ini, Stratovue.ini, NetConfig.ini) and runs without a window. Readings go\n"
        "to stdout, one line each, tab-separated, after a line naming the columns:\n"
        "  time (local, ISO 8601), address, unit of temperature and dew point (C or F),\n"
        "  temperature, humidity %, humidity g/m3, mixing ratio g/Kg, dew point,\n"
        "  pressure mBar, air speed m/s, air speed ft/min\n"
        "Empty columns are channels the model lacks; _err, _ofl, _und are the instrument's own\n"
        "status texts. Messages go to stderr, one line each: [ERROR], [WARNING], [INFO],\n"
        "[STATUS], [INSTRUMENT], [WAIT]; a question ends in -> Yes or -> No, the answer given.\n"
        "\n"
        "Exit codes:\n"
        "  0  clean stop (Ctrl+C, SIGTERM, the end of --run-seconds or of --log-until)\n"
        "  1  ended by the user's answer to a question (--yes / --no)\n"
        "  2  the serial port or the settings failed (settings files, command line)"));
    parser.addHelpOption();
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Run without a window."));
    const QCommandLineOption yesOption(QStringLiteral("yes"),
                                       QStringLiteral("Answer Yes to every question."));
    const QCommandLineOption noOption(QStringLiteral("no"),
                                      QStringLiteral("Answer No to every question (default)."));
    const QCommandLineOption runOption(
        QStringLiteral("run-seconds"),
        QStringLiteral("Print the readings of N seconds from the first one, then disconnect and "
                       "exit 0."),
        QStringLiteral("N"));
    const QCommandLineOption rawOption(
        QStringLiteral("raw"), QStringLiteral("Readings as the bus sends them, without time, unit "
                                              "or column line: address<TAB>f0<TAB>...<TAB>f7."));
    const QCommandLineOption connectOption(
        QStringLiteral("connect"), QStringLiteral("With the window: connect as soon as it opens."));
    parser.addOptions({headlessOption, yesOption, noOption, runOption, rawOption, connectOption});
    AddHeadlessLogOptions(parser);
    // A command line that cannot be run is a settings failure (2), not a user's answer (1).
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "[ERROR] %s (see --help)\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    SHeadlessLogOptions logOptions;
    QString logError;
    if (!ReadHeadlessLogOptions(parser, QDateTime::currentDateTime(), &logOptions, &logError)) {
        std::fprintf(stderr, "[ERROR] %s (see --help)\n", qPrintable(logError));
        return 2;
    }

    // No is the default: it keeps NetConfig.ini as it is when instruments are missing.
    CHeadlessUi ui(parser.isSet(yesOption) && !parser.isSet(noOption));
    CStratovueApp stratovue;
    stratovue.InitInstance(ui);
    CQtSerialPort port;
    CInstrLink link(stratovue, ui, port);
    const std::unique_ptr<CRemoteMonitor> remote = StartHeadlessRemote(stratovue, link, ui);
    const std::unique_ptr<CMqttPublisher> mqtt = StartMqtt(stratovue, link, ui);
    if (mqtt) {
        QObject::connect(&mqtt->Client(), &CMqttClient::Information, &app, [](const QString& text) {
            std::fprintf(stderr, "[INFO] %s\n", OneLine(text).constData());
        });
        QObject::connect(&mqtt->Client(), &CMqttClient::Problem, &app, [](const QString& text) {
            std::fprintf(stderr, "[WARNING] %s\n", OneLine(text).constData());
        });
    }

    const bool raw = parser.isSet(rawOption);
    if (!raw)
        std::fprintf(stdout, "%s\n", kReadingHeader);
    int runSeconds = 0;
    if (parser.isSet(runOption)) {
        bool ok = false;
        runSeconds = parser.value(runOption).toInt(&ok);
        if (!ok || runSeconds <= 0) {
            std::fprintf(stderr, "[ERROR] --run-seconds needs a whole number above 0.\n");
            return 2;
        }
    }
    QTimer runTimer;
    runTimer.setSingleShot(true);
    bool runStarted = false;
    QObject::connect(
        &link, &CInstrLink::ReadingDecoded, &app, [&](int address, const QStringList& fields) {
            QByteArray line;
            if (raw) {
                line = FormatAddress(address).toLatin1();
                for (const QString& field : fields)
                    line += '\t' + field.toLatin1();
            } else {
                const int index = stratovue.m_aInstrStatus.FindByAddress(address);
                const CInstrStatus record =
                    index >= 0 ? stratovue.m_aInstrStatus.GetAt(index) : CInstrStatus();
                const CDisplayInstr* window = link.Windows().Find(address);
                const TemperatureUnit unit = window ? window->m_nTempUnit : record.m_nTempUnit;
                line = HeadlessReadingLine(QDateTime::currentDateTime(), address, unit, fields);
            }
            std::fprintf(stdout, "%s\n", line.constData());
            std::fflush(stdout);
            // The N seconds are N seconds of readings, however long the scan took.
            if (runSeconds > 0 && !runStarted) {
                runStarted = true;
                runTimer.start(runSeconds * 1000);
            }
        });
    QObject::connect(&link, &CInstrLink::OfflineWarning, &app,
                     [&ui](const QString& text) { ui.Message(text, MsgIcon::Exclamation); });
    QObject::connect(&link, &CInstrLink::ConnectionStatusChanged, &app,
                     [](const QString& text, std::uint32_t, std::uint32_t) {
                         std::fprintf(stderr, "[STATUS] %s\n", OneLine(text).constData());
                     });
    QObject::connect(&link, &CInstrLink::InstrumentRowAdded, &app,
                     [](const QString& address, const QString& user, const QString& serial) {
                         std::fprintf(
                             stderr, "[INSTRUMENT] %s\t%s\t%s\n", address.toLocal8Bit().constData(),
                             user.toLocal8Bit().constData(), serial.toLocal8Bit().constData());
                     });
    QObject::connect(&link, &CInstrLink::MainTitleChanged, &app, [](const QString& title) {
        std::fprintf(stderr, "[TITLE] %s\n", title.toLocal8Bit().constData());
    });
    if (stratovue.m_settings.m_bAutoReconnect) {
        // The link waits for the device by itself; the terminal hears when and what of.
        QObject::connect(&link, &CInstrLink::PortLost, &app, [&link, &stratovue, &ui]() {
            ui.Message(QStringLiteral("Serial port COM%1 lost: trying to open %2 again every "
                                      "%3 s.")
                           .arg(stratovue.m_connConfig.m_nComPort)
                           .arg(link.Reconnect().Device())
                           .arg(RECONNECT_PERIOD_MS / 1000),
                       MsgIcon::Exclamation);
        });
        QObject::connect(&link.Reconnect(), &CPortReconnect::Reopened, &app,
                         [&stratovue, &ui](const QString& device) {
                             ui.Message(QStringLiteral("Serial port COM%1 is back (%2): polling "
                                                       "resumes.")
                                            .arg(stratovue.m_connConfig.m_nComPort)
                                            .arg(device),
                                        MsgIcon::Information);
                         });
    } else {
        // Without a window nothing could be done with the lost port but wait: leave with an
        // error so a supervisor can start the program again.
        QObject::connect(&link, &CInstrLink::PortLost, &app, [&app]() { app.exit(2); });
    }
    // No instrument answered: the link closed the port again and has nothing left to do.
    QObject::connect(&link, &CInstrLink::ScanFinished, &app, [&app](int instruments) {
        if (instruments == 0)
            app.exit(2);
    });

    int exitCode = 0;
    std::unique_ptr<CHeadlessLogger> logger;
    if (logOptions.bEnabled)
        logger = std::make_unique<CHeadlessLogger>(stratovue, link, ui, logOptions);
    auto stop = [&]() {
        // Blocks are written whole between events, so the file ends with a whole block.
        if (logger)
            logger->End();
        link.Disconnect();
        app.exit(exitCode);
    };
    if (logger) {
        QObject::connect(logger.get(), &CHeadlessLogger::Finished, &app, stop);
        logger->Begin();
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("socketpair");
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&]() {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        stop();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    QObject::connect(&runTimer, &QTimer::timeout, &app, stop);
    QTimer::singleShot(0, &link, [&]() {
        // The serial link and the network client run without a window; anything else would
        // wait for ever.
        const ConnMode mode = stratovue.m_connConfig.m_nConnMode;
        if (mode != CONN_DIRECT && mode != CONN_CLIENT) {
            ui.Message(mode == CONN_UNSET
                           ? QStringLiteral("ERROR: Connection.ini names no connection "
                                            "mode: set up Direct to COM first.")
                           : QStringLiteral("ERROR: Connection mode %1 cannot run "
                                            "headless: only Direct to COM (0) and "
                                            "Network (1) can.")
                                 .arg(int(mode)),
                       MsgIcon::Error);
            app.exit(2);
            return;
        }
        link.Connect();
        // A port that does not open leaves nothing to do but wait: leave with the same code
        // as a lost port, so a supervisor can try again once the adapter is there.
        if (stratovue.m_connConfig.m_nConnMode == CONN_DIRECT && !port.IsOpen())
            app.exit(2);
    });
    const int result = app.exec();

    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    return result;
}
