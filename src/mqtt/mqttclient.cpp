/*
 * Runs an MQTT publisher on the Qt event loop. Start sets up a libmosquitto handle and calls
 * BeginConnect, which runs the blocking connect on a detached thread and hands the result back
 * through a queued call to OnConnectAttemptDone. On success WatchSocket installs read and write
 * notifiers and the misc timer; their handlers drive the library's read, write and misc loop
 * calls, and AfterIo turns failures into ConnectionFailed and a back-off reconnect. The static
 * callbacks and the connecting thread reach the object only through SMqttShared. Once connected,
 * Pump sends pending retained topics before the bounded queue and keeps at most
 * MQTT_INFLIGHT_LIMIT message ids in flight.
 */
#include "mqtt/mqttclient.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mutex>
#include <netdb.h>
#include <thread>

// Given to mosquitto_new as the library's user data, so the static callbacks find the client
// through pClient; the client and each connecting thread hold it by shared_ptr.
struct SMqttShared
{
    // Taken by the connecting thread when it finishes, by the destructor, by BeginConnect and by
    // OnLogCallback, which may run on either thread.
    std::mutex mutex;
    mosquitto* pMosq = nullptr;
    // Reset by the client's destructor; the thread then destroys the handle itself.
    CMqttClient* pClient = nullptr;
    // True while the detached connect thread owns pMosq; the destructor reads it to decide which
    // side destroys the handle.
    bool bAttemptRunning = false;
    // The library's last error line (TLS details come only this way).
    QString strLastError;
};

namespace {

// mosquitto_lib_init must run before any handle is made; call_once limits it to one call however
// many clients are constructed, from whatever threads.
void InitLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, []() { mosquitto_lib_init(); });
}

// Used for an errno value captured right after a failed call, before later calls could overwrite
// it.
QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

CMqttClient::CMqttClient(const SMqttOptions& options, IClock& clock, QObject* parent)
    : QObject(parent), m_options(options), m_clock(clock),
      m_pShared(std::make_shared<SMqttShared>()), m_pMiscTimer(clock.CreateTimer()),
      m_pRetryTimer(clock.CreateTimer())
{
    InitLibraryOnce();
    // From here the library's callbacks reach this object; the destructor resets the pointer
    // before the object goes.
    m_pShared->pClient = this;
    // Single-shot, so each failure arms one retry; ScheduleReconnect restarts it with the current
    // back-off.
    m_pRetryTimer->SetSingleShot(true);
    connect(m_pRetryTimer.get(), &ITimer::Timeout, this, &CMqttClient::BeginConnect);
    // The misc timer only runs between WatchSocket and UnwatchSocket, that is while a socket
    // exists.
    connect(m_pMiscTimer.get(), &ITimer::Timeout, this, &CMqttClient::OnMisc);
}

CMqttClient::~CMqttClient()
{
    // What the last events published goes out before the goodbye (no attempt runs while
    // connected, so the handle is this thread's).
    if (m_eState == EMqttState::Connected)
        Pump();
    // Drops the notifiers and stops the misc timer before the handle can be destroyed below.
    UnwatchSocket();
    mosquitto* mosq = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        // From here on a finishing connect thread finds no client, destroys the handle itself and
        // posts nothing to this object.
        m_pShared->pClient = nullptr;
        // A connection attempt still running owns the handle and destroys it when it ends.
        if (m_pShared->bAttemptRunning)
            return;
        // Taking the handle out under the lock leaves pMosq null, so nothing else reaches it
        // afterwards.
        mosq = std::exchange(m_pShared->pMosq, nullptr);
    }
    if (!mosq)
        return;
    if (m_eState == EMqttState::Connected) {
        // A clean goodbye sends no last will: subscribers are told here.
        const QByteArray status = MqttStatusTopic(m_options.strPrefix);
        // 7 is the length of "offline"; it is retained like the will, so the status topic stays
        // offline on the broker.
        mosquitto_publish(mosq, nullptr, status.constData(), 7, "offline", m_options.nQos, true);
        mosquitto_disconnect(mosq);
        // One write pass pushes the publish and the DISCONNECT out before the handle is destroyed.
        mosquitto_loop_write(mosq, 1);
    }
    mosquitto_destroy(mosq);
}

