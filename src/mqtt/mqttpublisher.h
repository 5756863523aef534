#pragma once

#include "mqtt/mqttclient.h"
#include "mqtt/mqttpayload.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class CInstrLink;
class CInstrStatus;
class CProgramState;
class IClock;

// Publishes what the link reports (its readings, those a network client receives from its
// server included, and its instruments' offline state) through one MQTT client. It only
// listens to the link's signals and reads the instrument list; it never puts anything on the
// bus, so whatever the broker does, polling goes on at its own pace.
class CMqttPublisher : public QObject
{
    Q_OBJECT

public:
    // What a message needs to know of an instrument; the shell adds what only the instrument
    // window knows (the unit it shows, the alert limits a client received).
    using FnInstrument = std::function<SMqttInstrument(const CInstrStatus&)>;

    CMqttPublisher(CProgramState& app, CInstrLink& link, std::unique_ptr<CMqttClient> client,
                   const QString& prefix, bool bDiscovery, IClock& clock,
                   FnInstrument fnInstrument = {});
    ~CMqttPublisher() override;

    CMqttClient& Client() { return *m_pClient; }
    // The clock the client was made with, when nobody else owns it.
    void AdoptClock(std::unique_ptr<IClock> clock) { m_pOwnClock = std::move(clock); }
    QString Prefix() const { return m_strPrefix; }

private:
    void OnReading(int address, const QStringList& fields);
    void CheckOffline();
    void AllOffline();
    void PublishOnline(int address, bool online);

    CProgramState& m_app;
    std::unique_ptr<IClock> m_pOwnClock; // outlives the client, which runs on it
    std::unique_ptr<CMqttClient> m_pClient;
    QString m_strPrefix;
    bool m_bDiscovery;
    IClock& m_clock;
    FnInstrument m_fnInstrument;
    QMap<int, bool> m_mapOnline;
    QMap<int, QStringList> m_mapAlerts;
    QMap<int, QList<SMqttMessage>> m_mapDiscovery;
};

// The instrument as the list records it.
SMqttInstrument MqttInstrumentFromRecord(const CInstrStatus& record);

// The client's settings from "Stratovue.ini" (see productsettings.h); the password is read
// from MQTT_PASSWORD_FILE. False with the reason when they cannot be used.
bool MqttOptionsFromSettings(const CProgramState& app, const QString& hostName,
                             SMqttOptions* pOptions, QString* pError);

// MQTT publishing as "Stratovue.ini" sets it up: nothing when it is off; nothing, with the
// reason in *pError (said once, the program goes on without it), when a setting is bad.
// Without a clock it runs on the system clock.
std::unique_ptr<CMqttPublisher> StartMqttPublisher(CProgramState& app, CInstrLink& link,
                                                   IClock* clock,
                                                   CMqttPublisher::FnInstrument fnInstrument,
                                                   QString* pError);
