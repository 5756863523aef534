// The MQTT settings of Stratovue.ini and the client options made from them.
#include "base/productsettings.h"
#include "link/programstate.h"
#include "mqtt/mqttpublisher.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// A Qt Test case for how MQTT keys in Stratovue.ini are read and how client options are built from
// them. QtTest runs each private slot as a test function, and settingsLines_data supplies the rows
// that settingsLines runs once each.
class tst_MqttSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsLines_data();
    void settingsLines();
    void optionsFromSettings();
    void unreadablePasswordFileTurnsMqttOff();
};

// Each row holds the raw ini bytes and the expected outcome. When a row has an error, the expected
// values are all off, empty or zero: a bad key clears the host as well. "bad port" names
// MQTT_HOST=localhost yet expects an empty host. Only the start of the message is compared, so a
// row may give a prefix as short as "... is not".
void tst_MqttSettings::settingsLines_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("qos");
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<QString>("error"); // the start of the one message, empty for none

    // With no MQTT key at all, the host is empty, so publishing is off, and port and QoS stay 0.
    // Zero means unset, and MqttOptionsFromSettings later turns it into 1883 or 8883.
    QTest::newRow("off by default")
        << QByteArray("SERVER_PORT=16\r\n") << false << "" << 0 << 0 << false << "";
    // An empty host turns publishing off without counting as an error, and the other keys are
    // still read, so the port keeps 1884.
    QTest::newRow("empty host is off") << QByteArray("MQTT_HOST=\r\nMQTT_PORT=1884\r\n") << false
                                       << "" << 1884 << 0 << false << "";
    QTest::newRow("every setting")
        << QByteArray("MQTT_HOST=broker.plant\r\nMQTT_PORT=8884\r\nMQTT_QOS=1\r\n"
                      "MQTT_DISCOVERY=1\r\nMQTT_TOPIC=site/hall 2\r\n")
        << true << "broker.plant" << 8884 << 1 << true << "";
    // Blanks on either side of the key and the value are trimmed, and a bare LF ends a line as
    // well as CR LF.
    QTest::newRow("blanks around keys and values")
        << QByteArray("  MQTT_HOST = localhost \n MQTT_QOS= 1\n") << true << "localhost" << 0 << 1
        << false << "";
    // MQTT_QOS=7 is bad too, yet the message starts with the port. Only the first bad key is
    // reported, in file order.
    QTest::newRow("bad port") << QByteArray(
                                     "MQTT_HOST=localhost\r\nMQTT_PORT=18x3\r\nMQTT_QOS=7\r\n")
                              << false << "" << 0 << 0 << false
                              << "Stratovue.ini: MQTT_PORT=18x3 is not a port number";
    // 65536 is one above the largest 16-bit port. The port comes before the host here, and it is
    // still rejected.
    QTest::newRow("port out of range")
        << QByteArray("MQTT_PORT=65536\nMQTT_HOST=localhost\n") << false << "" << 0 << 0 << false
        << "Stratovue.ini: MQTT_PORT=65536 is not a port number";
    // "1,883" is rejected rather than read as 1883 with a thousands separator.
    QTest::newRow("comma decimal port")
        << QByteArray("MQTT_HOST=h\nMQTT_PORT=1,883\n") << false << "" << 0 << 0 << false
        << "Stratovue.ini: MQTT_PORT=1,883 is not";
    // Only QoS 0 and 1 are accepted.
    QTest::newRow("QoS 2 is not offered")
        << QByteArray("MQTT_HOST=h\nMQTT_QOS=2\n") << false << "" << 0 << 0 << false
        << "Stratovue.ini: MQTT_QOS=2 is not 0 or 1";
    QTest::newRow("wildcard in the topic")
        << QByteArray("MQTT_HOST=h\nMQTT_TOPIC=plant/#\n") << false << "" << 0 << 0 << false
        << "Stratovue.ini: MQTT_TOPIC=plant/# is not a topic";
    QTest::newRow("trailing slash in the topic")
        << QByteArray("MQTT_HOST=h\nMQTT_TOPIC=plant/\n") << false << "" << 0 << 0 << false
        << "Stratovue.ini: MQTT_TOPIC=plant/ is not";
    QTest::newRow("host with a blank") << QByteArray("MQTT_HOST=my broker\n") << false << "" << 0
                                       << 0 << false << "Stratovue.ini: MQTT_HOST=my broker is not";
}

