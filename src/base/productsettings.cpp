/*
 * Reads Stratovue.ini piece by piece into CProductSettings. Plain keys are found anywhere in a
 * piece; COM and MQTT keys must start their line. MQTT values are checked as they are read, and
 * the first bad one is recorded and switches publishing off by clearing the host. Also builds the
 * about text and the serial device path for a COM number.
 */
#include "base/productsettings.h"

#include "base/codec.h"
#include "base/textfile.h"

#include <QRegularExpression>

namespace {
// Longer lines arrive as several pieces, each searched for keys on its own.
constexpr int kLineLimit = 127;

QString ValueAfterFirstEquals(const QString& line)
{
    // Everything after the first '=', trimmed; empty when there is none. Example: "SERVER_PORT=
    // 8080 " gives "8080".
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

// The value of "KEY=" when the line sets that key. The MQTT keys start their line (blanks
// allowed, also around "="), so that a key is never read out of another one's value.
bool KeyValue(const QString& line, QLatin1String key, QString* pValue)
{
    const QString trimmed = line.trimmed();
    // Callers pass the key with its '='; comparing name and '=' apart lets blanks stand between
    // them, as in "MQTT_PORT = 1883". A longer key with the same start, such as MQTT_USERNAME=,
    // fails the '=' check.
    const QLatin1String name = key.chopped(1); // without "="
    if (!trimmed.startsWith(name))
        return false;
    const QString rest = trimmed.mid(name.size()).trimmed();
    if (!rest.startsWith(QLatin1Char('=')))
        return false;
    *pValue = rest.mid(1).trimmed();
    return true;
}

// A whole decimal number in [low, high], read the same under every locale.
bool StrictInt(const QString& text, int low, int high, int* pValue)
{
    // At most six digits keeps toInt inside int; a sign, a point or inner blanks fail, so "+1" and
    // "1.0" are refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const int value = text.toInt();
    if (value < low || value > high)
        return false;
    *pValue = value;
    return true;
}

// A topic prefix that publishes where it says: no wildcards, no empty levels at its ends.
bool IsPublishablePrefix(const QString& topic)
{
    // Example: "plant/line1" passes; "plant/+", "/plant", "plant/" and "$SYS/x" fail. An empty
    // value passes and stays empty.
    return !topic.contains(QLatin1Char('+')) && !topic.contains(QLatin1Char('#')) &&
           !topic.contains(QChar(0)) && !topic.startsWith(QLatin1Char('/')) &&
           !topic.endsWith(QLatin1Char('/')) && !topic.startsWith(QLatin1Char('$'));
}
} // namespace

void CProductSettings::ReadMqttLine(const QString& line)
{
    QString value;
    // Only the first bad value is recorded. `value` is captured by reference, so the text shows
    // the value just read, e.g. "Stratovue.ini: MQTT_PORT=99999 is not a port number (1 to 65535);
    // MQTT publishing is off."
    auto bad = [&](const char* key, const char* why) {
        if (m_strMqttError.isEmpty())
            m_strMqttError = QStringLiteral("Stratovue.ini: %1%2 %3; MQTT publishing is off.")
                                 .arg(QLatin1String(key), value, QLatin1String(why));
    };
    if (KeyValue(line, QLatin1String("MQTT_HOST="), &value)) {
        // A blank or slash refuses the host; an empty host is taken and keeps publishing off.
        if (value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('/')))
            bad("MQTT_HOST=", "is not a host name");
        else
            m_strMqttHost = value;
    } else if (KeyValue(line, QLatin1String("MQTT_PORT="), &value)) {
        // An empty port keeps the stored one (0 by default); StrictInt writes m_nMqttPort only for
        // a valid value.
        if (!value.isEmpty() && !StrictInt(value, 1, 65535, &m_nMqttPort))
            bad("MQTT_PORT=", "is not a port number (1 to 65535)");
    } else if (KeyValue(line, QLatin1String("MQTT_TOPIC="), &value)) {
        if (IsPublishablePrefix(value))
            m_strMqttTopic = value;
        else
            bad("MQTT_TOPIC=", "is not a topic to publish under (no +, #, leading $ or "
                               "leading or trailing /)");
    } else if (KeyValue(line, QLatin1String("MQTT_CLIENT_ID="), &value)) {
        // Client id, user, password file and CA path are taken as written, without checks.
        m_strMqttClientId = value;
    } else if (KeyValue(line, QLatin1String("MQTT_USER="), &value)) {
        m_strMqttUser = value;
    } else if (KeyValue(line, QLatin1String("MQTT_PASSWORD_FILE="), &value)) {
        m_strMqttPasswordFile = value;
    } else if (KeyValue(line, QLatin1String("MQTT_TLS_CA="), &value)) {
        m_strMqttTlsCa = value;
    } else if (KeyValue(line, QLatin1String("MQTT_QOS="), &value)) {
        // As with the port, an empty or bad value leaves m_nMqttQos unchanged.
        if (!value.isEmpty() && !StrictInt(value, 0, 1, &m_nMqttQos))
            bad("MQTT_QOS=", "is not 0 or 1");
    } else if (KeyValue(line, QLatin1String("MQTT_DISCOVERY="), &value)) {
        // Unlike port and QoS, every MQTT_DISCOVERY line sets the flag: an empty or bad value
        // makes it false.
        int discovery = 0;
        if (!value.isEmpty() && !StrictInt(value, 0, 1, &discovery))
            bad("MQTT_DISCOVERY=", "is not 0 or 1");
        m_bMqttDiscovery = discovery == 1;
    }
}

