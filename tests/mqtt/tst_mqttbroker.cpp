// Publishing against a real Mosquitto broker that the test starts on a free loopback port.
#include "../link/simrig.h"
#include "fakeclock.h"
#include "fakeserialport.h"
#include "link/programstate.h"
#include "mqtt/mqttpublisher.h"
#include "testbroker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {
// Each wait on the broker runs in real time, because the broker and its subscribers are separate
// processes, so the limit is generous.
constexpr int kMqttWaitMs = 15000;
// Every topic the tests check starts with this prefix, for example test/pc/007/state.
const QString kPrefix = QStringLiteral("test/pc");

// The host is given as an IP address so no name lookup is needed. The queue limit and the
// credentials are left at their defaults; each test overrides only what it checks.
SMqttOptions Options(const CTestBroker& broker)
{
    SMqttOptions options;
    options.strHost = QStringLiteral("127.0.0.1");
    options.nPort = broker.Port();
    options.strClientId = QStringLiteral("stratovue-test");
    options.strPrefix = kPrefix;
    return options;
}

// A link that never touches a bus: the test emits its signals as the bus would.
struct SSignalRig
{
    // The four members above the link must stay declared before it. Members are built in
    // declaration order, and the link is constructed from references to them.
    CProgramState app;
    CScriptedUi ui;
    CFakeSerialPort port;
    CFakeClock clock;
    CInstrLink link{app, ui, port, clock};
    // This stays empty until Start succeeds. Client() and WaitState() dereference it, so they may
    // be called only after Start has returned true.
    std::unique_ptr<CMqttPublisher> publisher;

    // If the client cannot start, the method returns false and leaves the publisher unset; the
    // error text is dropped. The discovery flag is passed on to the publisher unchanged.
    bool Start(const SMqttOptions& options, bool discovery)
    {
        // The client takes its time from the fake clock. Reconnect waits therefore pass only when
        // the test advances the clock, as RetryOnce does.
        auto client = std::make_unique<CMqttClient>(options, clock);
        QString error;
        if (!client->Start(&error))
            return false;
        // The publisher takes ownership of the client; from here on it can only be reached through
        // Client().
        publisher = std::make_unique<CMqttPublisher>(app, link, std::move(client),
                                                     options.strPrefix, discovery, clock);
        return true;
    }
    CMqttClient& Client() { return publisher->Client(); }
    // This polls the state while processing events, for up to kMqttWaitMs. It returns false if the
    // state never comes.
    bool WaitState(EMqttState state)
    {
        return QTest::qWaitFor([&]() { return Client().State() == state; }, kMqttWaitMs);
    }
    void AddInstrument(int address, const char* model, TemperatureUnit unit)
    {
        // The record is online, has the temperature-high check on, and has a limit of 250 tenths.
        // With Fahrenheit, a reading of 77.5 exceeds 77.0 and gives the alert temperature_high.
        // With Celsius and an "_err" temperature, there is no value and no alert.
        CInstrStatus record;
        record.m_strAddress = FormatAddress(address);
        record.m_strModel = QLatin1String(model);
        record.m_strUserCode = QStringLiteral("Instrument %1").arg(address);
        record.m_strSerialNum = QStringLiteral("SN%1").arg(address);
        record.m_nTempUnit = unit;
        record.m_bOnline = true;
        record.m_wAlertStatus = ALERT_BIT_TEMP_HIGH;
        record.m_nAlertLevel[ALERT_E_TEMP_HIGH] = 250; // 25.0 degC = 77.0 degF
        app.m_aInstrStatus.Add(record);
    }
};

// Lets a client that waits for its next try make it, and waits until that try is over.
void RetryOnce(CFakeClock& clock, CMqttClient& client)
{
    // Advancing by the longest backoff lets any pending wait expire. The wait then ends once the
    // attempt has left Connecting, whether it succeeded or failed.
    clock.Advance(MQTT_BACKOFF_MAX_MS);
    QVERIFY(
        QTest::qWaitFor([&]() { return client.State() != EMqttState::Connecting; }, kMqttWaitMs));
}

