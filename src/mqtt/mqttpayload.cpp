/*
 * Turns instrument readings into MQTT messages. MqttReadingMessages builds a compact JSON state
 * message for an instrument and one plain numeric message per channel, MqttActiveAlerts compares
 * readings with the instrument's alert limits, and MqttDiscoveryMessages builds retained
 * homeassistant sensor configs that point at the same per-channel topics. Two tables drive this:
 * kChannels gives each channel its field, channel-set entry, unit and device class, and
 * kAlertRules gives each alert its field, limit slot and enabling bit. MqttFieldValue alone parses
 * field text, turning the instrument's markers into a status word and accepting only plain
 * decimals. Topics share the layout prefix/address/leaf.
 */
#include "mqtt/mqttpayload.h"

#include "registry/channels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// One row per published channel; its index in kChannels is the channel number used by
// MqttChannelName, HasChannel and MQTT_AIR_SPEED.
struct SChannelInfo
{
    const char* szName;
    const char* szCaption; // Home Assistant's entity name
    // Index into the reading's field list.
    int nField;
    int nChannel;       // Channel of channels.h: which models have it
    const char* szUnit; // nullptr: the instrument's temperature unit
    // nullptr gives the discovery entry no device_class.
    const char* szDeviceClass;
};

// "°" is written as UTF-8 on purpose: JSON is UTF-8.
constexpr SChannelInfo kChannels[MQTT_CHANNEL_COUNT] = {
    {"temperature", "Temperature", FIELD_TEMPERATURE, CH_TEMPERATURE, nullptr, "temperature"},
    {"humidity", "Humidity", FIELD_HUMIDITY_RELATIVE, CH_HUMIDITY, "%", "humidity"},
    {"absolute_humidity", "Absolute humidity", FIELD_HUMIDITY_ABSOLUTE, CH_HUMIDITY, "g/m\xC2\xB3",
     nullptr},
    {"mixing_ratio", "Mixing ratio", FIELD_MIXING_RATIO, CH_HUMIDITY, "g/kg", nullptr},
    {"dew_point", "Dew point", FIELD_DEW_POINT, CH_DEWPOINT, nullptr, "temperature"},
    {"pressure", "Pressure", FIELD_PRESSURE, CH_PRESSURE, "mbar", "pressure"},
    {"air_speed", "Air speed", FIELD_SPEED_MS, CH_SPEED, "m/s", "wind_speed"},
};

// One alert check: the field read, the slot of nAlertLevel holding the limit, the bit of
// wAlertStatus that enables it, whether it fires above (bHigh) or below, and the channel the model
// must have.
struct SAlertRule
{
    const char* szName;
    int nField;
    int nSlot;
    std::uint16_t wBit;
    bool bHigh;
    int nChannel;
};

// The checks the program makes of a reading against the instrument's limits; the pressure
// delta is the instrument's own check and has no limit to compare with here.
constexpr SAlertRule kAlertRules[] = {
    {"temperature_low", FIELD_TEMPERATURE, ALERT_D_TEMP_LOW, ALERT_BIT_TEMP_LOW, false,
     CH_TEMPERATURE},
    {"temperature_high", FIELD_TEMPERATURE, ALERT_E_TEMP_HIGH, ALERT_BIT_TEMP_HIGH, true,
     CH_TEMPERATURE},
    {"humidity_low", FIELD_HUMIDITY_RELATIVE, ALERT_F_HUM_LOW, ALERT_BIT_HUM_LOW, false,
     CH_HUMIDITY},
    {"humidity_high", FIELD_HUMIDITY_RELATIVE, ALERT_G_HUM_HIGH, ALERT_BIT_HUM_HIGH, true,
     CH_HUMIDITY},
    {"dew_point_low", FIELD_DEW_POINT, ALERT_H_DEW_LOW, ALERT_BIT_DEW_LOW, false, CH_DEWPOINT},
    {"dew_point_high", FIELD_DEW_POINT, ALERT_I_DEW_HIGH, ALERT_BIT_DEW_HIGH, true, CH_DEWPOINT},
    {"pressure_low", FIELD_PRESSURE, ALERT_L_PRESS_LOW, ALERT_BIT_PRESS_LOW, false, CH_PRESSURE},
    {"pressure_high", FIELD_PRESSURE, ALERT_M_PRESS_HIGH, ALERT_BIT_PRESS_HIGH, true, CH_PRESSURE},
    {"air_speed_low", FIELD_SPEED_MS, ALERT_O_SPEED_LOW, ALERT_BIT_SPEED_LOW, false, CH_SPEED},
    {"air_speed_high", FIELD_SPEED_MS, ALERT_P_SPEED_HIGH, ALERT_BIT_SPEED_HIGH, true, CH_SPEED},
};

