#include "app/headless.h"

#include "app/stratovueapp.h"
#include "base/userinterface.h"
#include "link/instrlink.h"
#include "link/qtserialport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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
    line.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    line.replace(QLatin1Char('\n'), QLatin1String(" | "));
    line.replace(QLatin1Char('\r'), QLatin1String(" | "));
    return line.toLocal8Bit();
}

// The terminal as the user interface: messages and questions go to stderr, tagged with
// their icon kind; questions are answered with the default chosen on the command line.
class CHeadlessUi : public IUserInterface
{
public:
    explicit CHeadlessUi(bool answer) : m_bAnswer(answer) {}

    void Message(const QString& text, MsgIcon icon) override
    {
        std::fprintf(stderr, "[%s] %s\n", IconTag(icon), OneLine(text).constData());
        std::fflush(stderr);
    }
    bool Ask(const QString& text, MsgIcon icon) override
    {
        std::fprintf(stderr, "[%s] %s -> %s\n", IconTag(icon), OneLine(text).constData(),
                     m_bAnswer ? "Yes" : "No");
        std::fflush(stderr);
        return m_bAnswer;
    }
    QString ChooseFile(const SFileChoice&) override { return QString(); }
    void SetWaitText(const QString& text) override
    {
        if (!text.isEmpty())
            std::fprintf(stderr, "[WAIT] %s\n", OneLine(text).constData());
    }

private:
    bool m_bAnswer;
};

} // namespace

int RunHeadless(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Stratovue"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs Connect with the settings files of the current folder, without a window.\n"
        "Readings go to stdout as address<TAB>field0<TAB>...<TAB>field7; messages to stderr."));
    parser.addHelpOption();
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Run without a window."));
    const QCommandLineOption yesOption(QStringLiteral("yes"),
                                       QStringLiteral("Answer Yes to every question."));
    const QCommandLineOption noOption(QStringLiteral("no"),
                                      QStringLiteral("Answer No to every question (default)."));
    const QCommandLineOption runOption(QStringLiteral("run-seconds"),
                                       QStringLiteral("Disconnect and exit after N seconds."),
                                       QStringLiteral("N"));
    parser.addOptions({headlessOption, yesOption, noOption, runOption});
    parser.process(app);

    // No is the default: it keeps NetConfig.ini as it is when instruments are missing.
    CHeadlessUi ui(parser.isSet(yesOption) && !parser.isSet(noOption));
    CStratovueApp stratovue;
    stratovue.InitInstance(ui);
    CQtSerialPort port;
    CInstrLink link(stratovue, ui, port);

    QObject::connect(&link, &CInstrLink::ReadingDecoded, &app,
                     [](int address, const QStringList& fields) {
                         QByteArray line = FormatAddress(address).toLatin1();
                         for (const QString& field : fields)
                             line += '\t' + field.toLatin1();
                         std::fprintf(stdout, "%s\n", line.constData());
                         std::fflush(stdout);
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
    // Without a window nothing could be done with the lost port but wait: leave with an
    // error so a supervisor can start the program again.
    QObject::connect(&link, &CInstrLink::PortLost, &app, [&app]() { app.exit(2); });

    int exitCode = 0;
    auto stop = [&]() {
        link.Disconnect();
        app.exit(exitCode);
    };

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

    if (parser.isSet(runOption)) {
        bool ok = false;
        const int seconds = parser.value(runOption).toInt(&ok);
        if (ok && seconds > 0)
            QTimer::singleShot(seconds * 1000, &app, stop);
    }
    QTimer::singleShot(0, &link, [&]() {
        link.Connect();
        // A port that does not open leaves nothing to do but wait: leave with the same code
        // as a lost port, so a supervisor can try again once the adapter is there.
        if (stratovue.m_connConfig.m_nConnMode == 0 && !port.IsOpen())
            app.exit(2);
    });
    const int result = app.exec();

    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    return result;
}
