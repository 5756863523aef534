// What is published for a reading, its alerts and Home Assistant, as pure functions.
#include "commalocale.h"
#include "mqtt/mqttpayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QtTest>

namespace {
// The offset of 3600 s must appear in the published time as +01:00.
const QDateTime kTime(QDate(2026, 3, 14), QTime(9, 30, 5), Qt::OffsetFromUTC, 3600);

SMqttInstrument Instrument(const QString& model, int unit)
{
    SMqttInstrument instrument;
    instrument.nAddress = 7;
    // The quotes in the user code test JSON escaping.
    instrument.strUserCode = QStringLiteral("Cleanroom \"A\"");
    instrument.strModel = model;
    instrument.strSerial = QStringLiteral("19070231");
    instrument.nTempUnit = unit;
    return instrument;
}

// Empty pieces stay in the list: "a||" gives three fields, the last two empty, as the device sends
// them.
QStringList Fields(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char('|'));
}
} // namespace

class tst_MqttPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readingMessages_data();
    void readingMessages();
    void everyChannelStateIsExactJsonUnderACommaLocale();
    void timeCarriesItsOffset_data();
    void timeCarriesItsOffset();
    void defaultPrefixKeepsTopicLevelsIntact();
    void activeAlerts_data();
    void activeAlerts();
    void alertsAndOnlineAreRetained();
    void discoveryConfigsPerChannel();
};

void tst_MqttPayload::readingMessages_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QStringList>("fields");
    // key=value of the state object for the channels (null for none), and the status texts.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("statuses");
    // The one-value topics: channel=payload.
    QTest::addColumn<QStringList>("bare");

    // Eight fields give seven channel topics. The eighth field, 88.6, appears only in the state as
    // air_speed_ft_min, and unit 0 gives a °C unit.
    QTest::newRow("KT7300.2: every channel, Celsius")
        << "KT7300.2" << 0 << Fields("21.5|45.2|8.6|7.1|9.3|1013.2|0.45|88.6")
        << QStringList{"temperature=21.5", "humidity=45.2",         "absolute_humidity=8.6",
                       "mixing_ratio=7.1", "dew_point=9.3",         "pressure=1013.2",
                       "air_speed=0.45",   "air_speed_ft_min=88.6", "unit=\u00B0C"}
        << QStringList()
        << QStringList{"temperature=21.5", "humidity=45.2", "absolute_humidity=8.6",
                       "mixing_ratio=7.1", "dew_point=9.3", "pressure=1013.2",
                       "air_speed=0.45"};
    // " 3.0" with a leading space is still a number and is published as "3". "---- --" becomes "no
    // reading". The empty air speed fields of this model add no status.
    QTest::newRow("status texts become null with the reason")
        << "KT7300.1" << 0 << Fields("_err|_ofl|_und| 3.0|---- --|1013.2||")
        << QStringList{"temperature=null", "humidity=null",  "absolute_humidity=null",
                       "mixing_ratio=3",   "dew_point=null", "pressure=1013.2"}
        << QStringList{"temperature=error", "humidity=overflow", "absolute_humidity=underflow",
                       "dew_point=no reading"}
        << QStringList{"mixing_ratio=3", "pressure=1013.2"};
    // For this model, pressure and air speed are left out of the state entirely rather than set to
    // null. Only five topics are published, and unit 1 gives °F.
    QTest::newRow("KT7300.3 in Fahrenheit: no pressure, no air speed")
        << "KT7300.3" << 1 << Fields("-4.5|85|2.1|1.4|-8.2|||")
        << QStringList{"temperature=-4.5", "humidity=85",      "dew_point=-8.2",
                       "pressure=absent",  "air_speed=absent", "unit=\u00B0F"}
        << QStringList()
        << QStringList{"temperature=-4.5", "humidity=85", "absolute_humidity=2.1",
                       "mixing_ratio=1.4", "dew_point=-8.2"};
    // With no model known, every sent field is kept. "+021.50" becomes 21.5. The empty pressure is
    // reported as no reading, and unit -1 makes the unit null.
    QTest::newRow("client without model or unit: what was sent")
        << "" << -1 << Fields("+021.50|40|7|6|7.5||1.20|")
        << QStringList{"temperature=21.5", "pressure=null", "air_speed=1.2", "unit=null"}
        << QStringList{"pressure=no reading"}
        << QStringList{"temperature=21.5", "humidity=40",   "absolute_humidity=7",
                       "mixing_ratio=6",   "dew_point=7.5", "air_speed=1.2"};
    // "2l.5" has a letter l in it, and "1e3" is refused as well, so exponent notation is not taken
    // as a number.
    QTest::newRow("garbage in a field is no number")
        << "KT7300.1" << 0 << Fields("2l.5|40|7|6|7.5|1e3||")
        << QStringList{"temperature=null", "pressure=null"}
        << QStringList{"temperature=invalid", "pressure=invalid"}
        << QStringList{"humidity=40", "absolute_humidity=7", "mixing_ratio=6", "dew_point=7.5"};
}