bool CProductSettings::Read(const QString& path)
{
    // Only these two fields are reset; the others keep what they hold, so a second Read adds to
    // the COM map and keeps an earlier MQTT error.
    m_strHandbook.clear();
    m_bAutoReconnect = true;
    bool ok = false;
    const QList<QByteArray> lines = ReadSettingsLines(path, kLineLimit, &ok);
    if (!ok)
        return false;
    // COM1 to COM8 only, blanks allowed around the key; "COM9=" and "COM10=" do not match.
    static const QRegularExpression comKey(QStringLiteral("^\\s*COM([1-8])\\s*="));
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromLatin1(raw);
        // HANDBOOK needs no '=': any piece holding the word sets the handbook to what follows its
        // first '=', or to empty. A later piece wins.
        if (line.contains(QLatin1String("HANDBOOK")))
            m_strHandbook = ValueAfterFirstEquals(line);
        if (line.contains(QLatin1String("SERVER_PORT=")))
            m_nServerPort = LeadingInt(ValueAfterFirstEquals(line));
        if (line.contains(QLatin1String("PLANT_EDITOR=")))
            m_strPlantEditor = ValueAfterFirstEquals(line);
        if (line.contains(QLatin1String("PLANT_SHARE_ROOT=")))
            m_strPlantShareRoot = ValueAfterFirstEquals(line);
        if (line.contains(QLatin1String("AUTO_RECONNECT="))) {
            // Only a number decides: a value left empty or mistyped keeps the default.
            const QString value = ValueAfterFirstEquals(line);
            // Example: "AUTO_RECONNECT=0" turns it off, "=2" on, while "=" or "=yes" leave it as
            // reset above.
            if (!value.isEmpty() && value.at(0).isDigit())
                m_bAutoReconnect = LeadingInt(value) != 0;
        }
        // Every piece is also tried as an MQTT line, whatever plain keys it held.
        ReadMqttLine(line);
        const QRegularExpressionMatch m = comKey.match(line);
        if (m.hasMatch()) {
            const QString device = ValueAfterFirstEquals(line);
            // An empty device leaves any earlier entry; a repeated COM n replaces the earlier
            // path.
            if (!device.isEmpty())
                m_mapComDevices.insert(m.captured(1).toInt(), device);
        }
    }
    // Clearing the host makes IsMqttOn false even when a later line set a valid host.
    if (!m_strMqttError.isEmpty())
        m_strMqttHost.clear();
    return true;
}

bool CProductSettings::IsMqttOn() const
{
    return !m_strMqttHost.isEmpty() && m_strMqttError.isEmpty();
}

QString AboutVersionText()
{
    return QStringLiteral("Stratovue Vers. %1 (%2)")
        .arg(QLatin1String(PROGRAM_VERSION), QLatin1String(PROGRAM_BUILD_DATE));
}

QString ComDevicePath(const CProductSettings& settings, int comPort)
{
    // Example: without a "COM3=" setting, COM 3 is /dev/ttyS2.
    const QString configured = settings.m_mapComDevices.value(comPort);
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/dev/ttyS%1").arg(comPort - 1);
}
