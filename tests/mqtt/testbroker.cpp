/*
 * Runs a private Mosquitto broker for tests and a mosquitto_sub client whose output is read back
 * as messages. Prepare runs once, through the first successful Start. It picks a free loopback
 * port and writes a config into the temporary folder, adding a password file when a user is set.
 * With TLS it also uses openssl to make two certificate authorities and a server certificate
 * signed by the first. Start then launches the broker and waits until it accepts connections.
 * CTestSubscriber takes the broker's port and TLS setting, subscribes to a filter plus a probe
 * topic, and turns tab-separated lines into messages each time Collect runs.
 */
#include "testbroker.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {
// Listening on port 0 lets the system pick a free port, which is released when the server goes out
// of scope. A failed listen returns 0, which Prepare reports as no free port.
int FreeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// True only if the file opened and every byte went in. An empty text gives an empty file.
bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
} // namespace

CTestBroker::CTestBroker() : CTestBroker(SOptions()) {}

CTestBroker::CTestBroker(const SOptions& options) : m_options(options)
{
    // Channels are merged because the config logs to stderr, so the readAll in Start's failure
    // path returns the broker's log.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

CTestBroker::~CTestBroker()
{
    Kill();
}

// Runs a tool in the broker's folder, so relative outputs such as ca.key land there. A 30-second
// timeout or a nonzero exit stores the command line and its output in m_strError.
bool CTestBroker::Run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        m_strError = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) +
                     QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool CTestBroker::Prepare()
{
    m_nPort = FreeLoopbackPort();
    if (m_nPort == 0) {
        m_strError = QStringLiteral("no free port");
        return false;
    }
    // Run as root, Mosquitto would change to its own user, which cannot read this folder.
    const passwd* me = ::getpwuid(::getuid());
    QByteArray config = "per_listener_settings false\npersistence false\nlog_dest stderr\n";
    // Falls back to "nobody" when the current user cannot be looked up.
    config += "user " + QByteArray(me ? me->pw_name : "nobody") + "\n";
    config += "listener " + QByteArray::number(m_nPort) +
              (m_options.bTls ? " localhost\n" : " 127.0.0.1\n");
    if (m_options.user.isEmpty()) {
        config += "allow_anonymous true\n";
    } else {
        config += "allow_anonymous false\npassword_file " +
                  m_dir.filePath(QStringLiteral("passwd")).toLocal8Bit() + "\n";
        // The password file is created empty first, and mosquitto_passwd -b then adds the user to
        // it.
        if (!WriteText(m_dir.filePath(QStringLiteral("passwd")), QByteArray()) ||
            !Run(QStringLiteral("mosquitto_passwd"),
                 {QStringLiteral("-b"), m_dir.filePath(QStringLiteral("passwd")),
                  QString::fromUtf8(m_options.user), QString::fromUtf8(m_options.password)}))
            return false;
    }
    if (m_options.bTls) {
        const QString openssl = QStringLiteral("openssl");
        // Each call makes a self-signed key and certificate named after its argument, valid two
        // days. Only "ca" signs the server certificate below.
        auto ca = [&](const QString& name) {
            return Run(openssl,
                       {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=Stratovue test CA ") + name, QStringLiteral("-keyout"),
                        name + QStringLiteral(".key"), QStringLiteral("-out"),
                        name + QStringLiteral(".crt")});
        };
        // The || chain stops at the first failure and keeps the order each step needs: the
        // authorities, the extension file, the server key and request, and then the signing that
        // copies in the names from san.ext.
        if (!ca(QStringLiteral("ca")) || !ca(QStringLiteral("other-ca")) ||
            !WriteText(m_dir.filePath(QStringLiteral("san.ext")),
                       "subjectAltName=DNS:localhost,IP:127.0.0.1\n") ||
            !Run(openssl, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"),
                           QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                           QStringLiteral("-keyout"), QStringLiteral("server.key"),
                           QStringLiteral("-out"), QStringLiteral("server.csr")}) ||
            !Run(openssl,
                 {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                  QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                  QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                  QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                  QStringLiteral("-extfile"), QStringLiteral("san.ext"), QStringLiteral("-out"),
                  QStringLiteral("server.crt")}))
            return false;
        config += "cafile " + CaPath().toLocal8Bit() + "\ncertfile " +
                  m_dir.filePath(QStringLiteral("server.crt")).toLocal8Bit() + "\nkeyfile " +
                  m_dir.filePath(QStringLiteral("server.key")).toLocal8Bit() + "\n";
    }
    return WriteText(m_dir.filePath(QStringLiteral("mosquitto.conf")), config);
}

