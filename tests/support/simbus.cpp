/*
 * Runs the bus simulator as a child process for tests. Start writes the bus text into a private
 * temporary folder, launches the simulator on a device path in that folder and waits until the
 * path exists. Control then talks to the running process over its stdin and stdout: one command
 * line goes out and lines come back until "ok" or "error". A failure at any step leaves a reason
 * in m_strError, and the destructor stops the process.
 */
#include "simbus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
constexpr int START_TIMEOUT_MS = 10000;
constexpr int CONTROL_TIMEOUT_MS = 5000;
} // namespace

CSimBus::CSimBus(const QString& busText) : CSimBus(busText, SOptions()) {}

CSimBus::CSimBus(const QString& busText, const SOptions& options)
{
    Start(busText, options);
}

CSimBus::~CSimBus()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Asks the process to end first and kills it only if it has not finished within 3 s.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString CSimBus::GetSimulatorPath()
{
    return QStringLiteral(SV_BIN_DIR "/stratovue-sim");
}

QString CSimBus::GetDevicePath() const
{
    return m_dir.filePath(QStringLiteral("ttySIM0"));
}

bool CSimBus::IsRunning() const
{
    // Both conditions are needed, because the path can vanish while the process still runs, as
    // after an "unplug" command.
    return m_process.state() == QProcess::Running && QFileInfo::exists(GetDevicePath());
}

void CSimBus::Start(const QString& busText, const SOptions& options)
{
    if (!m_dir.isValid()) {
        m_strError = QStringLiteral("no temporary directory");
        return;
    }
    const QString busPath = m_dir.filePath(QStringLiteral("test.bus"));
    QFile bus(busPath);
    if (!bus.open(QIODevice::WriteOnly) || bus.write(busText.toUtf8()) < 0) {
        m_strError = QStringLiteral("cannot write the bus file");
        return;
    }
    bus.close();

    QStringList args{QStringLiteral("--bus"), busPath, QStringLiteral("--link"), GetDevicePath(),
                     QStringLiteral("--delay"), QString::number(options.nDelayMs),
                     QStringLiteral("--seed"), QString::number(options.nSeed),
                     // stdin closes when the test dies, so no simulator outlives its test.
                     QStringLiteral("--quit-on-eof")};
    if (!options.bPaced)
        args << QStringLiteral("--unpaced");
    if (options.nBaud > 0)
        args << QStringLiteral("--baud") << QString::number(options.nBaud);
    if (options.bVerbose)
        args << QStringLiteral("--verbose");
    args << options.aExtraArgs;

    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // Its complaints (malformed frames, lost bytes) belong in the test log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(GetSimulatorPath(), args);
    if (!m_process.waitForStarted(START_TIMEOUT_MS)) {
        m_strError = QStringLiteral("cannot start ") + GetSimulatorPath() + QStringLiteral(": ") +
                     m_process.errorString();
        return;
    }
    QDeadlineTimer deadline(START_TIMEOUT_MS);
    while (!QFileInfo::exists(GetDevicePath())) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_strError = QStringLiteral("the simulator did not come up");
            return;
        }
        // Sleeps up to 10 ms per pass but returns early if the simulator exits, which the next
        // pass then reports.
        m_process.waitForFinished(10);
    }
}

bool CSimBus::Control(const QString& command, QStringList* pOutput)
{
    if (m_process.state() != QProcess::Running) {
        m_strError = QStringLiteral("the simulator is not running");
        return false;
    }
    m_process.write(command.toUtf8() + '\n');
    m_process.waitForBytesWritten(CONTROL_TIMEOUT_MS);
    QDeadlineTimer deadline(CONTROL_TIMEOUT_MS);
    for (;;) {
        // Unfinished lines stay in m_strPending, also across calls. For "a\nok\nb", "a" goes to
        // the output, the call returns true and "b" is left for the next Control.
        m_strPending += m_process.readAllStandardOutput();
        qsizetype nl;
        while ((nl = m_strPending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_strPending.left(nl));
            m_strPending.remove(0, nl + 1);
            if (line == QLatin1String("ok"))
                return true;
            if (line.startsWith(QLatin1String("error"))) {
                m_strError = line;
                return false;
            }
            // Without pOutput these lines are dropped; with it they are appended to the list,
            // which is never cleared.
            if (pOutput)
                pOutput->append(line);
        }
        // Gives up after 5 s in total, or as soon as the simulator stops.
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_strError = QStringLiteral("no answer to ") + command;
            return false;
        }
        m_process.waitForReadyRead(50);
    }
}