void tst_MqttPayload::readingMessages()
{
    QFETCH(QString, model);
    QFETCH(int, unit);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, values);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, bare);

    const QList<SMqttMessage> messages =
        MqttReadingMessages(QStringLiteral("plant/pc1"), Instrument(model, unit), fields, kTime);
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.first().topic, QByteArray("plant/pc1/007/state"));
    QJsonParseError error;
    const QJsonObject state = QJsonDocument::fromJson(messages.first().payload, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(state.value("time").toString(), QStringLiteral("2026-03-14T09:30:05+01:00"));
    QCOMPARE(state.value("address").toInt(), 7);
    QCOMPARE(state.value("user_code").toString(), QStringLiteral("Cleanroom \"A\""));
    QCOMPARE(state.value("serial").toString(), QStringLiteral("19070231"));
    for (const QString& pair : values) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        const QString want = pair.section(QLatin1Char('='), 1);
        const QJsonValue got = state.value(key);
        if (want == QLatin1String("absent"))
            QVERIFY2(got.isUndefined(), qPrintable(key));
        else if (want == QLatin1String("null"))
            QVERIFY2(got.isNull(), qPrintable(key));
        else if (got.isString())
            QCOMPARE(got.toString(), want);
        else
            QCOMPARE(got.toDouble(), want.toDouble());
    }
    const QJsonObject status = state.value("status").toObject();
    // Counting the status entries makes sure that no field beyond those listed carries a status
    // text.
    QCOMPARE(status.size(), statuses.size());
    for (const QString& pair : statuses)
        QCOMPARE(status.value(pair.section(QLatin1Char('='), 0, 0)).toString(),
                 pair.section(QLatin1Char('='), 1));

    QStringList got;
    for (const SMqttMessage& message : messages.mid(1)) {
        // Channel topics are never retained; only the state comes first in the list.
        QVERIFY(!message.bRetain);
        QVERIFY(message.topic.startsWith("plant/pc1/007/"));
        // Dropping 14 bytes removes "plant/pc1/007/" and leaves the channel name.
        got.append(QString::fromUtf8(message.topic.mid(14) + '=' + message.payload));
    }
    QCOMPARE(got, bare);
}

void tst_MqttPayload::everyChannelStateIsExactJsonUnderACommaLocale()
{
    // A locale with a decimal comma is active, so this checks that numbers are still written with
    // a point.
    CCommaDecimalLocale comma;
    const QList<SMqttMessage> messages =
        MqttReadingMessages(QStringLiteral("s"), Instrument(QStringLiteral("KT7300.2"), 1),
                            Fields("70.7|45.2|8.6|7.1|48.9|1013.2|0.45|88.6"), kTime);
    // The keys come out sorted alphabetically and compact, with the degree sign as UTF-8 and the
    // quotes of the user code escaped.
    QCOMPARE(messages.first().payload,
             QByteArray("{\"absolute_humidity\":8.6,\"address\":7,\"air_speed\":0.45,"
                        "\"air_speed_ft_min\":88.6,\"dew_point\":48.9,\"humidity\":45.2,"
                        "\"mixing_ratio\":7.1,\"model\":\"KT7300.2\",\"pressure\":1013.2,"
                        "\"serial\":\"19070231\",\"temperature\":70.7,"
                        "\"time\":\"2026-03-14T09:30:05+01:00\",\"unit\":\"\xC2\xB0"
                        "F\",\"user_code\":\"Cleanroom \\\"A\\\"\"}"));
    // Index 6 is pressure: the state, then temperature, humidity, absolute humidity, mixing ratio
    // and dew point.
    QCOMPARE(messages.at(6).payload, QByteArray("1013.2"));
}

void tst_MqttPayload::timeCarriesItsOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTC") << 0 << "2026-03-14T09:30:05+00:00";
    QTest::newRow("east") << 2 * 3600 << "2026-03-14T09:30:05+02:00";
    // -(3 * 3600 + 1800) is -12600 s, which is written as -03:30, half hours included.
    QTest::newRow("west, half hour") << -(3 * 3600 + 1800) << "2026-03-14T09:30:05-03:30";
}