bool CMqttClient::Start(QString* pError)
{
    const QByteArray clientId = m_options.strClientId.toUtf8();
    mosquitto* mosq =
        mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(), true, m_pShared.get());
    if (!mosq) {
        *pError = QStringLiteral("MQTT: the client cannot be set up (client id \"%1\").")
                      .arg(m_options.strClientId);
        return false;
    }
    // Stored before any of the failures below, so the destructor still destroys the handle when
    // Start returns false.
    m_pShared->pMosq = mosq;
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq, &CMqttClient::OnConnectCallback);
    mosquitto_publish_callback_set(mosq, &CMqttClient::OnPublishCallback);
    mosquitto_log_callback_set(mosq, &CMqttClient::OnLogCallback);
    if (!m_options.strUser.isEmpty()) {
        const QByteArray user = m_options.strUser.toUtf8();
        // Without a password the user name alone is sent, the password passed as null.
        if (mosquitto_username_pw_set(mosq, user.constData(),
                                      m_options.password.isEmpty()
                                          ? nullptr
                                          : m_options.password.constData()) != MOSQ_ERR_SUCCESS) {
            *pError = QStringLiteral("MQTT: the user name cannot be used (MQTT_USER=).");
            return false;
        }
    }
    if (!m_options.strTlsCa.isEmpty()) {
        const QByteArray ca = m_options.strTlsCa.toLocal8Bit();
        if (mosquitto_tls_set(mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr) !=
            MOSQ_ERR_SUCCESS) {
            *pError = QStringLiteral("MQTT: the CA certificate %1 cannot be read (MQTT_TLS_CA=).")
                          .arg(m_options.strTlsCa);
            return false;
        }
    }
    const QByteArray willTopic = MqttStatusTopic(m_options.strPrefix);
    // The broker publishes "offline" retained on the status topic if the connection drops without
    // a DISCONNECT; 7 is that word's length.
    if (mosquitto_will_set(mosq, willTopic.constData(), 7, "offline", m_options.nQos, true) !=
        MOSQ_ERR_SUCCESS) {
        *pError = QStringLiteral("MQTT: the topic %1 cannot be used (MQTT_TOPIC=).")
                      .arg(m_options.strPrefix);
        return false;
    }
    // The matching "online" is a retained message of our own, so it is resent after every CONNACK
    // and replaces the will's value.
    m_retained.insert(willTopic, {willTopic, "online", true});
    // Until Start has run pMosq is null and BeginConnect returns at once, so published messages
    // only collect.
    BeginConnect();
    return true;
}

QString CMqttClient::BrokerName() const
{
    return QStringLiteral("%1:%2").arg(m_options.strHost).arg(m_options.nPort);
}

QString CMqttClient::StatusText() const
{
    QString text;
    switch (m_eState) {
    case EMqttState::Idle:
        text = QStringLiteral("MQTT off");
        break;
    case EMqttState::Connecting:
        text = QStringLiteral("MQTT: connecting");
        break;
    case EMqttState::Connected:
        text = QStringLiteral("MQTT: connected");
        break;
    case EMqttState::WaitingToReconnect:
        // The full wait, rounded up to whole seconds: 1500 ms shows as 2 s, 1000 ms as 1 s.
        text = QStringLiteral("MQTT: no connection, next try in %1 s")
                   .arg((m_nRetryWaitMs + 999) / 1000);
        break;
    }
    if (!m_queue.empty())
        text += QStringLiteral(", %1 waiting").arg(m_queue.size());
    if (m_nDropped > 0)
        text += QStringLiteral(", %1 dropped").arg(m_nDropped);
    return text;
}

