#pragma once

#include "registry/instrstatus.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// What Stratovue publishes on an MQTT broker, as pure functions of a reading and of what the
// program knows about its instrument. The client (mqttclient.h) only carries these messages.

struct SMqttMessage
{
    QByteArray topic;
    QByteArray payload;
    bool bRetain = false;

    bool operator==(const SMqttMessage&) const = default;
};

// What a message about one instrument needs to know of it.
struct SMqttInstrument
{
    int nAddress = 0;
    QString strUserCode;
    QString strModel;
    QString strSerial;
    int nTempUnit = -1; // 0 Celsius, 1 Fahrenheit, else not reported
    std::uint16_t wAlertStatus = 0;
    std::array<int, ALERT_SLOT_COUNT> nAlertLevel{};
};

// The channels, in the order of their topics; each names the reply field it comes from.
enum MqttChannel : int
{
    MQTT_TEMPERATURE = 0,
    MQTT_HUMIDITY,
    MQTT_ABSOLUTE_HUMIDITY,
    MQTT_MIXING_RATIO,
    MQTT_DEW_POINT,
    MQTT_PRESSURE,
    MQTT_AIR_SPEED,
};
inline constexpr int MQTT_CHANNEL_COUNT = 7;
// "temperature", "humidity", ... as in the topics and the JSON keys.
const char* MqttChannelName(int channel);

// A reply field as a number, or the reason it is none: the instrument's "_err", "_ofl", "_und"
// become "error", "overflow", "underflow"; "---- --" or nothing becomes "no reading"; anything
// else that is not a plain decimal number, "invalid".
struct SMqttValue
{
    std::optional<double> value;
    QString strStatus;
};
SMqttValue MqttFieldValue(const QString& field);

// "stratovue/<host name>", with the characters a topic level may not hold replaced by "_".
QString DefaultMqttTopicPrefix(const QString& hostName);
// ISO 8601 with the offset from UTC: "2026-03-14T09:30:00+01:00".
QString MqttTimeText(const QDateTime& time);

// A reading: "<prefix>/<address>/state" (one JSON object) and, for every channel that holds a
// number, "<prefix>/<address>/<channel>" with the bare number.
QList<SMqttMessage> MqttReadingMessages(const QString& prefix, const SMqttInstrument& instrument,
                                        const QStringList& fields, const QDateTime& time);

// The alert checks that are switched on in the instrument and whose limit the reading is past
// now ("temperature_high", "pressure_low", ...), in a fixed order.
QStringList MqttActiveAlerts(const SMqttInstrument& instrument, const QStringList& fields);
// "<prefix>/<address>/alerts", retained: {"active":[...],"time":"..."}.
SMqttMessage MqttAlertsMessage(const QString& prefix, int address, const QStringList& active,
                               const QDateTime& time);
// "<prefix>/<address>/online", retained: true or false.
SMqttMessage MqttOnlineMessage(const QString& prefix, int address, bool online);
// "<prefix>/status", retained: "online"; the last will carries "offline".
QByteArray MqttStatusTopic(const QString& prefix);

// Home Assistant discovery: one retained config message per channel the instrument has,
// under "homeassistant/sensor/<node>/<channel>/config".
QList<SMqttMessage> MqttDiscoveryMessages(const QString& prefix, const SMqttInstrument& instrument);
