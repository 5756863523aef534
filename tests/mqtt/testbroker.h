#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// A Mosquitto broker of the test's own, on a free loopback port, with a configuration
// written into a temporary folder: anonymous, or with one user and password, optionally over
// TLS with a certificate of a CA the test makes with openssl. Stops with the object.
class CTestBroker
{
public:
    struct SOptions
    {
        QByteArray user; // set: only this user, with `password`, may connect
        QByteArray password;
        bool bTls = false; // a server certificate for "localhost" signed by CaPath()
    };

    CTestBroker();
    explicit CTestBroker(const SOptions& options);
    ~CTestBroker();
    CTestBroker(const CTestBroker&) = delete;
    CTestBroker& operator=(const CTestBroker&) = delete;

    // Starts (again, on the same port) and waits until it accepts connections.
    bool Start();
    // Stops it at once, as a crash or a pulled cable would (SIGKILL).
    void Kill();
    bool IsRunning() const { return m_process.state() == QProcess::Running; }

    int Port() const { return m_nPort; }
    bool IsTls() const { return m_options.bTls; }
    QString CaPath() const { return m_dir.filePath(QStringLiteral("ca.crt")); }
    // Another CA, which did not sign the broker's certificate.
    QString OtherCaPath() const { return m_dir.filePath(QStringLiteral("other-ca.crt")); }
    QString Folder() const { return m_dir.path(); }
    QString GetError() const { return m_strError; }

private:
    bool Prepare();
    bool Run(const QString& program, const QStringList& args);

    SOptions m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_nPort = 0;
    bool m_bPrepared = false;
    QString m_strError;
};

// mosquitto_sub on the test broker: every message it receives, with its retained flag.
class CTestSubscriber
{
public:
    struct SMessage
    {
        bool bRetained = false;
        QByteArray topic;
        QByteArray payload;
    };

    // Subscribes to `filter` ("#" for everything) and waits until a probe message arrives.
    CTestSubscriber(const CTestBroker& broker, const QString& filter = QStringLiteral("#"));
    ~CTestSubscriber();

    bool IsReady() const { return m_bReady; }
    // Messages so far (the probe left out).
    QList<SMessage> Messages();
    QList<SMessage> On(const QByteArray& topic);
    // Waits (real time; the broker is a real process) until `done` holds.
    bool WaitFor(const std::function<bool()>& done, int ms = 10000);

private:
    void Collect();

    QProcess m_process;
    QByteArray m_pending;
    QList<SMessage> m_messages;
    bool m_bReady = false;
    bool m_bProbeSeen = false;
};