void CMqttClient::Publish(const SMqttMessage& message)
{
    // Retained messages are never dropped: only the latest of each topic is kept and the topic
    // marked, so several publishes to one topic while offline cost one send.
    if (message.bRetain) {
        m_retained.insert(message.topic, message);
        m_retainedPending.insert(message.topic);
    } else {
        // A full queue drops its oldest message: with nQueueLimit 3 and A, B, C waiting,
        // publishing D leaves B, C, D and counts one drop.
        if (int(m_queue.size()) >= m_options.nQueueLimit) {
            m_queue.pop_front();
            ++m_nDropped;
            // Problem is emitted on the first drop only; OnConnack clears the flag, so an overflow
            // in a later outage is reported again.
            if (!std::exchange(m_bDropReported, true))
                Q_EMIT Problem(QStringLiteral("MQTT: %1 messages wait for the broker; the oldest "
                                              "are dropped from now on.")
                                   .arg(m_options.nQueueLimit));
        }
        m_queue.push_back(message);
    }
    if (m_eState == EMqttState::Connected) {
        // Sent once the caller (the link's reply handling) has returned: the bus goes first.
        if (!std::exchange(m_bPumpPosted, true))
            QMetaObject::invokeMethod(
                this,
                [this]() {
                    m_bPumpPosted = false;
                    // Checked again because the connection may have ended before the queued call
                    // runs.
                    if (m_eState == EMqttState::Connected)
                        Pump();
                },
                Qt::QueuedConnection);
    } else if (!message.bRetain) {
        // Offline, only the waiting count in the status text has changed; retained updates do not
        // show in it.
        Q_EMIT StatusChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Connecting

void CMqttClient::BeginConnect()
{
    // Returns while an attempt is already running (a retry timer firing during one) and when Start
    // never made a handle.
    if (m_bAttemptRunning || !m_pShared->pMosq)
        return;
    // Notifiers of an earlier connection go, and the misc timer stops, before the handle is handed
    // to another thread.
    UnwatchSocket();
    m_bConnackSeen = false;
    // Ids of the previous connection will never be acknowledged now; clearing them lets Pump fill
    // the in-flight window again.
    m_inflight.clear();
    SetState(EMqttState::Connecting);
    // The member flag is read on this thread only; the shared one is read by the connect thread
    // and the destructor under the mutex.
    m_bAttemptRunning = true;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->bAttemptRunning = true;
        // So that the error line read after this attempt is only its own.
        m_pShared->strLastError.clear();
    }
    // The host lookup and the start of the connection may take seconds (a slow name server):
    // they run here, away from the event loop. The handle is this thread's until it ends.
    std::thread([shared = m_pShared, host = m_options.strHost.toUtf8(), port = m_options.nPort]() {
        // The thread holds copies of the shared state, host and port, and never touches the client
        // object itself.
        const int rc =
            mosquitto_connect_async(shared->pMosq, host.constData(), port, MQTT_KEEPALIVE_S);
        // errno is thread-local and read at once, before locking or anything else can change it.
        const int error = errno;
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->bAttemptRunning = false;
        // The client was destroyed during the attempt: no one will take the handle back, so the
        // thread destroys it here.
        if (!shared->pClient) {
            mosquitto_destroy(shared->pMosq);
            shared->pMosq = nullptr;
            return;
        }
        // Posted with the mutex held, so the destructor, which locks it too, cannot run between
        // the pClient check and the post; a call posted to an object that is later destroyed is
        // not run.
        QMetaObject::invokeMethod(
            shared->pClient,
            [client = shared->pClient, rc, error]() { client->OnConnectAttemptDone(rc, error); },
            Qt::QueuedConnection);
    }).detach();
}

void CMqttClient::OnConnectAttemptDone(int rc, int error)
{
    {
        // Takes the handle back from the connecting thread, which let go of it under the lock.
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
    }
    m_bAttemptRunning = false;
    // MOSQ_ERR_EAI means the name lookup failed and the saved code is a getaddrinfo code, hence
    // gai_strerror rather than strerror.
    if (rc == MOSQ_ERR_EAI)
        ConnectionFailed(EProblem::UnknownHost,
                         QStringLiteral("MQTT: the broker's host name \"%1\" is unknown (%2).")
                             .arg(m_options.strHost, QString::fromLocal8Bit(gai_strerror(error))));
    else if (rc == MOSQ_ERR_ERRNO)
        ConnectionFailed(
            EProblem::Unreachable,
            QStringLiteral("MQTT: no broker at %1 (%2).").arg(BrokerName(), ErrnoText(error)));
    else if (rc == MOSQ_ERR_TLS)
        ConnectionFailed(EProblem::Tls, TlsText(LastLibraryError()));
    else if (rc != MOSQ_ERR_SUCCESS)
        ConnectionFailed(EProblem::Unreachable,
                         QStringLiteral("MQTT: no connection to %1 (%2).")
                             .arg(BrokerName(), QString::fromUtf8(mosquitto_strerror(rc))));
    else
        WatchSocket();
}

void CMqttClient::WatchSocket()
{
    // A negative socket means no connection exists despite the reported success; it is treated as
    // an unreachable broker.
    const int fd = mosquitto_socket(m_pShared->pMosq);
    if (fd < 0) {
        ConnectionFailed(EProblem::Unreachable,
                         QStringLiteral("MQTT: no connection to %1.").arg(BrokerName()));
        return;
    }
    // Both notifiers are children of this object and are made anew for each connection.
    m_pReadNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_pReadNotifier, &QSocketNotifier::activated, this, &CMqttClient::OnReadable);
    m_pWriteNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_pWriteNotifier, &QSocketNotifier::activated, this, &CMqttClient::OnWritable);
    // The connection is still being made: writable means made (or failed).
    m_pWriteNotifier->setEnabled(true);
    // Keep-alive pings and resends come from loop_misc once each MQTT_MISC_MS.
    m_pMiscTimer->Start(MQTT_MISC_MS);
}