// A payload that is not a JSON object gives an empty object. Every value() on it is then
// undefined, so the comparisons fail rather than crash.
QJsonObject Json(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

void PrepareHeadlessFolder(const QTemporaryDir& dir, const CSimBus& bus, const CTestBroker& broker,
                           const QByteArray& netConfig)
{
    WriteFile(dir.filePath(QStringLiteral("Stratovue.ini")),
              "COM1=" + bus.GetDevicePath().toLocal8Bit() +
                  "\r\nMQTT_HOST=127.0.0.1\r\nMQTT_PORT=" + QByteArray::number(broker.Port()) +
                  "\r\nMQTT_TOPIC=test/pc\r\n");
    WriteFile(dir.filePath(QStringLiteral("Connection.ini")),
              "CONN_MODE=0\r\nCOM_PORT=1\r\nCOM_BAUDRATE=9600\r\nSERVER_MODE=0\r\n");
    WriteFile(dir.filePath(QStringLiteral("NetConfig.ini")), netConfig);
}
} // namespace

class tst_MqttBroker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readingsAlertsAndOnlineStateReachSubscribers();
    void wrongPasswordIsToldOnce();
    void unknownHostIsToldOnce();
    void tlsWithTheBrokersCaOnly();
    void brokerRestartNeitherPausesPollingNorGrowsTheQueue();
    void lastWillWhenTheProgramIsKilled();
    void demoBusHeadlessEveryReadingReachesTheSubscriber();
};

void tst_MqttBroker::readingsAlertsAndOnlineStateReachSubscribers()
{
    CTestBroker broker;
    QVERIFY2(broker.Start(), qPrintable(broker.GetError()));
    CTestSubscriber live(broker);
    QVERIFY(live.IsReady());
    SSignalRig rig;
    rig.AddInstrument(7, "KT7300.2", TEMP_UNIT_FAHRENHEIT);
    rig.AddInstrument(12, "KT7300.1", TEMP_UNIT_CELSIUS);
    // Discovery is on here, so the late subscriber below can also find the retained Home Assistant
    // configs.
    QVERIFY(rig.Start(Options(broker), true));
    QVERIFY(rig.WaitState(EMqttState::Connected));

    // Instrument 7 gets a value in every field.
    Q_EMIT rig.link.ReadingDecoded(
        7, {"77.5", "45.2", "8.6", "7.1", "48.9", "1013.2", "0.45", "88.6"});
    // Instrument 12 gets status texts, a plain number and two empty fields.
    Q_EMIT rig.link.ReadingDecoded(12,
                                   {"_err", "_ofl", "_und", "3.0", "---- --", "1009.8", "", ""});
    // Waiting for 012's pressure waits for the last message these two readings produce; the
    // earlier ones have been published before it.
    QVERIFY(live.WaitFor([&]() { return !live.On("test/pc/012/pressure").isEmpty(); }));

    const QJsonObject state7 = Json(live.On("test/pc/007/state").value(0).payload);
    QCOMPARE(state7.value("unit").toString(), QStringLiteral("\u00B0F"));
    QCOMPARE(state7.value("temperature").toDouble(), 77.5);
    QCOMPARE(state7.value("user_code").toString(), QStringLiteral("Instrument 7"));
    // The eighth field, 88.6, has no topic of its own, so the list stops at air_speed.
    const QList<QByteArray> channels = {"temperature",  "humidity",  "absolute_humidity",
                                        "mixing_ratio", "dew_point", "pressure",
                                        "air_speed"};
    const QList<QByteArray> values = {"77.5", "45.2", "8.6", "7.1", "48.9", "1013.2", "0.45"};
    for (int i = 0; i < channels.size(); ++i)
        QCOMPARE(live.On("test/pc/007/" + channels.at(i)).value(0).payload, values.at(i));
    // An "_err" temperature becomes null in the state, and its topic is not published at all. Its
    // neighbour "_ofl" is explained under status, and "3.0" is published as "3".
    const QJsonObject state12 = Json(live.On("test/pc/012/state").value(0).payload);
    QVERIFY(state12.value("temperature").isNull());
    QCOMPARE(state12.value("status").toObject().value("humidity").toString(),
             QStringLiteral("overflow"));
    QVERIFY(live.On("test/pc/012/temperature").isEmpty());
    QCOMPARE(live.On("test/pc/012/mixing_ratio").value(0).payload, QByteArray("3"));

    // The alert changes only once: one alerts message for two readings past the limit.
    Q_EMIT rig.link.ReadingDecoded(
        7, {"78.0", "45.2", "8.6", "7.1", "48.9", "1013.2", "0.45", "88.6"});
    // 78.0 is also above 77.0, so the set of active alerts is unchanged. The state arrives a
    // second time, but no second alerts message is sent.
    QVERIFY(live.WaitFor([&]() { return live.On("test/pc/007/state").size() == 2; }));
    QCOMPARE(live.On("test/pc/007/alerts").size(), 1);

    // The instrument goes offline; a subscriber that comes later finds the retained state.
    CInstrStatus record = rig.app.m_aInstrStatus.GetAt(0);
    // The record is set offline before the warning is emitted, so whatever the warning prompts
    // sees the instrument offline.
    record.m_bOnline = false;
    rig.app.m_aInstrStatus.SetAt(0, record);
    Q_EMIT rig.link.OfflineWarning(
        QStringLiteral("WARNING:\nInstrument x (addr: 007) is offline."));
    // Two online messages for 007: the true it started with and the false just caused.
    QVERIFY(live.WaitFor([&]() { return live.On("test/pc/007/online").size() == 2; }));

    // A new subscription receives only what the broker has retained, so anything found here was
    // published with the retain flag.
    CTestSubscriber late(broker);
    QVERIFY(late.IsReady());
    QVERIFY(late.WaitFor([&]() { return !late.On("test/pc/012/online").isEmpty(); }));
    // Yields the payload only when exactly one message came on the topic and it was retained. In
    // every other case it yields "(none)", which fails the comparison visibly.
    auto retained = [&](const QByteArray& topic) {
        const QList<CTestSubscriber::SMessage> found = late.On(topic);
        return found.size() == 1 && found.first().bRetained ? found.first().payload : "(none)";
    };
    QCOMPARE(retained("test/pc/status"), QByteArray("online"));
    QCOMPARE(retained("test/pc/007/online"), QByteArray("false"));
    QCOMPARE(retained("test/pc/012/online"), QByteArray("true"));
    QCOMPARE(Json(retained("test/pc/007/alerts")).value("active").toArray(),
             QJsonArray({QStringLiteral("temperature_high")}));
    QCOMPARE(Json(retained("test/pc/012/alerts")).value("active").toArray(), QJsonArray());
    // The discovery node id is derived from the prefix test/pc as test_pc, followed by the
    // address.
    QCOMPARE(Json(retained("homeassistant/sensor/test_pc_007/air_speed/config"))
                 .value("state_topic")
                 .toString(),
             QStringLiteral("test/pc/007/air_speed"));
    // Readings are not retained: a reading is news only when it comes.
    QVERIFY(late.On("test/pc/007/state").isEmpty());
}