QString FieldAt(const QStringList& fields, int index)
{
    // A field missing from a short list reads as empty text, which MqttFieldValue reports as no
    // reading.
    return index < fields.size() ? fields.at(index).trimmed() : QString();
}

// A channel is published when the model has it, or when the instrument sent something for it
// (a client does not always know the model).
bool HasChannel(const SMqttInstrument& instrument, const QStringList& fields, int channel)
{
    const SChannelInfo& info = kChannels[channel];
    // A model without the channel still gets it when its field has any text at all, even an error
    // marker such as _err.
    return ChannelsForModel(instrument.strModel).Has(info.nChannel) ||
           !FieldAt(fields, info.nField).isEmpty();
}

QString ChannelUnit(const SMqttInstrument& instrument, int channel)
{
    const char* unit = kChannels[channel].szUnit;
    // The temperature and dew point rows have no fixed unit and take the instrument's own mark,
    // which may be empty when the unit is not known.
    return unit ? QString::fromUtf8(unit)
                : TemperatureUnitMark(TemperatureUnit(instrument.nTempUnit));
}

QByteArray Topic(const QString& prefix, int address, const char* leaf)
{
    // prefix, then FormatAddress of the address, then the leaf, such as "state", "alerts" or a
    // channel name.
    return (prefix + QLatin1Char('/') + FormatAddress(address) + QLatin1Char('/') +
            QLatin1String(leaf))
        .toUtf8();
}

// The shortest text that reads back as the same double, in the C locale.
QByteArray NumberText(double value)
{
    // Shortest round-trip form: 21.5 is written "21.5", not padded with extra digits.
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// Only [A-Za-z0-9_-]: what Home Assistant accepts in node and object ids.
QString IdText(const QString& text)
{
    QString id;
    // Each character outside ASCII letters, digits and '-' becomes '_', one for one: "home/lab 2"
    // gives "home_lab_2".
    for (const QChar c : text)
        id += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-')
                  ? c
                  : QLatin1Char('_');
    return id;
}

} // namespace

const char* MqttChannelName(int channel)
{
    // An out-of-range channel gives an empty name instead of reading past the table.
    return channel >= 0 && channel < MQTT_CHANNEL_COUNT ? kChannels[channel].szName : "";
}

SMqttValue MqttFieldValue(const QString& field)
{
    const QString text = field.trimmed();
    // The instrument's markers come first, each giving a status word and no value.
    if (text == QLatin1String("_err"))
        return {std::nullopt, QStringLiteral("error")};
    if (text == QLatin1String("_ofl"))
        return {std::nullopt, QStringLiteral("overflow")};
    if (text == QLatin1String("_und"))
        return {std::nullopt, QStringLiteral("underflow")};
    // An empty field, the dashes placeholder and NO_VALUE all count as no reading.
    if (text.isEmpty() || text == QLatin1String("---- --") || text == QLatin1String(NO_VALUE))
        return {std::nullopt, QStringLiteral("no reading")};
    // Only an optional sign, digits and an optional fraction: "21.5" and "-3." parse; "1e3", ".5"
    // and "21,5" are invalid.
    static const QRegularExpression decimal(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]*)?$"));
    if (!decimal.match(text).hasMatch())
        return {std::nullopt, QStringLiteral("invalid")};
    return {text.toLatin1().toDouble(), QString()};
}

QString DefaultMqttTopicPrefix(const QString& hostName)
{
    QString host = hostName.trimmed();
    // MQTT wildcards, the level separator and whitespace become '_', so the host stays one topic
    // level: "lab/pc 1" gives the level "lab_pc_1".
    for (QChar& c : host)
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || c.isSpace())
            c = QLatin1Char('_');
    // An empty or all-blank host name falls back to localhost.
    return QStringLiteral("stratovue/") + (host.isEmpty() ? QStringLiteral("localhost") : host);
}

