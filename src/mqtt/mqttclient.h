#pragma once

#include "base/clock.h"
#include "mqtt/mqttpayload.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>

class QSocketNotifier;
struct mosquitto;
struct SMqttShared;

// Unsent readings kept while the broker is away; the oldest go first when it is full. About
// an hour of a busy bus (eight instruments, nine messages a reading, one reading a second).
inline constexpr int MQTT_QUEUE_LIMIT = 250000;
// Messages handed to the library and not yet written out (QoS 0) or acknowledged (QoS 1): the
// rest wait in our own bounded queue, so a slow broker cannot grow the library's without end.
inline constexpr int MQTT_INFLIGHT_LIMIT = 200;
// Reconnection back-off: the first wait, doubled after every failure up to the last.
inline constexpr int MQTT_BACKOFF_FIRST_MS = 1000;
inline constexpr int MQTT_BACKOFF_MAX_MS = 60000;
inline constexpr int MQTT_KEEPALIVE_S = 30;
// The library's housekeeping (keep-alive pings, retries) runs this often.
inline constexpr int MQTT_MISC_MS = 1000;

struct SMqttOptions
{
    QString strHost;
    int nPort = 1883;
    QString strClientId;
    QString strUser;
    QByteArray password; // never logged or shown
    QString strTlsCa;    // TLS when set; the broker's certificate must match strHost
    int nQos = 0;
    QString strPrefix; // "<prefix>/status" carries online / offline (the last will)
    int nQueueLimit = MQTT_QUEUE_LIMIT;
};

enum class EMqttState
{
    Idle,
    Connecting,
    Connected,
    WaitingToReconnect,
};

// A publisher on one broker through libmosquitto, driven from the Qt event loop: the socket is
// watched with QSocketNotifier, the library's housekeeping runs on a timer. Only the connection
// attempt (host lookup and connect) runs on a short-lived thread of its own, so that a slow or
// unknown host never holds up the event loop and with it the bus; the library's handle belongs
// to that thread alone until it hands it back.
//
// Retained messages are kept, the latest of each topic, and sent again after every
// reconnection (a broker may have restarted without its store); other messages wait in a
// bounded queue while there is no connection.
class CMqttClient : public QObject
{
    Q_OBJECT

public:
    CMqttClient(const SMqttOptions& options, IClock& clock, QObject* parent = nullptr);
    ~CMqttClient() override;

    // Sets the library up (credentials, TLS, last will) and starts connecting. False, with the
    // reason, when the settings cannot be used (an unreadable CA file, ...).
    bool Start(QString* pError);
    void Publish(const SMqttMessage& message);

    EMqttState State() const { return m_eState; }
    int QueuedCount() const { return int(m_queue.size()); }
    qint64 DroppedCount() const { return m_nDropped; }
    qint64 SentCount() const { return m_nSent; }
    // Short, for a status bar pane: "MQTT: connected", "MQTT: no connection, next try in 4 s",
    // ...; with the waiting and dropped counts when there are any. The broker is BrokerName().
    QString StatusText() const;
    QString BrokerName() const;

Q_SIGNALS:
    void StatusChanged();
    // Connected, or a connection that ended: one [INFO] line each.
    void Information(const QString& text);
    // Refused credentials, an unknown host, a TLS failure, ...: once for each kind of fault
    // until a connection succeeds again.
    void Problem(const QString& text);

private:
    enum class EProblem
    {
        None,
        Unreachable,
        UnknownHost,
        Credentials,
        Refused,
        Tls,
        Lost,
    };

    static void OnConnectCallback(mosquitto*, void* self, int rc);
    static void OnPublishCallback(mosquitto*, void* self, int mid);
    static void OnLogCallback(mosquitto*, void* self, int level, const char* text);

    void BeginConnect();
    void OnConnectAttemptDone(int rc, int error);
    void OnConnack(int rc);
    void OnReadable();
    void OnWritable();
    void OnMisc();
    void AfterIo(int rc);
    void ConnectionFailed(EProblem problem, const QString& text);
    void ScheduleReconnect();
    void ReportProblem(EProblem problem, const QString& text);
    void WatchSocket();
    void UnwatchSocket();
    void Pump();
    bool Send(const SMqttMessage& message);
    void SetState(EMqttState state);
    QString LastLibraryError();
    QString TlsText(const QString& detail) const;

    SMqttOptions m_options;
    IClock& m_clock;
    // What the connecting thread and the library's callbacks share with this object; it
    // outlives the object while a connection attempt still runs.
    std::shared_ptr<SMqttShared> m_pShared;
    bool m_bAttemptRunning = false;
    QSocketNotifier* m_pReadNotifier = nullptr; // children, gone with the connection
    QSocketNotifier* m_pWriteNotifier = nullptr;
    std::unique_ptr<ITimer> m_pMiscTimer;
    std::unique_ptr<ITimer> m_pRetryTimer;
    EMqttState m_eState = EMqttState::Idle;
    EProblem m_eProblem = EProblem::None;
    bool m_bEverConnected = false;
    bool m_bConnackSeen = false;
    bool m_bDropReported = false;
    int m_nBackoffMs = MQTT_BACKOFF_FIRST_MS;
    int m_nRetryWaitMs = 0; // the wait before the next try

    std::deque<SMqttMessage> m_queue;
    QMap<QByteArray, SMqttMessage> m_retained;
    QSet<QByteArray> m_retainedPending;
    QSet<int> m_inflight;
    bool m_bPumpPosted = false;
    bool m_bInPublish = false;
    int m_nDoneDuringPublish = -1;
    qint64 m_nDropped = 0;
    qint64 m_nSent = 0;
};
