/*
 * Turns the link's signals into MQTT messages sent through one client. Each decoded reading can
 * produce Home Assistant discovery configs (when enabled), an online message, the reading's own
 * messages and an alerts message. Three per-address maps remember what was last sent for online
 * state, alerts and discovery, so repeats are not sent again. Offline warnings, removed or cleared
 * rows and a lost connection publish "offline" only for addresses that were last reported online.
 * StartMqttPublisher reads the settings, starts the client, then hands it and its clock to the
 * publisher; a system clock is made and owned when the caller gives none.
 */
#include "mqtt/mqttpublisher.h"

#include "base/clock.h"
#include "link/instrlink.h"
#include "link/programstate.h"
#include "registry/instrstatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>

// An empty fnInstrument falls back to MqttInstrumentFromRecord, so m_fnInstrument is never empty
// when OnReading calls it.
CMqttPublisher::CMqttPublisher(CProgramState& app, CInstrLink& link,
                               std::unique_ptr<CMqttClient> client, const QString& prefix,
                               bool bDiscovery, IClock& clock, FnInstrument fnInstrument)
    : m_app(app), m_pClient(std::move(client)), m_strPrefix(prefix), m_bDiscovery(bDiscovery),
      m_clock(clock), m_fnInstrument(fnInstrument ? std::move(fnInstrument)
                                                  : FnInstrument(&MqttInstrumentFromRecord))
{
    connect(&link, &CInstrLink::ReadingDecoded, this, &CMqttPublisher::OnReading);
    connect(&link, &CInstrLink::OfflineWarning, this, &CMqttPublisher::CheckOffline);
    // The row's address text goes through toInt, so text that is not a number becomes address 0;
    // PublishOnline ignores it unless 0 was reported online.
    connect(&link, &CInstrLink::InstrumentRowRemoved, this,
            [this](const QString& address) { PublishOnline(address.toInt(), false); });
    connect(&link, &CInstrLink::InstrumentRowsCleared, this, &CMqttPublisher::AllOffline);
    // Only a disconnect acts here; after a reconnect, instruments are reported online again only
    // as their readings arrive.
    connect(&link, &CInstrLink::ConnectedChanged, this, [this](bool connected) {
        if (!connected)
            AllOffline();
    });
}

CMqttPublisher::~CMqttPublisher() = default;

void CMqttPublisher::OnReading(int address, const QStringList& fields)
{
    const int index = m_app.m_aInstrStatus.FindByAddress(address);
    SMqttInstrument instrument;
    // An address missing from the list keeps a default SMqttInstrument, with unit -1 and no alert
    // bits.
    if (index >= 0)
        instrument = m_fnInstrument(m_app.m_aInstrStatus.GetAt(index));
    // Set after the lookup so the reading's address always wins over whatever the record holds.
    instrument.nAddress = address;
    const QDateTime now = m_clock.Now();

    if (m_bDiscovery) {
        // Again whenever what Home Assistant shows of the instrument changes (a new user code
        // or unit).
        const QList<SMqttMessage> discovery = MqttDiscoveryMessages(m_strPrefix, instrument);
        // QMap::value gives an empty list for an unseen address, so the first reading publishes
        // every discovery message, and later ones only when any message differs.
        if (m_mapDiscovery.value(address) != discovery) {
            m_mapDiscovery.insert(address, discovery);
            for (const SMqttMessage& message : discovery)
                m_pClient->Publish(message);
        }
    }
    // Sent ahead of the reading so a subscriber sees "online" before the data; PublishOnline sends
    // nothing if the state has not changed.
    PublishOnline(address, true);
    for (const SMqttMessage& message : MqttReadingMessages(m_strPrefix, instrument, fields, now))
        m_pClient->Publish(message);
    const QStringList alerts = MqttActiveAlerts(instrument, fields);
    const auto known = m_mapAlerts.constFind(address);
    // constFind rather than value, so an empty alert list is still published once for a new
    // address; value() would return an empty list and compare equal.
    if (known == m_mapAlerts.cend() || *known != alerts) {
        m_mapAlerts.insert(address, alerts);
        m_pClient->Publish(MqttAlertsMessage(m_strPrefix, address, alerts, now));
    }
}

void CMqttPublisher::CheckOffline()
{
    const CInstrList& list = m_app.m_aInstrStatus;
    for (int i = 0; i < list.GetSize(); ++i) {
        const CInstrStatus record = list.GetAt(i);
        if (!record.m_bOnline)
            PublishOnline(record.GetAddressValue(), false);
    }
}

void CMqttPublisher::AllOffline()
{
    // Publishing and marking are done in two passes. Entries are kept and set to false, so the
    // next reading's "online" is sent again and repeated offline calls send nothing.
    for (auto it = m_mapOnline.cbegin(); it != m_mapOnline.cend(); ++it)
        if (it.value())
            m_pClient->Publish(MqttOnlineMessage(m_strPrefix, it.key(), false));
    for (auto it = m_mapOnline.begin(); it != m_mapOnline.end(); ++it)
        it.value() = false;
}