QString MqttTimeText(const QDateTime& time)
{
    const int offset = time.offsetFromUtc();
    // Written as sign, hours and minutes: an offset of −19800 s gives 330 minutes, so "-05:30";
    // UTC gives "+00:00".
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

QList<SMqttMessage> MqttReadingMessages(const QString& prefix, const SMqttInstrument& instrument,
                                        const QStringList& fields, const QDateTime& time)
{
    QList<SMqttMessage> messages;
    QJsonObject state;
    state.insert(QStringLiteral("time"), MqttTimeText(time));
    state.insert(QStringLiteral("address"), instrument.nAddress);
    state.insert(QStringLiteral("user_code"), instrument.strUserCode);
    state.insert(QStringLiteral("model"), instrument.strModel);
    state.insert(QStringLiteral("serial"), instrument.strSerial);
    const QString unit = TemperatureUnitMark(TemperatureUnit(instrument.nTempUnit));
    // An unknown unit is written as JSON null, not an empty string.
    state.insert(QStringLiteral("unit"), unit.isEmpty() ? QJsonValue() : QJsonValue(unit));
    QJsonObject status;
    // A channel with a number goes into the state object and gets its own plain-text message too;
    // one without a number shows as null, with its reason under status.
    for (int channel = 0; channel < MQTT_CHANNEL_COUNT; ++channel) {
        if (!HasChannel(instrument, fields, channel))
            continue;
        const SChannelInfo& info = kChannels[channel];
        const SMqttValue value = MqttFieldValue(FieldAt(fields, info.nField));
        const QString name = QLatin1String(info.szName);
        if (value.value) {
            state.insert(name, *value.value);
            messages.append(
                {Topic(prefix, instrument.nAddress, info.szName), NumberText(*value.value), false});
        } else {
            state.insert(name, QJsonValue());
            status.insert(name, value.strStatus);
        }
    }
    // The same air speed in ft/min, when the instrument sends it (not in restricted mode).
    const SMqttValue feet = MqttFieldValue(FieldAt(fields, FIELD_SPEED_FTMIN));
    if (feet.value && HasChannel(instrument, fields, MQTT_AIR_SPEED))
        state.insert(QStringLiteral("air_speed_ft_min"), *feet.value);
    if (!status.isEmpty())
        state.insert(QStringLiteral("status"), status);
    // The state message comes first in the list, ahead of the per-channel ones; none of these is
    // retained.
    messages.prepend({Topic(prefix, instrument.nAddress, "state"),
                      QJsonDocument(state).toJson(QJsonDocument::Compact), false});
    return messages;
}

QStringList MqttActiveAlerts(const SMqttInstrument& instrument, const QStringList& fields)
{
    QStringList active;
    const SChannelSet channels = ChannelsForModel(instrument.strModel);
    for (const SAlertRule& rule : kAlertRules) {
        // A rule is checked only when the instrument's status bit enables it and the model has the
        // channel; a field without a number never raises it.
        if (!(instrument.wAlertStatus & rule.wBit) || !channels.Has(rule.nChannel))
            continue;
        const SMqttValue value = MqttFieldValue(FieldAt(fields, rule.nField));
        if (!value.value)
            continue;
        const SAlertSlotInfo& slot = AlertSlotInfo(rule.nSlot);
        // Temperature limits are kept in Celsius whatever the instrument shows.
        double limit = instrument.nAlertLevel[size_t(rule.nSlot)] * slot.fScale;
        if (slot.bTemperature && instrument.nTempUnit == 1)
            limit = limit * 1.8 + 32.0;
        // Strict comparisons: a reading equal to its limit raises no alert.
        if (rule.bHigh ? *value.value > limit : *value.value < limit)
            active.append(QLatin1String(rule.szName));
    }
    return active;
}

SMqttMessage MqttAlertsMessage(const QString& prefix, int address, const QStringList& active,
                               const QDateTime& time)
{
    QJsonObject alerts;
    alerts.insert(QStringLiteral("active"), QJsonArray::fromStringList(active));
    alerts.insert(QStringLiteral("time"), MqttTimeText(time));
    // Retained, so a subscriber that joins later sees the current list; no active alerts is
    // published as an empty array.
    return {Topic(prefix, address, "alerts"), QJsonDocument(alerts).toJson(QJsonDocument::Compact),
            true};
}

SMqttMessage MqttOnlineMessage(const QString& prefix, int address, bool online)
{
    // Retained "true" or "false"; the discovery entries use its topic as their second availability
    // source.
    return {Topic(prefix, address, "online"), online ? "true" : "false", true};
}

QByteArray MqttStatusTopic(const QString& prefix)
{
    return (prefix + QStringLiteral("/status")).toUtf8();
}

QList<SMqttMessage> MqttDiscoveryMessages(const QString& prefix, const SMqttInstrument& instrument)
{
    QList<SMqttMessage> messages;
    const QString address = FormatAddress(instrument.nAddress);
    // The node id, the id-safe prefix plus the address, is shared by every entry of one instrument
    // and begins each unique_id.
    const QString node = IdText(prefix) + QLatin1Char('_') + address;
    QJsonArray availability;
    // Two availability sources with availability_mode "all": an entity counts as available only
    // while the program's status is online and the instrument's topic says true.
    availability.append(
        QJsonObject{{QStringLiteral("topic"), QString::fromUtf8(MqttStatusTopic(prefix))},
                    {QStringLiteral("payload_available"), QStringLiteral("online")},
                    {QStringLiteral("payload_not_available"), QStringLiteral("offline")}});
    availability.append(
        QJsonObject{{QStringLiteral("topic"),
                     QString::fromUtf8(MqttOnlineMessage(prefix, instrument.nAddress, true).topic)},
                    {QStringLiteral("payload_available"), QStringLiteral("true")},
                    {QStringLiteral("payload_not_available"), QStringLiteral("false")}});
    QJsonObject device;
    device.insert(QStringLiteral("identifiers"), QJsonArray{node});
    // Without a user code the device is named after its address.
    device.insert(QStringLiteral("name"), instrument.strUserCode.isEmpty()
                                              ? QStringLiteral("Instrument %1").arg(address)
                                              : instrument.strUserCode);
    if (!instrument.strModel.isEmpty())
        device.insert(QStringLiteral("model"), instrument.strModel);
    if (!instrument.strSerial.isEmpty())
        device.insert(QStringLiteral("serial_number"), instrument.strSerial);
    const SChannelSet channels = ChannelsForModel(instrument.strModel);
    // Unlike the readings, discovery lists only channels the model has; fields sent by an unknown
    // model get no entity.
    for (int channel = 0; channel < MQTT_CHANNEL_COUNT; ++channel) {
        const SChannelInfo& info = kChannels[channel];
        if (!channels.Has(info.nChannel))
            continue;
        QJsonObject config;
        config.insert(QStringLiteral("name"), QLatin1String(info.szCaption));
        config.insert(QStringLiteral("unique_id"),
                      node + QLatin1Char('_') + QLatin1String(info.szName));
        config.insert(QStringLiteral("state_topic"),
                      QString::fromUtf8(Topic(prefix, instrument.nAddress, info.szName)));
        config.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
        const QString unit = ChannelUnit(instrument, channel);
        // A temperature without its unit would be read as the wrong one: it goes without a
        // device class until the instrument has told its unit.
        if (!unit.isEmpty()) {
            config.insert(QStringLiteral("unit_of_measurement"), unit);
            if (info.szDeviceClass)
                config.insert(QStringLiteral("device_class"), QLatin1String(info.szDeviceClass));
        }
        config.insert(QStringLiteral("availability"), availability);
        config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
        config.insert(QStringLiteral("device"), device);
        // Retained under homeassistant/sensor/<node>/<channel name>/config, one per channel.
        messages.append({QStringLiteral("homeassistant/sensor/%1/%2/config")
                             .arg(node, QLatin1String(info.szName))
                             .toUtf8(),
                         QJsonDocument(config).toJson(QJsonDocument::Compact), true});
    }
    return messages;
}