void tst_MqttBroker::wrongPasswordIsToldOnce()
{
    CTestBroker::SOptions brokerOptions;
    brokerOptions.user = "plant";
    brokerOptions.password = "right-one";
    CTestBroker broker(brokerOptions);
    QVERIFY2(broker.Start(), qPrintable(broker.GetError()));

    // The rig has no instruments; only the connection and its reports are under test.
    SSignalRig rig;
    SMqttOptions options = Options(broker);
    options.strUser = QStringLiteral("plant");
    options.password = "wrong-one";
    QVERIFY(rig.Start(options, false));
    // The spy exists before the first wait lets events run, so the refusal, which arrives through
    // the event loop, is recorded.
    QSignalSpy problems(&rig.Client(), &CMqttClient::Problem);
    QVERIFY(rig.WaitState(EMqttState::WaitingToReconnect));
    // Three more refused attempts still leave one Problem signal: the same fault repeated is
    // reported once.
    for (int i = 0; i < 3; ++i)
        RetryOnce(rig.clock, rig.Client());
    QCOMPARE(problems.count(), 1);
    const QString text = problems.first().first().toString();
    QVERIFY2(text.contains(QLatin1String("refused the user name or password")), qPrintable(text));
    // Neither the reported problem nor the status text may contain the password.
    QVERIFY(!text.contains(QLatin1String("wrong-one")));
    QVERIFY(!rig.Client().StatusText().contains(QLatin1String("wrong-one")));

    // The right password gets in: the refusal above was the broker's, for the password.
    SSignalRig good;
    // A second rig gets a client of its own, so the refused one above goes on retrying
    // undisturbed.
    options.password = "right-one";
    QVERIFY(good.Start(options, false));
    QVERIFY(good.WaitState(EMqttState::Connected));
}