// Read returns true even for rows with a bad value. Bad values do not fail the read; they show up
// only in m_strMqttError.
void tst_MqttSettings::settingsLines()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, on);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, qos);
    QFETCH(bool, discovery);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Stratovue.ini"));
    WriteFile(path, ini);
    CProductSettings settings;
    QVERIFY(settings.Read(path));
    QCOMPARE(settings.IsMqttOn(), on);
    QCOMPARE(settings.m_strMqttHost, host);
    // The host is compared on both paths. Port, QoS and discovery are checked only when no error
    // is expected.
    if (error.isEmpty()) {
        QCOMPARE(settings.m_strMqttError, QString());
        QCOMPARE(settings.m_nMqttPort, port);
        QCOMPARE(settings.m_nMqttQos, qos);
        QCOMPARE(settings.m_bMqttDiscovery, discovery);
    } else {
        // One message: the first bad key, and what follows.
        QVERIFY2(settings.m_strMqttError.startsWith(error), qPrintable(settings.m_strMqttError));
        QVERIFY(settings.m_strMqttError.endsWith(QLatin1String("MQTT publishing is off.")));
    }
}

// The settings are set straight on the program state, with no ini file. Only the first line of the
// password file is used, without its CR LF, and the blank inside it is kept. With no topic, the
// prefix is "stratovue/" plus the name passed in, "pc1". With no client id, the id is
// "stratovue-pc1-" plus this process's id.
void tst_MqttSettings::optionsFromSettings()
{
    QTemporaryDir dir;
    const QString passwordFile = dir.filePath(QStringLiteral("mqtt.pw"));
    WriteFile(passwordFile, "s3cret w0rd\r\nsecond line\r\n");
    CProgramState app;
    app.m_settings.m_strMqttHost = QStringLiteral("broker");
    app.m_settings.m_strMqttUser = QStringLiteral("plant");
    app.m_settings.m_strMqttPasswordFile = passwordFile;
    SMqttOptions options;
    QString error;
    QVERIFY(MqttOptionsFromSettings(app, QStringLiteral("pc1"), &options, &error));
    QCOMPARE(options.nPort, 1883);
    QCOMPARE(options.strPrefix, QStringLiteral("stratovue/pc1"));
    QCOMPARE(options.password, QByteArray("s3cret w0rd"));
    QCOMPARE(options.strClientId,
             QStringLiteral("stratovue-pc1-%1").arg(QCoreApplication::applicationPid()));

    // TLS without a port: the TLS port.
    app.m_settings.m_strMqttTlsCa = QStringLiteral("/etc/ssl/plant-ca.crt");
    // A set topic becomes the prefix unchanged, and a set client id replaces the generated one.
    app.m_settings.m_strMqttTopic = QStringLiteral("site/a");
    app.m_settings.m_strMqttClientId = QStringLiteral("hall-2");
    QVERIFY(MqttOptionsFromSettings(app, QStringLiteral("pc1"), &options, &error));
    // The port is still 0, and with a TLS CA file set it becomes 8883 instead of 1883.
    QCOMPARE(options.nPort, 8883);
    QCOMPARE(options.strPrefix, QStringLiteral("site/a"));
    QCOMPARE(options.strClientId, QStringLiteral("hall-2"));
    // A port set explicitly wins over the TLS default.
    app.m_settings.m_nMqttPort = 9000;
    QVERIFY(MqttOptionsFromSettings(app, QStringLiteral("pc1"), &options, &error));
    QCOMPARE(options.nPort, 9000);
}

// The password file is never created in the temporary directory, so reading it fails.
// MqttOptionsFromSettings returns false, and the message starts with the key, the path and "cannot
// be read".
void tst_MqttSettings::unreadablePasswordFileTurnsMqttOff()
{
    QTemporaryDir dir;
    CProgramState app;
    app.m_settings.m_strMqttHost = QStringLiteral("broker");
    app.m_settings.m_strMqttPasswordFile = dir.filePath(QStringLiteral("missing.pw"));
    SMqttOptions options;
    QString error;
    QVERIFY(!MqttOptionsFromSettings(app, QStringLiteral("pc1"), &options, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Stratovue.ini: MQTT_PASSWORD_FILE=") +
                              app.m_settings.m_strMqttPasswordFile +
                              QStringLiteral(" cannot be read")),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_MqttSettings)
#include "tst_mqttsettings.moc"