void tst_MqttPayload::timeCarriesItsOffset()
{
    QFETCH(int, offset);
    QFETCH(QString, text);
    QCOMPARE(
        MqttTimeText(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5), Qt::OffsetFromUTC, offset)),
        text);
}

void tst_MqttPayload::defaultPrefixKeepsTopicLevelsIntact()
{
    QCOMPARE(DefaultMqttTopicPrefix(QStringLiteral("plant-pc1")),
             QStringLiteral("stratovue/plant-pc1"));
    // '/', '+', '#' and ' ' each become '_', so a host name cannot add topic levels or wildcards.
    QCOMPARE(DefaultMqttTopicPrefix(QStringLiteral("a/b+c#d e")),
             QStringLiteral("stratovue/a_b_c_d_e"));
    // An empty host name falls back to "localhost".
    QCOMPARE(DefaultMqttTopicPrefix(QString()), QStringLiteral("stratovue/localhost"));
}

void tst_MqttPayload::activeAlerts_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("active");

    // Limits: temperature 10.0..25.0 degC, humidity 30.0..55.0 %, pressure 990.0..1035.0 mbar,
    // air speed 0.20..1.50 m/s.
    const int all = 0x07FB;
    QTest::newRow("inside every limit")
        << "KT7300.2" << 0 << all << Fields("21.5|45|8|7|9|1013|0.45|88") << QStringList();
    QTest::newRow("high temperature, Celsius")
        << "KT7300.2" << 0 << all << Fields("25.1|45|8|7|9|1013|0.45|88")
        << QStringList{"temperature_high"};
    // 25.0 equals the limit, and only a value beyond the limit counts.
    QTest::newRow("at the limit is no alert")
        << "KT7300.2" << 0 << all << Fields("25.0|45|8|7|9|1013|0.45|88") << QStringList();
    // Limits are stored in tenths of °C: 250 is 77.0 °F, so 77.2 is high. The dew point low limit
    // of -100 is -10.0 °C, which is 14.0 °F, and 9 is below it.
    QTest::newRow("Fahrenheit compares with the limit in Fahrenheit (77.0)")
        << "KT7300.2" << 1 << all << Fields("77.2|45|8|7|9|1013|0.45|88")
        << QStringList{"temperature_high", "dew_point_low"};
    QTest::newRow("Fahrenheit just under")
        << "KT7300.2" << 1 << all << Fields("76.9|45|8|7|50|1013|0.45|88") << QStringList();
    QTest::newRow("switched off checks stay quiet")
        << "KT7300.2" << 0 << 0x0400 << Fields("25.1|20|8|7|9|900|5|88") << QStringList();
    QTest::newRow("low humidity, low pressure, high air speed")
        << "KT7300.2" << 0 << all << Fields("21|29.9|8|7|9|989.9|1.51|88")
        << QStringList{"humidity_low", "pressure_low", "air_speed_high"};
    // Pressure 900 and speed 5 are far outside the limits, yet no alert is raised, because the
    // model has no such channels.
    QTest::newRow("a model without pressure or air speed has no such alerts")
        << "KT7300.3" << 0 << all << Fields("21|45|8|7|9|900|5|") << QStringList();
    QTest::newRow("status texts are no values")
        << "KT7300.2" << 0 << all << Fields("_ofl|_und|8|7|---- --|_err|0.45|88") << QStringList();
}

void tst_MqttPayload::activeAlerts()
{
    QFETCH(QString, model);
    QFETCH(int, unit);
    QFETCH(int, status);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, active);
    SMqttInstrument instrument = Instrument(model, unit);
    instrument.wAlertStatus = std::uint16_t(status);
    // Levels are stored as whole numbers: tenths for temperature, humidity, dew point and
    // pressure, and hundredths for air speed, as the limits comment above shows.
    instrument.nAlertLevel[ALERT_D_TEMP_LOW] = 100;
    instrument.nAlertLevel[ALERT_E_TEMP_HIGH] = 250;
    instrument.nAlertLevel[ALERT_F_HUM_LOW] = 300;
    instrument.nAlertLevel[ALERT_G_HUM_HIGH] = 550;
    instrument.nAlertLevel[ALERT_H_DEW_LOW] = -100;
    instrument.nAlertLevel[ALERT_I_DEW_HIGH] = 150;
    instrument.nAlertLevel[ALERT_L_PRESS_LOW] = 9900;
    instrument.nAlertLevel[ALERT_M_PRESS_HIGH] = 10350;
    instrument.nAlertLevel[ALERT_O_SPEED_LOW] = 20;
    instrument.nAlertLevel[ALERT_P_SPEED_HIGH] = 150;
    QCOMPARE(MqttActiveAlerts(instrument, fields), active);
}