void tst_MqttBroker::unknownHostIsToldOnce()
{
    SSignalRig rig;
    SMqttOptions options;
    // Names under .invalid never resolve, so every lookup fails.
    options.strHost = QStringLiteral("no-such-broker.invalid");
    options.strPrefix = kPrefix;
    // No port is set, so the client uses its default; the lookup fails before any port matters.
    QVERIFY(rig.Start(options, false));
    QSignalSpy problems(&rig.Client(), &CMqttClient::Problem);
    QVERIFY(rig.WaitState(EMqttState::WaitingToReconnect));
    RetryOnce(rig.clock, rig.Client());
    RetryOnce(rig.clock, rig.Client());
    QCOMPARE(problems.count(), 1);
    QVERIFY2(problems.first().first().toString().startsWith(QLatin1String(
                 "MQTT: the broker's host name \"no-such-broker.invalid\" is unknown")),
             qPrintable(problems.first().first().toString()));
    // Readings wait meanwhile, and say so.
    Q_EMIT rig.link.ReadingDecoded(1, {"21.5", "45", "8", "7", "9", "1013", "", ""});
    QCOMPARE(rig.Client().QueuedCount(), 7); // the state and six channels
    QVERIFY(rig.Client().StatusText().endsWith(QLatin1String(", 7 waiting")));
}

void tst_MqttBroker::tlsWithTheBrokersCaOnly()
{
    CTestBroker::SOptions brokerOptions;
    brokerOptions.bTls = true;
    CTestBroker broker(brokerOptions);
    QVERIFY2(broker.Start(), qPrintable(broker.GetError()));
    CTestSubscriber live(broker);
    QVERIFY(live.IsReady());

    SMqttOptions options = Options(broker);
    // Connecting by name matters because the certificate is checked against the name used.
    options.strHost = QStringLiteral("localhost"); // the name in the broker's certificate
    options.strTlsCa = broker.CaPath();
    SSignalRig rig;
    rig.AddInstrument(5, "KT7300.1", TEMP_UNIT_CELSIUS);
    QVERIFY(rig.Start(options, false));
    QVERIFY(rig.WaitState(EMqttState::Connected));
    Q_EMIT rig.link.ReadingDecoded(5, {"21.5", "45", "8", "7", "9", "1013", "", ""});
    QVERIFY(live.WaitFor([&]() { return !live.On("test/pc/005/state").isEmpty(); }));

    // A CA that did not sign the broker's certificate: one clear message, no connection.
    options.strTlsCa = broker.OtherCaPath();
    // A second connection under the same client id would make the broker drop the first one, so
    // the stranger gets its own id.
    options.strClientId = QStringLiteral("stratovue-test-2");
    SSignalRig stranger;
    QVERIFY(stranger.Start(options, false));
    QSignalSpy problems(&stranger.Client(), &CMqttClient::Problem);
    QVERIFY(stranger.WaitState(EMqttState::WaitingToReconnect));
    RetryOnce(stranger.clock, stranger.Client());
    QCOMPARE(problems.count(), 1);
    QVERIFY2(problems.first().first().toString().contains(QLatin1String("TLS connection")),
             qPrintable(problems.first().first().toString()));

    // A CA file that cannot be read is a bad setting, said before any connection.
    options.strTlsCa = broker.Folder() + QStringLiteral("/missing.crt");
    CFakeClock clock;
    // A bare client with a clock of its own is enough, because Start fails before any connection
    // is tried.
    CMqttClient unreadable(options, clock);
    QString error;
    QVERIFY(!unreadable.Start(&error));
    // The error names the setting key, so the user knows which line of the settings to change.
    QVERIFY2(error.contains(QLatin1String("(MQTT_TLS_CA=)")), qPrintable(error));
}

