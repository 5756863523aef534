#pragma once

#include <QMap>
#include <QString>

// "Stratovue.ini": one setting per line, a key, "=" and a value. Keys are found anywhere in
// a line; lines are read 127 characters at a time.
class CProductSettings
{
public:
    // False when the file cannot be opened; the defaults then stay.
    bool Read(const QString& path);
    bool IsMqttOn() const;

    QString m_strHandbook; // "HANDBOOK"
    int m_nServerPort = 0; // "SERVER_PORT="
    // "COMn=<device path>", n = 1..8: the serial device that stands for COM n.
    QMap<int, QString> m_mapComDevices;
    // "PLANT_EDITOR=<program>": the image editor for the plant picture; empty for the
    // desktop's default application.
    QString m_strPlantEditor;
    // "PLANT_SHARE_ROOT=<folder>": where the server's shared folder is mounted; a client copies
    // the server's plant picture only from inside it. Empty: the local picture stays.
    QString m_strPlantShareRoot;
    // "AUTO_RECONNECT=0|1": whether a serial port lost while connected is opened again by
    // itself when its device comes back (1, the default) or stays closed until the next
    // Connect (0).
    bool m_bAutoReconnect = true;

    // MQTT publishing; off while the host is empty. A bad value switches it off: the first
    // one is kept, with its key, in m_strMqttError.
    QString m_strMqttHost;         // "MQTT_HOST="
    int m_nMqttPort = 0;           // "MQTT_PORT=", 0: 1883 (8883 with TLS)
    QString m_strMqttTopic;        // "MQTT_TOPIC=", empty: stratovue/<host name>
    QString m_strMqttClientId;     // "MQTT_CLIENT_ID="
    QString m_strMqttUser;         // "MQTT_USER="
    QString m_strMqttPasswordFile; // "MQTT_PASSWORD_FILE="
    QString m_strMqttTlsCa;        // "MQTT_TLS_CA=", TLS when set
    int m_nMqttQos = 0;            // "MQTT_QOS=", 0 or 1
    bool m_bMqttDiscovery = false; // "MQTT_DISCOVERY=", 0 or 1
    QString m_strMqttError;

private:
    void ReadMqttLine(const QString& line);
};

inline constexpr const char* PRODUCT_INI = "Stratovue.ini";
inline constexpr const char* PROGRAM_VERSION = "2.6";
inline constexpr const char* PROGRAM_BUILD_DATE = "20190722";

// "Stratovue Vers. 2.6 (20190722)"
QString AboutVersionText();
// The device path of COM n: the "COMn=" setting, else /dev/ttyS(n-1).
QString ComDevicePath(const CProductSettings& settings, int comPort);