bool CTestBroker::Start()
{
    // A failed Prepare leaves m_bPrepared false, so the next Start tries again. A successful one
    // is never repeated.
    if (!m_bPrepared && !(m_bPrepared = Prepare()))
        return false;
    m_process.start(QStringLiteral("mosquitto"),
                    {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
    if (!m_process.waitForStarted()) {
        m_strError = QStringLiteral("mosquitto does not start: ") + m_process.errorString();
        return false;
    }
    // Each poll tries a connection for up to 200 ms. The poll also ends if the broker exits, which
    // the check after it tells apart from a broker that is listening.
    const bool listening = QTest::qWaitFor(
        [&]() {
            if (m_process.state() != QProcess::Running)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(m_nPort));
            return probe.waitForConnected(200);
        },
        10000);
    if (!listening || m_process.state() != QProcess::Running) {
        m_strError = QStringLiteral("mosquitto: ") + QString::fromLocal8Bit(m_process.readAll());
        return false;
    }
    return true;
}

void CTestBroker::Kill()
{
    // Does nothing when no broker runs, so the destructor after a failed Start does nothing
    // either.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

CTestSubscriber::CTestSubscriber(const CTestBroker& broker, const QString& filter)
{
    // The shared options at QoS 1 also serve mosquitto_pub in the probe loop, so publisher and
    // subscriber reach the broker the same way.
    QStringList common = {QStringLiteral("-p"), QString::number(broker.Port()),
                          QStringLiteral("-q"), QStringLiteral("1")};
    if (broker.IsTls())
        common += {QStringLiteral("-h"), QStringLiteral("localhost"), QStringLiteral("--cafile"),
                   broker.CaPath()};
    else
        common += {QStringLiteral("-h"), QStringLiteral("127.0.0.1")};
    // Each line is the retain flag, the topic and the payload, separated by tabs.
    m_process.start(QStringLiteral("mosquitto_sub"),
                    common + QStringList{QStringLiteral("-t"), filter, QStringLiteral("-t"),
                                         QStringLiteral("test/probe"), QStringLiteral("-F"),
                                         QStringLiteral("%r\t%t\t%p")});
    if (!m_process.waitForStarted())
        return;
    // The subscription is in place once a message published after it comes back.
    m_bReady = QTest::qWaitFor(
                   [&]() {
                       // execute blocks until the publish ends, and each poll publishes a fresh
                       // probe.
                       QProcess::execute(
                           QStringLiteral("mosquitto_pub"),
                           common + QStringList{QStringLiteral("-t"), QStringLiteral("test/probe"),
                                                QStringLiteral("-m"), QStringLiteral("probe")});
                       Collect();
                       return m_process.state() != QProcess::Running || m_bProbeSeen;
                   },
                   10000) &&
               m_process.state() == QProcess::Running;
}

CTestSubscriber::~CTestSubscriber()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

// Output is gathered in m_pending and only complete lines are handled, so a partial line waits for
// the next call. A line with fewer than two tabs is dropped. The payload is everything after the
// second tab, tabs included.
void CTestSubscriber::Collect()
{
    m_pending += m_process.readAllStandardOutput();
    for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        const int tab1 = line.indexOf('\t');
        const int tab2 = line.indexOf('\t', tab1 + 1);
        if (tab1 < 0 || tab2 < 0)
            continue;
        // The retain flag counts as true only when it is exactly "1".
        const SMessage message{line.left(tab1) == "1", line.mid(tab1 + 1, tab2 - tab1 - 1),
                               line.mid(tab2 + 1)};
        // Probes only mark the subscription as ready and never reach m_messages.
        if (message.topic == "test/probe")
            m_bProbeSeen = true;
        else
            m_messages.append(message);
    }
}

QList<CTestSubscriber::SMessage> CTestSubscriber::Messages()
{
    Collect();
    return m_messages;
}

// Goes through Messages, so output waiting at the time of the call is included. The topic must
// match exactly; filters are not expanded.
QList<CTestSubscriber::SMessage> CTestSubscriber::On(const QByteArray& topic)
{
    QList<SMessage> found;
    for (const SMessage& message : Messages())
        if (message.topic == topic)
            found.append(message);
    return found;
}

// Collects before each check, so done sees every message received up to that moment. Returns false
// if ms runs out first.
bool CTestSubscriber::WaitFor(const std::function<bool()>& done, int ms)
{
    return QTest::qWaitFor(
        [&]() {
            Collect();
            return done();
        },
        ms);
}