void tst_MqttBroker::brokerRestartNeitherPausesPollingNorGrowsTheQueue()
{
    CTestBroker broker;
    QVERIFY2(broker.Start(), qPrintable(broker.GetError()));
    SSimRig rig(kTwoInstruments, 0.05);
    rig.NetConfig(kTwoLines);
    SMqttOptions options = Options(broker);
    // A small limit lets one second of readings without a broker overflow the queue.
    options.nQueueLimit = 40;
    // The MQTT clock is separate from the rig's. Reconnect waits end only when the test advances
    // it, while polling keeps its own time.
    CFakeClock mqttClock;
    auto client = std::make_unique<CMqttClient>(options, mqttClock);
    QString error;
    QVERIFY(client->Start(&error));
    // The publisher listens to the simulated link, which polls a real simulated bus, rather than
    // having its signals emitted by the test.
    CMqttPublisher publisher(rig.app, *rig.link, std::move(client), kPrefix, false, mqttClock);
    CMqttClient& mqtt = publisher.Client();
    QVERIFY(QTest::qWaitFor([&]() { return mqtt.State() == EMqttState::Connected; }, kMqttWaitMs));
    CTestSubscriber before(broker);
    QVERIFY(before.IsReady());

    rig.link->Connect();
    // Four readings show the bus is answering before the watch starts.
    QVERIFY(rig.WaitReadings(4));
    QVERIFY(before.WaitFor([&]() { return before.On("test/pc/012/state").size() >= 2; }));

    // Readings with and without a broker: the bus goes on, never pausing for long.
    QList<qint64> times;
    QElapsedTimer watch;
    watch.start();
    // The publisher is the context object, so the lambda is disconnected when the publisher is
    // destroyed. Each entry is milliseconds since watch.start().
    QObject::connect(rig.link.get(), &CInstrLink::ReadingDecoded, &publisher,
                     [&]() { times.append(watch.elapsed()); });
    QTest::qWait(1000);
    const int upCount = int(times.size());
    // SIGKILL gives the broker no chance to close connections; the client learns of it only from
    // its socket.
    broker.Kill();
    QVERIFY(QTest::qWaitFor([&]() { return mqtt.State() != EMqttState::Connected; }, kMqttWaitMs));
    // One more second of polling while the client has no broker, for readings to arrive and fill
    // the queue.
    QTest::qWait(1000);
    const int downCount = int(times.size()) - upCount;
    qint64 longestGap = 0;
    // The gaps cover both windows, including the moment of the kill, where a blocking client would
    // show up.
    for (int i = 1; i < times.size(); ++i)
        longestGap = std::max(longestGap, times.at(i) - times.at(i - 1));
    QVERIFY2(upCount > 5 && downCount > 5,
             qPrintable(QStringLiteral("%1 readings up, %2 down").arg(upCount).arg(downCount)));
    // The bus answers within milliseconds here: a pause for the broker would show as seconds.
    QVERIFY2(longestGap < 1000,
             qPrintable(QStringLiteral("%1 ms without a reading").arg(longestGap)));
    // The queue keeps the newest, and says how many went.
    QCOMPARE(mqtt.QueuedCount(), 40);
    QVERIFY(mqtt.DroppedCount() > 0);
    QVERIFY(mqtt.StatusText().contains(QStringLiteral("%1 dropped").arg(mqtt.DroppedCount())));

    // The broker comes back (with an empty store); the next try finds it.
    QVERIFY2(broker.Start(), qPrintable(broker.GetError()));
    // The broker is up again before the clock moves. The client is waiting to reconnect, so the
    // advance makes its next attempt happen at once.
    mqttClock.Advance(MQTT_BACKOFF_MAX_MS);
    QVERIFY(QTest::qWaitFor([&]() { return mqtt.State() == EMqttState::Connected; }, kMqttWaitMs));
    CTestSubscriber after(broker);
    QVERIFY(after.IsReady());
    // Two new states from address 005 show that fresh readings reach the restarted broker.
    QVERIFY(after.WaitFor([&]() { return after.On("test/pc/005/state").size() >= 2; }));
    // Retained state is sent again to the broker that lost it.
    QCOMPARE(after.On("test/pc/status").value(0).payload, QByteArray("online"));
    QVERIFY(after.On("test/pc/status").value(0).bRetained);
    QCOMPARE(after.On("test/pc/012/online").value(0).payload, QByteArray("true"));
    // Below 40 shows that the backlog has drained since reconnecting.
    QVERIFY(mqtt.QueuedCount() < 40);
    // Polling is stopped before the rig and the publisher are destroyed.
    rig.link->Disconnect();
}