void tst_MqttPayload::alertsAndOnlineAreRetained()
{
    const SMqttMessage alerts =
        MqttAlertsMessage(QStringLiteral("p"), 12, {QStringLiteral("temperature_high")}, kTime);
    QCOMPARE(alerts.topic, QByteArray("p/012/alerts"));
    QVERIFY(alerts.bRetain);
    QCOMPARE(
        alerts.payload,
        QByteArray("{\"active\":[\"temperature_high\"],\"time\":\"2026-03-14T09:30:05+01:00\"}"));
    // Twelve bytes is exactly "{\"active\":[]": an empty list is still published, not left out.
    QCOMPARE(MqttAlertsMessage(QStringLiteral("p"), 12, {}, kTime).payload.left(12),
             QByteArray("{\"active\":[]"));
    // Addresses are padded to three digits in topics, as 012 above shows; 255 already fills them.
    const SMqttMessage offline = MqttOnlineMessage(QStringLiteral("p"), 255, false);
    QCOMPARE(offline, (SMqttMessage{"p/255/online", "false", true}));
    QCOMPARE(MqttOnlineMessage(QStringLiteral("p"), 1, true).payload, QByteArray("true"));
    // The status topic sits directly under the prefix, without an address.
    QCOMPARE(MqttStatusTopic(QStringLiteral("p")), QByteArray("p/status"));
}

void tst_MqttPayload::discoveryConfigsPerChannel()
{
    SMqttInstrument instrument = Instrument(QStringLiteral("KT7300.3"), 1);
    // The space in the prefix is kept in topics but becomes '_' in the discovery id, together with
    // the '/'.
    const QList<SMqttMessage> configs =
        MqttDiscoveryMessages(QStringLiteral("stratovue/pc 1"), instrument);
    QStringList topics;
    for (const SMqttMessage& config : configs) {
        QVERIFY(config.bRetain);
        topics.append(QString::fromUtf8(config.topic));
    }
    // A model without pressure or air speed gets five configs, one per channel it has.
    QCOMPARE(topics,
             (QStringList{"homeassistant/sensor/stratovue_pc_1_007/temperature/config",
                          "homeassistant/sensor/stratovue_pc_1_007/humidity/config",
                          "homeassistant/sensor/stratovue_pc_1_007/absolute_humidity/config",
                          "homeassistant/sensor/stratovue_pc_1_007/mixing_ratio/config",
                          "homeassistant/sensor/stratovue_pc_1_007/dew_point/config"}));
    const QJsonObject temperature = QJsonDocument::fromJson(configs.first().payload).object();
    QCOMPARE(temperature.value("state_topic").toString(),
             QStringLiteral("stratovue/pc 1/007/temperature"));
    QCOMPARE(temperature.value("unit_of_measurement").toString(), QStringLiteral("\u00B0F"));
    QCOMPARE(temperature.value("device_class").toString(), QStringLiteral("temperature"));
    QCOMPARE(temperature.value("unique_id").toString(),
             QStringLiteral("stratovue_pc_1_007_temperature"));
    QCOMPARE(temperature.value("device").toObject().value("name").toString(),
             QStringLiteral("Cleanroom \"A\""));
    const QJsonArray availability = temperature.value("availability").toArray();
    QCOMPARE(availability.size(), 2);
    QCOMPARE(availability.at(0).toObject().value("topic").toString(),
             QStringLiteral("stratovue/pc 1/status"));
    QCOMPARE(availability.at(1).toObject().value("topic").toString(),
             QStringLiteral("stratovue/pc 1/007/online"));
    // Index 3 is the mixing ratio; it has a unit but no device class.
    const QJsonObject mixing = QJsonDocument::fromJson(configs.at(3).payload).object();
    QCOMPARE(mixing.value("unit_of_measurement").toString(), QStringLiteral("g/kg"));
    QVERIFY(!mixing.contains("device_class"));

    // Before the instrument has told its unit, a temperature goes without unit and class.
    instrument.nTempUnit = -1;
    const QJsonObject unknown =
        QJsonDocument::fromJson(
            MqttDiscoveryMessages(QStringLiteral("s"), instrument).first().payload)
            .object();
    QVERIFY(!unknown.contains("unit_of_measurement"));
    QVERIFY(!unknown.contains("device_class"));
}

QTEST_GUILESS_MAIN(tst_MqttPayload)
#include "tst_mqttpayload.moc"