void CMqttPublisher::PublishOnline(int address, bool online)
{
    const auto known = m_mapOnline.constFind(address);
    // Nothing is said of an instrument never seen online.
    if (known == m_mapOnline.cend() ? !online : *known == online)
        return;
    m_mapOnline.insert(address, online);
    m_pClient->Publish(MqttOnlineMessage(m_strPrefix, address, online));
}

SMqttInstrument MqttInstrumentFromRecord(const CInstrStatus& record)
{
    SMqttInstrument instrument;
    instrument.nAddress = record.GetAddressValue();
    instrument.strUserCode = record.m_strUserCode;
    instrument.strModel = record.m_strModel;
    instrument.strSerial = record.m_strSerialNum;
    instrument.nTempUnit = record.m_nTempUnit;
    instrument.wAlertStatus = record.m_wAlertStatus;
    instrument.nAlertLevel = record.m_nAlertLevel;
    return instrument;
}

bool MqttOptionsFromSettings(const CProgramState& app, const QString& hostName,
                             SMqttOptions* pOptions, QString* pError)
{
    const CProductSettings& settings = app.m_settings;
    SMqttOptions options;
    options.strHost = settings.m_strMqttHost;
    options.strTlsCa = settings.m_strMqttTlsCa;
    // A positive configured port wins; otherwise 1883 without a CA file and 8883 with one.
    // Example: port 0 with a CA file set gives 8883.
    options.nPort = settings.m_nMqttPort > 0     ? settings.m_nMqttPort
                    : options.strTlsCa.isEmpty() ? 1883
                                                 : 8883;
    // An empty topic setting falls back to "stratovue/<host>" with topic-illegal characters
    // replaced.
    options.strPrefix = settings.m_strMqttTopic.isEmpty() ? DefaultMqttTopicPrefix(hostName)
                                                          : settings.m_strMqttTopic;
    // Client ids are unique on a broker: two copies on one computer must not push each other
    // off.
    options.strClientId = settings.m_strMqttClientId.isEmpty()
                              ? QStringLiteral("stratovue-%1-%2")
                                    .arg(hostName.left(20))
                                    .arg(QCoreApplication::applicationPid())
                              : settings.m_strMqttClientId;
    options.strUser = settings.m_strMqttUser;
    options.nQos = settings.m_nMqttQos;
    // Without a password file the options keep their default password.
    if (!settings.m_strMqttPasswordFile.isEmpty()) {
        QFile file(settings.m_strMqttPasswordFile);
        // On failure *pOptions is left untouched and the caller gets only the reason.
        if (!file.open(QIODevice::ReadOnly)) {
            *pError = QStringLiteral("Stratovue.ini: MQTT_PASSWORD_FILE=%1 cannot be read (%2); "
                                     "MQTT publishing is off.")
                          .arg(settings.m_strMqttPasswordFile, file.errorString());
            return false;
        }
        // The first line, without its line end.
        QByteArray password = file.readLine(4096);
        // Strips every trailing CR and LF, so "secret\r\n" becomes "secret"; an empty file gives
        // an empty password.
        while (password.endsWith('\n') || password.endsWith('\r'))
            password.chop(1);
        options.password = password;
    }
    *pOptions = options;
    return true;
}

std::unique_ptr<CMqttPublisher> StartMqttPublisher(CProgramState& app, CInstrLink& link,
                                                   IClock* clock,
                                                   CMqttPublisher::FnInstrument fnInstrument,
                                                   QString* pError)
{
    const CProductSettings& settings = app.m_settings;
    // A settings error is reported even before checking whether MQTT is on.
    if (!settings.m_strMqttError.isEmpty()) {
        *pError = settings.m_strMqttError;
        return nullptr;
    }
    // Off is not an error: null is returned and *pError is left alone.
    if (!settings.IsMqttOn())
        return nullptr;
    SMqttOptions options;
    if (!MqttOptionsFromSettings(app, QHostInfo::localHostName(), &options, pError))
        return nullptr;
    // Declared before the client, so on an early return it is destroyed after the client that runs
    // on it.
    std::unique_ptr<IClock> ownClock;
    if (!clock) {
        ownClock = std::make_unique<CSystemClock>();
        clock = ownClock.get();
    }
    auto client = std::make_unique<CMqttClient>(options, *clock);
    QString error;
    // The client's reason is passed on with a note that publishing is off.
    if (!client->Start(&error)) {
        *pError = error + QStringLiteral(" MQTT publishing is off.");
        return nullptr;
    }
    auto publisher = std::make_unique<CMqttPublisher>(app, link, std::move(client),
                                                      options.strPrefix, settings.m_bMqttDiscovery,
                                                      *clock, std::move(fnInstrument));
    // ownClock is null when the caller supplied a clock. The publisher declares m_pOwnClock before
    // m_pClient, so C++ destroys the clock after the client.
    publisher->AdoptClock(std::move(ownClock));
    return publisher;
}