void CMqttClient::UnwatchSocket()
{
    // This may run inside a notifier's own signal: they go once it has returned.
    for (QSocketNotifier** notifier : {&m_pReadNotifier, &m_pWriteNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->disconnect(this);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    m_pMiscTimer->Stop();
}

void CMqttClient::OnReadable()
{
    // Each notifier and the timer hand the result of one library loop call to AfterIo, which
    // treats them all alike.
    AfterIo(mosquitto_loop_read(m_pShared->pMosq, 1));
}

void CMqttClient::OnWritable()
{
    AfterIo(mosquitto_loop_write(m_pShared->pMosq, 1));
}

void CMqttClient::OnMisc()
{
    AfterIo(mosquitto_loop_misc(m_pShared->pMosq));
}

void CMqttClient::AfterIo(int rc)
{
    if (!m_pReadNotifier)
        return; // the connection ended inside a callback
    if (rc != MOSQ_ERR_SUCCESS) {
        // errno and the library's error line are taken first, before the calls below can change
        // them.
        const int error = errno;
        const QString detail = LastLibraryError();
        // With TLS, a connection that was made and ended before the broker's answer ended in
        // the handshake, however the library words it.
        const bool unreachable =
            rc == MOSQ_ERR_ERRNO && (error == ECONNREFUSED || error == EHOSTUNREACH ||
                                     error == ENETUNREACH || error == ETIMEDOUT);
        // Before CONNACK a failure is a TLS failure when TLS is set and the broker was reached,
        // otherwise no broker; after CONNACK it is a lost connection.
        if (!m_options.strTlsCa.isEmpty() && !m_bConnackSeen && !unreachable)
            ConnectionFailed(EProblem::Tls, TlsText(detail));
        else if (!m_bConnackSeen)
            ConnectionFailed(
                EProblem::Unreachable,
                QStringLiteral("MQTT: no broker at %1 (%2).")
                    .arg(BrokerName(), rc == MOSQ_ERR_ERRNO
                                           ? ErrnoText(error)
                                           : QString::fromUtf8(mosquitto_strerror(rc))));
        else
            ConnectionFailed(
                EProblem::Lost,
                QStringLiteral("MQTT: the connection to %1 was lost.").arg(BrokerName()));
        return;
    }
    // Any read may have completed publishes and freed in-flight room, and OnConnack runs inside
    // loop_read, so the queue is pumped after each I/O call.
    if (m_eState == EMqttState::Connected)
        Pump();
    // The write notifier stays on only while the library has bytes to write; left on, an idle
    // writable socket would wake the loop continually.
    if (m_pWriteNotifier)
        m_pWriteNotifier->setEnabled(mosquitto_want_write(m_pShared->pMosq));
}

void CMqttClient::OnConnack(int rc)
{
    m_bConnackSeen = true;
    // 4 and 5 are the codes reported as refused credentials; any other non-zero code is reported
    // with the library's text for it.
    if (rc == 4 || rc == 5) {
        ConnectionFailed(EProblem::Credentials,
                         QStringLiteral("MQTT: %1 refused the user name or password "
                                        "(MQTT_USER=, MQTT_PASSWORD_FILE=).")
                             .arg(BrokerName()));
        return;
    }
    if (rc != 0) {
        ConnectionFailed(EProblem::Refused,
                         QStringLiteral("MQTT: %1 refused the connection (%2).")
                             .arg(BrokerName(), QString::fromUtf8(mosquitto_connack_string(rc))));
        return;
    }
    // A good connection resets the back-off, so the next failure waits MQTT_BACKOFF_FIRST_MS
    // again, and clears the fault, so a repeat of an old fault is reported again.
    m_nBackoffMs = MQTT_BACKOFF_FIRST_MS;
    m_eProblem = EProblem::None;
    m_bDropReported = false;
    m_bEverConnected = true;
    // Everything retained again: the broker may have lost its store.
    for (auto it = m_retained.cbegin(); it != m_retained.cend(); ++it)
        m_retainedPending.insert(it.key());
    // Connected is set only here, after the broker accepted; AfterIo then pumps as soon as
    // loop_read returns.
    SetState(EMqttState::Connected);
    Q_EMIT Information(QStringLiteral("MQTT: connected to %1.").arg(BrokerName()));
}

void CMqttClient::ConnectionFailed(EProblem problem, const QString& text)
{
    UnwatchSocket();
    // Read before ScheduleReconnect changes the state.
    const bool wasConnected = m_eState == EMqttState::Connected;
    ReportProblem(problem, text);
    // A connection that was up and dropped is logged as news; ReportProblem never emits Problem
    // for a lost connection.
    if (wasConnected && problem == EProblem::Lost)
        Q_EMIT Information(text);
    ScheduleReconnect();
}

void CMqttClient::ReportProblem(EProblem problem, const QString& text)
{
    // A lost connection is news when it happens, not a fault to repeat.
    if (problem == EProblem::Lost) {
        m_eProblem = problem;
        return;
    }
    // Problem is emitted only when the kind of fault changes: three unreachable attempts in a row
    // give one Problem, an unknown host after them a second.
    if (std::exchange(m_eProblem, problem) != problem)
        Q_EMIT Problem(text);
}

void CMqttClient::ScheduleReconnect()
{
    // Kept for StatusText, since m_nBackoffMs holds the following wait once this returns.
    m_nRetryWaitMs = m_nBackoffMs;
    SetState(EMqttState::WaitingToReconnect);
    m_pRetryTimer->Start(m_nBackoffMs);
    // Doubling with a cap: waits of 1, 2, 4, 8, 16 and 32 s, then 60 s for every failure after.
    m_nBackoffMs = std::min(m_nBackoffMs * 2, MQTT_BACKOFF_MAX_MS);
    Q_EMIT StatusChanged();
}

// ---------------------------------------------------------------------------------------------
// Sending

void CMqttClient::Pump()
{
    // OnPublishCallback removing ids is what lets later Pump calls go on once the in-flight limit
    // is reached.
    while (m_eState == EMqttState::Connected && m_inflight.size() < MQTT_INFLIGHT_LIMIT) {
        if (!m_retainedPending.isEmpty()) {
            // The status topic first, so that subscribers see this Stratovue online before
            // its instruments.
            const QByteArray status = MqttStatusTopic(m_options.strPrefix);
            const QByteArray topic =
                m_retainedPending.contains(status) ? status : *m_retainedPending.cbegin();
            // A refused publish leaves the message where it is, for the next Pump to try again; it
            // is removed only after Send succeeds.
            if (!Send(m_retained.value(topic)))
                return;
            m_retainedPending.remove(topic);
        } else if (!m_queue.empty()) {
            if (!Send(m_queue.front()))
                return;
            m_queue.pop_front();
        } else {
            break;
        }
    }
    // Emitted even when nothing was sent, so the waiting count in the status text follows the
    // queue.
    Q_EMIT StatusChanged();
}

bool CMqttClient::Send(const SMqttMessage& message)
{
    int mid = 0;
    // Opens the window in which OnPublishCallback may report this message before its mid is known
    // here.
    m_bInPublish = true;
    m_nDoneDuringPublish = -1;
    const int rc = mosquitto_publish(m_pShared->pMosq, &mid, message.topic.constData(),
                                     int(message.payload.size()), message.payload.constData(),
                                     m_options.nQos, message.bRetain);
    m_bInPublish = false;
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    // Counts messages the library accepted, not ones the broker acknowledged.
    ++m_nSent;
    // A message already written out inside mosquitto_publish is not added, as no later callback
    // would remove its id.
    if (m_nDoneDuringPublish != mid)
        m_inflight.insert(mid);
    return true;
}

void CMqttClient::SetState(EMqttState state)
{
    if (m_eState == state)
        return;
    m_eState = state;
    Q_EMIT StatusChanged();
}

// ---------------------------------------------------------------------------------------------
// The library's callbacks: they run inside the loop calls above, on this object's thread.

void CMqttClient::OnConnectCallback(mosquitto*, void* shared, int rc)
{
    // After the client is destroyed pClient is null and the callback does nothing.
    if (CMqttClient* client = static_cast<SMqttShared*>(shared)->pClient)
        client->OnConnack(rc);
}

void CMqttClient::OnPublishCallback(mosquitto*, void* shared, int mid)
{
    CMqttClient* client = static_cast<SMqttShared*>(shared)->pClient;
    if (!client)
        return;
    // A QoS 0 message may be written out before mosquitto_publish returns.
    if (!client->m_inflight.remove(mid) && client->m_bInPublish)
        client->m_nDoneDuringPublish = mid;
}

void CMqttClient::OnLogCallback(mosquitto*, void* shared, int level, const char* text)
{
    // Also called on the connecting thread.
    if (level != MOSQ_LOG_ERR || !text)
        return;
    auto* state = static_cast<SMqttShared*>(shared);
    // Locked because this runs on the connecting thread too.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->strLastError = QString::fromUtf8(text);
}

QString CMqttClient::LastLibraryError()
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    // Reading clears the line, so one error goes into one message only.
    return std::exchange(m_pShared->strLastError, QString());
}

QString CMqttClient::TlsText(const QString& detail) const
{
    QString text = QStringLiteral("MQTT: the TLS connection to %1 failed: the broker's "
                                  "certificate was not accepted with the CA certificate %2 "
                                  "(MQTT_TLS_CA=)")
                       .arg(BrokerName(), m_options.strTlsCa);
    // The library's detail goes in parentheses when there is one; the text always ends with a full
    // stop.
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text + QLatin1Char('.');
}