void tst_MqttBroker::lastWillWhenTheProgramIsKilled()
{
    CTestBroker broker;
    QVERIFY2(broker.Start(), qPrintable(broker.GetError()));
    CTestSubscriber live(broker);
    QVERIFY(live.IsReady());
    // One instrument at address 7, in Fahrenheit, matching the single NetConfig line below.
    CSimBus bus(QStringLiteral("[instrument]\naddress = 7\nmodel = KT7300.2\nuser = Solo\n"
                               "serial = 42\nunit = F\n"));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    QTemporaryDir dir;
    PrepareHeadlessFolder(dir, bus, broker, "ADDR=007;USER=Solo;SERIAL=42\r\n");

    QProcess program;
    program.setWorkingDirectory(dir.path());
    // The program runs headless, without a window, so it can be started and killed as a process.
    program.start(QStringLiteral(SV_BIN_DIR "/Stratovue"), {QStringLiteral("--headless")});
    QVERIFY(program.waitForStarted());
    // The longer wait covers program start-up, opening the bus and the first poll.
    QVERIFY(live.WaitFor([&]() { return !live.On("test/pc/007/state").isEmpty(); }, 30000));
    QCOMPARE(live.On("test/pc/status").value(0).payload, QByteArray("online"));
    QCOMPARE(Json(live.On("test/pc/007/state").value(0).payload).value("unit").toString(),
             QStringLiteral("\u00B0F"));
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(10000));
    QVERIFY(live.WaitFor([&]() { return live.On("test/pc/status").size() == 2; }));
    QCOMPARE(live.On("test/pc/status").value(1).payload, QByteArray("offline"));
    // The connection line must appear in stderr with the test broker's port.
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(
        err.contains("[INFO] MQTT: connected to 127.0.0.1:" + QByteArray::number(broker.Port())),
        err.constData());
}

void tst_MqttBroker::demoBusHeadlessEveryReadingReachesTheSubscriber()
{
    CTestBroker broker;
    QVERIFY2(broker.Start(), qPrintable(broker.GetError()));
    CTestSubscriber live(broker);
    QVERIFY(live.IsReady());
    // demo.bus is read from the source tree, so this test always uses the same simulated
    // installation.
    QFile demo(QStringLiteral(SV_SOURCE_DIR "/tools/simulator/demo.bus"));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    CSimBus bus(QString::fromUtf8(demo.readAll()));
    QVERIFY2(bus.IsRunning(), qPrintable(bus.GetError()));
    QTemporaryDir dir;
    // Six instruments on the demo bus, and six addresses are checked below.
    PrepareHeadlessFolder(dir, bus, broker,
                          "ADDR=001;USER=Cleanroom A;SERIAL=19070231\r\n"
                          "ADDR=002;USER=Warehouse 3;SERIAL=19110874\r\n"
                          "ADDR=005;USER=Boiler;SERIAL=12345678\r\n"
                          "ADDR=012;USER=Paint Booth;SERIAL=20010455\r\n"
                          "ADDR=020;USER=Cold Store;SERIAL=18030112\r\n"
                          "ADDR=033;USER=Server Room;SERIAL=08120977\r\n");

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(
        QStringLiteral(SV_BIN_DIR "/Stratovue"),
        {QStringLiteral("--headless"), QStringLiteral("--run-seconds"), QStringLiteral("3")});
    QVERIFY(program.waitForFinished(60000));
    // Exit code 0 marks the clean stop; a crash or kill would end the comparison before it starts.
    QCOMPARE(program.exitCode(), 0);
    const QList<QByteArray> lines = program.readAllStandardOutput().split('\n');
    const QByteArray err = program.readAllStandardError();
    // Any MQTT warning on stderr would mean a publish failed or a setting was refused.
    QVERIFY(!err.contains("[WARNING] MQTT"));

    // Every reading printed is a state message, with the same temperature, in the same order.
    QMap<QByteArray, QList<double>> printed;
    // The first line is left out as a header. Lines with 11 tab-separated fields are readings:
    // field 1 is the address as used in the topic, and field 3 is the temperature.
    for (const QByteArray& line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 11)
            printed[fields.at(1)].append(fields.at(3).toDouble());
    }
    QCOMPARE(printed.size(), 6);
    // The second status message is the goodbye of the stop; once it is in, every state published
    // before it has arrived.
    QVERIFY(live.WaitFor([&]() { return live.On("test/pc/status").size() == 2; }));
    for (auto it = printed.cbegin(); it != printed.cend(); ++it) {
        QList<double> published;
        for (const CTestSubscriber::SMessage& message : live.On("test/pc/" + it.key() + "/state"))
            published.append(Json(message.payload).value("temperature").toDouble());
        // Comparing whole lists catches any reading that was lost, duplicated or reordered, not
        // only wrong values.
        QCOMPARE(published, it.value());
        // A clean stop: the instruments are no longer watched.
        QCOMPARE(live.On("test/pc/" + it.key() + "/online").last().payload, QByteArray("false"));
    }
    // The goodbye of a clean stop, as the last will would say it.
    QCOMPARE(live.On("test/pc/status").last().payload, QByteArray("offline"));
}

QTEST_GUILESS_MAIN(tst_MqttBroker)
#include "tst_mqttbroker.moc"
